/*
 * Turns keyframed clips into motion on an entity, driven either by a parameter-controlled state
 * machine (Animator) or by a plain clip player (AnimationPlayer). Both keep a playback time in
 * seconds, advance it in Update, raise the clip events passed on the way, and hand the time to
 * ClipPose, which writes the transform. ClipPose stores the rest pose before its first write and
 * builds every later pose from it, so offsets do not pile up. Playback time keeps growing over
 * loops and is wrapped only for sampling. Events at time 0 are raised on entry, because the
 * per-frame scan leaves out its start time.
 */
#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.h"
#include "platform/render/effects.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {
// Linear interpolation between the two keys around t; keys must be in ascending time order. Times
// outside the track hold the first or last value, and an empty track gives the fallback. With keys
// (0, 0) and (2, 10), t = 0.5 gives u = 0.25 and the result 2.5.
template <typename K, typename V>
V Sample(const std::vector<K>& keys, float t, V fallback) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after t ends the segment. Two inner keys at one time therefore make
        // a jump: at exactly that time the earlier key's value is returned, just after it the
        // later one's.
        if (t <= keys[i].time) {
            const K& a = keys[i - 1];
            const K& b = keys[i];
            const float span = b.time - a.time;
            const float u = span > 0 ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * u;
        }
    }
    // Reached only when t compares false with every key, as NaN does; any other t below the last
    // key's time is caught in the loop.
    return keys.back().value;
}

// Clip time for a playback time: wrapped for looping clips, held at the end otherwise.
float ClipTime(const AnimationClip& clip, float t) {
    // A clip without length is pinned to its start, which also keeps a zero divisor out of fmod.
    if (clip.length <= 0) return 0;
    // With length 2, t = 5 gives 1, and t = 2 gives 0 rather than the end. Negative times count as
    // 0.
    if (clip.loop) return std::fmod(std::max(0.0f, t), clip.length);
    return std::clamp(t, 0.0f, clip.length);
}

// Raises the events whose times lie in (from, to] of the playback, across loops (events at
// time 0 are raised when the clip is entered).
template <typename Raise>
void PassEvents(const AnimationClip& clip, float from, float to, Raise&& raise) {
    // Standing still or playing backwards raises nothing.
    if (clip.events.empty() || to <= from || clip.length <= 0) return;
    if (!clip.loop) {
        for (const auto& m : clip.events)
            if (m.time > from && m.time <= to) raise(m.name);
        return;
    }
    // Each cycle the step touches is scanned, with event times shifted to that cycle. For length 2
    // and an event at 0.5, a step from 1.9 to 2.6 covers cycles 0 and 1 and raises it once, at
    // 2.5. An event at 0 would be raised too, at 2.0.
    const float startCycle = std::floor(from / clip.length);
    const float endCycle = std::floor(to / clip.length);
    // At most 64 cycles are scanned, so a huge step over a tiny clip cannot stall the frame;
    // events beyond that are dropped.
    for (float c = startCycle; c <= endCycle && c - startCycle < 64; c += 1) {
        for (const auto& m : clip.events) {
            const float at = c * clip.length + m.time;
            if (at > from && at <= to) raise(m.name);
        }
    }
}

// Shared by all animators and keyed by name alone, so a bad parameter name is logged once per run
// and not on every call.
std::set<std::string>& WarnedParameters() {
    static std::set<std::string> warned;
    return warned;
}
}  // namespace

void ClipPose::Apply(Entity& entity, const AnimationClip& clip, float time) {
    if (!clip.hasMotion()) return;
    Transform& t = entity.transform();
    // The rest pose has to be read before the first write below. Later clips reuse it: with a rest
    // x of 5 and an offset of 1 the result is 6, however often this runs.
    if (!m_Captured) {
        m_Position = t.localPosition();
        m_Scale = t.localScale();
        m_Rotation = t.localRotation();
        m_Captured = true;
    }
    const float ct = ClipTime(clip, time);
    if (!clip.position.empty())
        t.SetLocalPosition(m_Position + Sample(clip.position, ct, glm::vec3(0.0f)));
    if (!clip.scale.empty()) t.SetLocalScale(m_Scale * Sample(clip.scale, ct, glm::vec3(1.0f)));
    // Euler angles are interpolated before the conversion to a quaternion, so keys of 0 and 360
    // degrees make a full turn instead of no movement.
    if (!clip.rotation.empty())
        t.SetLocalRotation(m_Rotation *
                           glm::quat(glm::radians(Sample(clip.rotation, ct, glm::vec3(0.0f)))));
    // Alpha is written as an absolute value; unlike the transform tracks it has no rest value to
    // combine with.
    if (!clip.alpha.empty())
        if (UiGroup* g = entity.GetComponent<UiGroup>()) g->alpha = Sample(clip.alpha, ct, 1.0f);
}

// --- Animator ---

void Animator::OnCreate() {
    Init();
}

void Animator::OnActivate() {
    if (!m_Listed && Engine::exists()) Engine::instance().Service<PresentationSystem>().Add(this);
}

