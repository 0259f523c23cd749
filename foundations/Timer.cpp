/*
 * Adds up frame time in timers and runs their callbacks when it reaches the duration.
 * TimedBehaviour ticks its list once per frame, and the result of Tick decides who stays: a plain
 * timer returns true on firing and is removed, while a repeating one rewinds itself and returns
 * false. The list holds bare pointers that nothing here deletes, so a timer must stay alive while
 * it is listed.
 */
#include "foundations/Timer.h"

#include <algorithm>

#include "platform/core/log.h"

namespace Core::Utilities {

// Zero, negative and NaN durations become 0.1, which keeps a zero divisor out of
// normalizedProgress.
Timer::Timer(float newTime, Callback onElapsed)
    : m_Callback(std::move(onElapsed)), m_Time(newTime > 0 ? newTime : 0.1f) {}

float Timer::normalizedProgress() const {
    return std::clamp(m_CurrentTime / m_Time, 0.0f, 1.0f);
}

bool Timer::Tick(float deltaTime) {
    return AssessTime(deltaTime);
}

bool Timer::AssessTime(float deltaTime) {
    m_CurrentTime += deltaTime;
    if (m_CurrentTime >= m_Time) {
        FireEvent();
        return true;
    }
    return false;
}

void Timer::FireEvent() {
    if (m_Callback) m_Callback();
}

void Timer::SetTime(float newTime) {
    m_Time = newTime > 0 ? newTime : 0.1f;
}

bool RepeatingTimer::Tick(float deltaTime) {
    if (AssessTime(deltaTime)) m_CurrentTime = 0;
    return false;
}

void TimedBehaviour::OnTick() {
    const float dt = engine::Time::deltaTime();
    // Backwards, so that a callback removing its own timer or adding one leaves the
    // remaining lower indices alone.
    for (int i = static_cast<int>(m_ActiveTimers.size()) - 1; i >= 0; --i) {
        // A callback can remove several timers at once. If a repeating timer at index 4 of 5 stops
        // three others, the size drops to 2 and indices 3 and 2 are skipped.
        if (i >= static_cast<int>(m_ActiveTimers.size())) continue;
        Timer* timer = m_ActiveTimers[i];
        if (timer->Tick(dt)) {
            timer->m_CurrentTime = 0;
            // The callback may have moved things: remove this exact timer.
            auto it = std::find(m_ActiveTimers.begin(), m_ActiveTimers.end(), timer);
            if (it != m_ActiveTimers.end()) m_ActiveTimers.erase(it);
        }
    }
}

void TimedBehaviour::StartTimer(Timer* newTimer) {
    if (std::find(m_ActiveTimers.begin(), m_ActiveTimers.end(), newTimer) != m_ActiveTimers.end()) {
        engine::Log::Warning("Timer already exists!");
        return;
    }
    m_ActiveTimers.push_back(newTimer);
}

void TimedBehaviour::PauseTimer(Timer* timer) {
    auto it = std::find(m_ActiveTimers.begin(), m_ActiveTimers.end(), timer);
    if (it != m_ActiveTimers.end()) m_ActiveTimers.erase(it);
}

void TimedBehaviour::StopTimer(Timer* timer) {
    // Pausing alone keeps the elapsed time, so a paused timer resumes where it left off and a
    // stopped one starts over.
    timer->m_CurrentTime = 0;
    PauseTimer(timer);
}

}  // namespace Core::Utilities
