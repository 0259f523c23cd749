#include "platform/core/clock.h"

#include <chrono>
#include <ctime>

namespace engine {

double RealFrameClock::NextFrameDelta() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (m_LastNs < 0) {
        m_LastNs = now;
        return 1.0 / 60.0;
    }
    const double delta = static_cast<double>(now - m_LastNs) * 1e-9;
    m_LastNs = now;
    return delta;
}

int64_t SystemWallClock::UtcNowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t SystemWallClock::UtcNowMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int SystemWallClock::LocalOffsetSeconds(int64_t utcSeconds) const {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

namespace {
std::shared_ptr<IWallClock>& WallClockSlot() {
    static std::shared_ptr<IWallClock> clock = std::make_shared<SystemWallClock>();
    return clock;
}
}  // namespace

IWallClock& WallClock() {
    return *WallClockSlot();
}

void SetWallClock(std::shared_ptr<IWallClock> clock) {
    WallClockSlot() = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

}  // namespace engine