// Rebuilds the parameter table from the controller's defaults and enters the default state. It
// runs again whenever the controller pointer differs from the one last seen, and a null controller
// leaves no parameters and no state.
void Animator::Init() {
    // Recorded before Enter, since an event handler raised there may call a setter, which would
    // otherwise start Init again.
    m_Initialised = controller.get();
    m_Params.clear();
    m_State = -1;
    m_Time = 0;
    if (!controller) return;
    for (const auto& p : controller->parameters) m_Params[p.name] = Value{p.type, p.defaultValue};
    // Falls back to the first state when no name matches. If several states share the default
    // name, the last one is taken.
    int start = controller->states.empty() ? -1 : 0;
    for (size_t i = 0; i < controller->states.size(); ++i)
        if (controller->states[i].name == controller->defaultState) start = static_cast<int>(i);
    if (start >= 0) Enter(start, 0);
}

// Lookup for the setters: it picks up a changed controller first and demands the declared type, so
// SetBool on a float parameter logs a warning and changes nothing.
Animator::Value* Animator::Param(const std::string& name, AnimatorController::ParamType type) {
    if (m_Initialised != controller.get()) Init();
    auto it = m_Params.find(name);
    if (it == m_Params.end() || it->second.type != type) {
        if (WarnedParameters().insert(name).second)
            Log::Warning("[ANIM] Animator has no parameter \"" + name + "\" of that type");
        return nullptr;
    }
    return &it->second;
}

// Lookup for getters and conditions. It neither checks the type nor rebuilds, so after a
// controller change it answers from the old table until a setter, Play or Update runs.
const Animator::Value* Animator::Param(const std::string& name) const {
    auto it = m_Params.find(name);
    return it == m_Params.end() ? nullptr : &it->second;
}

// The trigger stays set over later updates until a transition that tests it is taken or
// ResetTrigger clears it.
void Animator::SetTrigger(const std::string& name) {
    if (Value* v = Param(name, AnimatorController::ParamType::Trigger)) v->f = 1;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Value* v = Param(name, AnimatorController::ParamType::Trigger)) v->f = 0;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Value* v = Param(name, AnimatorController::ParamType::Bool)) v->f = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
    const Value* v = Param(name);
    return v && v->f != 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Value* v = Param(name, AnimatorController::ParamType::Float)) v->f = value;
}
float Animator::GetFloat(const std::string& name) const {
    const Value* v = Param(name);
    return v ? v->f : 0;
}
// Every parameter type is stored as a float, so integers are exact only up to 16,777,216 in size.
void Animator::SetInteger(const std::string& name, int value) {
    if (Value* v = Param(name, AnimatorController::ParamType::Int))
        v->f = static_cast<float>(value);
}
int Animator::GetInteger(const std::string& name) const {
    const Value* v = Param(name);
    return v ? static_cast<int>(v->f) : 0;
}

// The range check covers an index left over from a previous controller before Init has run.
const AnimatorController::State* Animator::current() const {
    if (!controller || m_State < 0 || m_State >= static_cast<int>(controller->states.size()))
        return nullptr;
    return &controller->states[static_cast<size_t>(m_State)];
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    const auto* s = current();
    return s ? s->name : none;
}

// Not wrapped: 3 seconds into a 2 second clip is 1.5. Without a clip or a length it is 0, so an
// exit time above 0 holds its transition back there.
float Animator::normalizedTime() const {
    const auto* s = current();
    if (!s || !s->clip || s->clip->length <= 0) return 0;
    return m_Time / s->clip->length;
}

// Moves the pose at once but raises no events, and those jumped over are not raised later because
// the next Update scans from the new time.
void Animator::SetPlaybackTime(float seconds) {
    m_Time = std::max(0.0f, seconds);
    if (const auto* s = current(); s && s->clip) m_Pose.Apply(entity(), *s->clip, m_Time);
}

void Animator::Enter(int state, float time) {
    m_State = state;
    m_Time = time;
    if (const auto* s = current(); s && s->clip) {
        m_Pose.Apply(entity(), *s->clip, m_Time);
        // Only an entry at the very start raises these; entering partway skips them.
        if (time == 0)
            for (const auto& m : s->clip->events)
                if (m.time == 0) onAnimationEvent.Raise(m.name);
    }
}

// Ignores transitions and parameters, and restarts the state if it is already current. A
// normalised time of 0.5 in a 2 second clip enters at 1 second.
bool Animator::Play(const std::string& state, float normalizedTime) {
    if (m_Initialised != controller.get()) Init();
    if (!controller) return false;
    for (size_t i = 0; i < controller->states.size(); ++i) {
        const auto& s = controller->states[i];
        if (s.name != state) continue;
        const float len = s.clip ? s.clip->length : 0;
        Enter(static_cast<int>(i), normalizedTime * len);
        return true;
    }
    Log::Warning("[ANIM] Animator has no state \"" + state + "\"");
    return false;
}

