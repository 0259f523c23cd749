#pragma once
#include <cstdint>
#include <memory>

namespace engine {

// Source of the frame delta. The window uses real time; tests and headless play use a
// fixed step so that a run is reproducible.
class IFrameClock {
public:
    virtual ~IFrameClock() = default;
    // Seconds elapsed since the previous call (the first call answers the first frame's delta).
    virtual double NextFrameDelta() = 0;
};

class FixedFrameClock final : public IFrameClock {
public:
    explicit FixedFrameClock(double step = 1.0 / 60.0) : m_Step(step) {}
    double NextFrameDelta() override { return m_Step; }
    void SetStep(double step) { m_Step = step; }
    double step() const { return m_Step; }

private:
    double m_Step;
};

class RealFrameClock final : public IFrameClock {
public:
    double NextFrameDelta() override;

private:
    int64_t m_LastNs = -1;
};

// Calendar time. Tests move it to check day refills, boosts and offline income.
class IWallClock {
public:
    virtual ~IWallClock() = default;
    // Unix time in whole seconds (UTC).
    virtual int64_t UtcNowSeconds() const = 0;
    // Unix time in milliseconds (UTC); clocks without a finer reading answer whole seconds.
    virtual int64_t UtcNowMilliseconds() const { return UtcNowSeconds() * 1000; }
    // Offset of local time from UTC at the given instant, in seconds.
    virtual int LocalOffsetSeconds(int64_t utcSeconds) const = 0;
};

class SystemWallClock final : public IWallClock {
public:
    int64_t UtcNowSeconds() const override;
    int64_t UtcNowMilliseconds() const override;
    int LocalOffsetSeconds(int64_t utcSeconds) const override;
};

// A wall clock that only moves when told to.
class ManualWallClock final : public IWallClock {
public:
    explicit ManualWallClock(int64_t utcNow = 1767225600, int localOffset = 8 * 3600)
        : m_Now(utcNow), m_Offset(localOffset) {}
    int64_t UtcNowSeconds() const override { return m_Now; }
    int LocalOffsetSeconds(int64_t) const override { return m_Offset; }
    void Set(int64_t utcNow) { m_Now = utcNow; }
    void Advance(int64_t seconds) { m_Now += seconds; }
    void SetLocalOffset(int offset) { m_Offset = offset; }

private:
    int64_t m_Now;
    int m_Offset;
};

// The wall clock in use. Defaults to the system clock; tests install a manual one.
IWallClock& WallClock();
void SetWallClock(std::shared_ptr<IWallClock> clock);

}  // namespace engine
