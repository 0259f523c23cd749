#pragma once
#include <functional>
#include <vector>

#include "platform/core/engine.h"

namespace Core::Utilities {

// A countdown that runs its callback once the accumulated time reaches its duration. The
// accumulated time is not reset by the timer itself: ticked on, it fires on every tick.
class Timer {
public:
    using Callback = std::function<void()>;
    Timer(float newTime, Callback onElapsed);
    virtual ~Timer() = default;

    float normalizedProgress() const;
    virtual bool Tick(float deltaTime);
    bool AssessTime(float deltaTime);
    void Reset() { m_CurrentTime = 0; }
    void FireEvent();
    void SetTime(float newTime);

    Callback m_Callback;
    float m_Time;
    float m_CurrentTime = 0;
};

// Restarts from 0 each time it fires; never reports completion. Time beyond the period is
// dropped, so it fires at most once per tick.
class RepeatingTimer : public Timer {
public:
    RepeatingTimer(float time, Callback onElapsed) : Timer(time, std::move(onElapsed)) {}
    bool Tick(float deltaTime) override;
};

// A component that ticks a list of timers every frame; finished plain timers leave the list.
class TimedBehaviour : public engine::Component {
public:
    void OnTick() override;
    void StartTimer(Timer* newTimer);
    void PauseTimer(Timer* timer);
    void StopTimer(Timer* timer);

    std::vector<Timer*> m_ActiveTimers;
};

}  // namespace Core::Utilities