// All conditions must hold. A missing parameter reads as 0, so IfNot passes on it and If fails.
bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    using M = AnimatorController::Condition::Mode;
    for (const auto& c : t.conditions) {
        const Value* v = Param(c.parameter);
        const float f = v ? v->f : 0;
        bool ok = false;
        switch (c.mode) {
            case M::If:
                ok = f != 0;
                break;
            case M::IfNot:
                ok = f == 0;
                break;
            case M::Greater:
                ok = f > c.threshold;
                break;
            case M::Less:
                ok = f < c.threshold;
                break;
            case M::Equals:
                ok = f == c.threshold;
                break;
            case M::NotEqual:
                ok = f != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    // Compared with the unwrapped time, so on a looping clip an exit time of 0.75 stays satisfied
    // in all later loops.
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    return true;
}

void Animator::ConsumeTriggers(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions) {
        auto it = m_Params.find(c.parameter);
        if (it != m_Params.end() && it->second.type == AnimatorController::ParamType::Trigger)
            it->second.f = 0;
    }
}

void Animator::Update(float dt) {
    if (m_Initialised != controller.get()) Init();
    if (!controller || m_State < 0) return;
    // One transition per update: any-state transitions first, then the current state's.
    const std::string& here = currentStateName();
    for (int pass = 0; pass < 2; ++pass) {
        bool switched = false;
        for (const auto& t : controller->transitions) {
            // Pass 0 takes the transitions with an empty source, pass 1 those leaving the current
            // state.
            if (pass == 0 ? !t.from.empty() : t.from != here) continue;
            // Without this, an unconditional any-state transition could keep restarting the state
            // it leads to. With conditions, re-entry is allowed.
            if (pass == 0 && t.to == here && t.conditions.empty()) continue;
            if (t.conditions.empty() && !t.hasExitTime) continue;
            if (!ConditionsHold(t)) continue;
            // Cleared before Enter, so a trigger set again by an event handler during entry
            // survives.
            ConsumeTriggers(t);
            for (size_t i = 0; i < controller->states.size(); ++i)
                if (controller->states[i].name == t.to) {
                    Enter(static_cast<int>(i), 0);
                    switched = true;
                    break;
                }
            break;
        }
        if (switched) break;
    }
    const auto* s = current();
    if (!s) return;
    const float before = m_Time;
    // A state entered above already moves on by this frame's full step. The time is left unwrapped
    // because event scanning and exit times count loops.
    m_Time += dt * speed * s->speed;
    if (s->clip) {
        PassEvents(*s->clip, before, m_Time,
                   [this](const std::string& n) { onAnimationEvent.Raise(n); });
        m_Pose.Apply(entity(), *s->clip, m_Time);
    }
}

// --- AnimationPlayer ---

void AnimationPlayer::AddClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    if (defaultClip.empty()) defaultClip = clip->name;
    clips[clip->name] = std::move(clip);
}

void AnimationPlayer::OnActivate() {
    if (!m_Listed && Engine::exists()) Engine::instance().Service<PresentationSystem>().Add(this);
    // Activation leaves a running clip alone, but starts the default again after a clip has ended
    // or been stopped.
    if (playAutomatically && !m_Playing && !defaultClip.empty()) Play(defaultClip);
}

// Restarts from 0 even if the clip is already playing. An unknown name returns before anything
// changes, so the current clip carries on.
bool AnimationPlayer::Play(const std::string& name) {
    auto it = clips.find(name);
    if (it == clips.end() || !it->second) {
        Log::Warning("[ANIM] No animation clip \"" + name + "\" on " + entity().name);
        return false;
    }
    m_Current = name;
    m_Time = 0;
    m_Playing = true;
    m_Pose.Apply(entity(), *it->second, 0);
    for (const auto& m : it->second->events)
        if (m.time == 0) onAnimationEvent.Raise(m.name);
    return true;
}

// The pose, time and clip name stay as they are; the rest pose is not restored.
void AnimationPlayer::Stop() {
    m_Playing = false;
}

void AnimationPlayer::Update(float dt) {
    if (!m_Playing) return;
    auto it = clips.find(m_Current);
    // The clip map is public, so the current clip may have been removed since the last update.
    if (it == clips.end() || !it->second) {
        m_Playing = false;
        return;
    }
    const AnimationClip& clip = *it->second;
    const float before = m_Time;
    m_Time += dt;
    // Held at exactly the end, so an event placed at the clip's length is still raised. With
    // length 1, a step from 0.95 by 0.1 ends at 1.0.
    if (!clip.loop && m_Time >= clip.length) m_Time = clip.length;
    m_Pose.Apply(entity(), clip, m_Time);
    // Stopping first lets an event handler start the next clip.
    if (!clip.loop && m_Time >= clip.length) m_Playing = false;
    // Raised after the pose is written, so a handler that calls Play is not overwritten by the old
    // clip's pose. The time range is passed by value and does not shift if the handler resets the
    // time.
    PassEvents(clip, before, m_Time, [this](const std::string& n) { onAnimationEvent.Raise(n); });
}

}  // namespace engine
