#pragma once
// Where a frame's time goes, for the benchmarks: the frame's code marks the part of the frame
// it is in (a scope) and the events that make a frame slow (a kill, a shot launched, a pooled
// entity taken or given back...). Off unless a benchmark installs a probe; off, a mark is one
// load and one branch.
//
// A scope charges the time since the last switch to the part that was running and switches to
// its own part until it ends, so parts nest (a preferences write inside a kill inside the
// physics step's callbacks is charged to the preferences) and every moment of the frame goes to
// exactly one part. The frame's code runs on one thread; so does the probe.
#include <chrono>
#include <cstdint>

namespace engine::probe {

enum class Part : uint8_t {
    Other,       // outside any marked part (the benchmark's own harness)
    Ui,          // the interface's layout and pointer dispatch
    Physics,     // the physics world: step, trigger and contact detection, colliders joining and
                 // leaving it
    Callbacks,   // game code the physics step calls back (hits, damage, deaths)
    Game,        // game ticks, late ticks, first ticks, delayed calls
    Navigation,  // the crowd and its write-back, agents joining and leaving it, path requests
    Presentation,  // tweens, animators, particles
    Destroy,     // deferred destruction
    Prefs,       // preferences writes
    Count
};

enum class Event : uint8_t {
    Death,         // a damageable died
    Launch,        // a tower launched a shot
    PoolTake,      // a pooled entity taken out of its pool
    PoolReturn,    // a pooled entity given back
    PrefsWrite,    // a preferences set, deletion or atomic group
    Count
};

inline constexpr int kParts = static_cast<int>(Part::Count);
inline constexpr int kEvents = static_cast<int>(Event::Count);

struct Probe {
    using Clock = std::chrono::steady_clock;
    double us[kParts] = {};
    int events[kEvents] = {};
    Part current = Part::Other;
    Clock::time_point last = Clock::now();

    // Charges the time so far to the running part.
    void Charge() {
        const Clock::time_point now = Clock::now();
        us[static_cast<int>(current)] += std::chrono::duration<double, std::micro>(now - last).count();
        last = now;
    }
    // Starts a frame's figures afresh (the running part carries on).
    void Reset() {
        Charge();
        for (double& u : us) u = 0;
        for (int& e : events) e = 0;
    }
};

// The installed probe, or null (the game: nothing is measured).
inline Probe* g_Probe = nullptr;

inline void Count(Event e) {
    if (g_Probe) ++g_Probe->events[static_cast<int>(e)];
}

class Scope {
public:
    explicit Scope(Part part) {
        if (Probe* p = g_Probe) {
            p->Charge();
            m_Previous = p->current;
            p->current = part;
            m_On = true;
        }
    }
    ~Scope() {
        // The probe is installed or removed between frames, never inside a scope.
        if (m_On && g_Probe) {
            g_Probe->Charge();
            g_Probe->current = m_Previous;
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Part m_Previous = Part::Other;
    bool m_On = false;
};

}  // namespace engine::probe
