/*
 * Moves transforms, widgets and plain floats from a start to an end value over time along easing
 * curves. Tweens live in the system's lists and callers hold only ids, so each handle call looks
 * its tween up again and does nothing once it has ended. Start queues a tween; PresentationUpdate
 * uses up its delay, reads the start value, applies the eased value each frame and passes it to
 * Finish at the end. During an update, ended tweens are only marked dead and new ones go to a
 * second list, so callbacks can start or kill tweens without disturbing the loop.
 */
#include "platform/anim/tween.h"

#include <tweeny/easing.h>

#include <algorithm>

#include "platform/ui/ui.h"

namespace engine {

// Running each curve from 0 to 1 yields a fraction that Apply can use for any value. At t = 0.5,
// QuadIn gives 0.25 and QuadOut 0.75.
float EaseValue(Ease ease, float t) {
    using E = tweeny::easing;
    // Limits the input only; back and elastic curves may still return values outside 0..1.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.0f, 1.0f);
        case Ease::QuadIn:
            return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::QuadOut:
            return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::QuadInOut:
            return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::CubicIn:
            return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::CubicOut:
            return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::CubicInOut:
            return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::QuartIn:
            return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::QuartOut:
            return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::QuartInOut:
            return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::SineIn:
            return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::SineOut:
            return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::SineInOut:
            return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::ExpoIn:
            return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::ExpoOut:
            return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::ExpoInOut:
            return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::CircIn:
            return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::CircOut:
            return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::CircInOut:
            return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::BackIn:
            return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::BackOut:
            return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::BackInOut:
            return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::ElasticIn:
            return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::ElasticOut:
            return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::ElasticInOut:
            return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::BounceIn:
            return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::BounceOut:
            return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::BounceInOut:
            return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    // A value outside the enum falls back to linear.
    return t;
}

// --- handle ---

bool TweenHandle::IsActive() const {
    if (!m_Id || !Engine::exists()) return false;
    TweenSystem* s = Engine::instance().FindService<TweenSystem>();
    return s && s->Find(m_Id);
}

// Harmless from within the tween's own completion callback: it is already marked dead by then, so
// Find no longer returns it.
void TweenHandle::Kill(bool complete) {
    if (!m_Id || !Engine::exists()) return;
    if (TweenSystem* s = Engine::instance().FindService<TweenSystem>())
        if (auto* t = s->Find(m_Id)) s->Finish(*t, complete);
}

// Holds one callback, so a second call replaces the first. If the tween has already ended, the
// function is dropped without being called.
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (Engine::exists())
        if (TweenSystem* s = Engine::instance().FindService<TweenSystem>())
            if (auto* t = s->Find(m_Id)) t->onComplete = std::move(fn);
    return *this;
}

// Takes effect at the next update from the time already elapsed, so changing the curve midway can
// make the value jump.
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (Engine::exists())
        if (TweenSystem* s = Engine::instance().FindService<TweenSystem>())
            if (auto* t = s->Find(m_Id)) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    if (Engine::exists())
        if (TweenSystem* s = Engine::instance().FindService<TweenSystem>())
            if (auto* t = s->Find(m_Id)) t->unscaled = unscaled;
    return *this;
}

// Replaces the remaining delay instead of adding to it. On a tween already moving it acts as a
// pause, and the start value is not read again.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (Engine::exists())
        if (TweenSystem* s = Engine::instance().FindService<TweenSystem>())
            if (auto* t = s->Find(m_Id)) t->delay = std::max(0.0f, seconds);
    return *this;
}

// --- system ---

TweenSystem::Tween* TweenSystem::Find(uint32_t id) {
    for (Tween& t : m_Tweens)
        if (t.id == id && !t.dead) return &t;
    for (Tween& t : m_Added)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

size_t TweenSystem::activeCount() const {
    size_t n = 0;
    for (const Tween& t : m_Tweens) n += !t.dead;
    for (const Tween& t : m_Added) n += !t.dead;
    return n;
}

// Earlier tweens on the same target keep running; if two drive the same property, the later one in
// the list wins each frame. Every kind except Value needs a target, since Read and Apply call
// through it.
TweenHandle TweenSystem::Start(Kind kind, Object* target, glm::vec3 to, float seconds, Ease ease,
                               std::function<void(float)> onValue, float from) {
    Tween t;
    const uint32_t id = m_NextId++;
    t.id = id;
    t.kind = kind;
    t.target.Reset(target);
    // Tells a tween that never had a target from one whose target was destroyed; both give a null
    // reference later.
    t.hasTarget = target != nullptr;
    t.to = to;
    // Used by Value tweens only; the other kinds overwrite it when they start moving.
    t.from = glm::vec3(from, 0, 0);
    // A zero duration lands on the end value at the next update that reaches it.
    t.duration = std::max(0.0f, seconds);
    t.ease = ease;
    t.onValue = std::move(onValue);
    (m_Updating ? m_Added : m_Tweens).push_back(std::move(t));
    return TweenHandle(id);
}

// The casts rely on Start having been given the object type that belongs to the kind: a Transform
// for the first three, a UiRect for the rect kinds. Widget values get a z of 0.
glm::vec3 TweenSystem::Read(const Tween& t) const {
    Object* o = t.target.get();
    switch (t.kind) {
        case Kind::Position:
            return static_cast<Transform*>(o)->position();
        case Kind::LocalPosition:
            return static_cast<Transform*>(o)->localPosition();
        case Kind::LocalScale:
            return static_cast<Transform*>(o)->localScale();
        case Kind::RectPosition:
            return glm::vec3(static_cast<UiRect*>(o)->position, 0);
        case Kind::RectSize:
            return glm::vec3(static_cast<UiRect*>(o)->size, 0);
        case Kind::Value:
            return t.from;
    }
    return t.from;
}

// An eased fraction above 1 overshoots: from 0 to 10 with e = 1.1 gives 11.
void TweenSystem::Apply(Tween& t, float e) {
    const glm::vec3 v = t.from + (t.to - t.from) * e;
    Object* o = t.target.get();
    switch (t.kind) {
        case Kind::Position:
            static_cast<Transform*>(o)->SetPosition(v);
            break;
        case Kind::LocalPosition:
            static_cast<Transform*>(o)->SetLocalPosition(v);
            break;
        case Kind::LocalScale:
            static_cast<Transform*>(o)->SetLocalScale(v);
            break;
        case Kind::RectPosition:
            static_cast<UiRect*>(o)->position = glm::vec2(v);
            break;
        case Kind::RectSize:
            static_cast<UiRect*>(o)->size = glm::vec2(v);
            break;
        case Kind::Value:
            if (t.onValue) t.onValue(v.x);
            break;
    }
}

// Ends a tween once, either where it stands or on its end value with the callback. The entry stays
// in its list until the next update removes it.
void TweenSystem::Finish(Tween& t, bool runCallback) {
    if (t.dead) return;
    // Set before any callback runs, so code called from here cannot finish the same tween again.
    t.dead = true;
    if (!runCallback) return;
    // With the target gone there is nothing to write to, and the completion callback is skipped as
    // well.
    if (t.hasTarget && !t.target) return;
    // Exactly the end value, whatever the curve's rounding, applied once.
    t.from = t.to;
    Apply(t, 1.0f);
    if (t.onComplete) {
        // Run from a local, because the callback may start tweens and make the list move the
        // storage this tween lives in.
        auto fn = std::move(t.onComplete);
        t.onComplete = nullptr;
        fn();
    }
}

void TweenSystem::PresentationUpdate(float dt, float unscaledDt) {
    // While set, Start adds to m_Added, so m_Tweens does not grow and the reference t stays valid
    // through callbacks.
    m_Updating = true;
    for (size_t i = 0; i < m_Tweens.size(); ++i) {
        Tween& t = m_Tweens[i];
        if (t.dead) continue;
        if (t.hasTarget && !t.target) {
            t.dead = true;
            continue;
        }
        float step = t.unscaled ? unscaledDt : dt;
        if (t.delay > 0) {
            // Time left over after the delay goes into the movement: a delay of 0.1 and a step of
            // 0.25 leave 0.15, so timing does not depend on frame boundaries.
            const float used = std::min(t.delay, step);
            t.delay -= used;
            step -= used;
            if (t.delay > 0) continue;
        }
        if (!t.started) {
            // The start value is read when the tween starts moving, after any delay.
            if (t.kind != Kind::Value) t.from = Read(t);
            t.started = true;
        }
        t.elapsed += step;
        // Tested before the division below, so a zero duration is not used as a divisor.
        if (t.elapsed >= t.duration) {
            Finish(m_Tweens[i], true);
            continue;
        }
        Apply(t, EaseValue(t.ease, t.elapsed / t.duration));
    }
    m_Updating = false;
    // Also removes tweens that callbacks killed during the loop. The new ones join afterwards and
    // first move in the next update.
    std::erase_if(m_Tweens, [](const Tween& t) { return t.dead; });
    for (Tween& t : m_Added) m_Tweens.push_back(std::move(t));
    m_Added.clear();
}

// Covers tweens that are still delayed or were started during this update, and returns how many it
// ended.
int TweenSystem::KillTweensOf(const Object* target, bool complete) {
    int n = 0;
    for (auto* list : {&m_Tweens, &m_Added})
        for (size_t i = 0; i < list->size(); ++i) {
            Tween& t = (*list)[i];
            if (!t.dead && t.target.get() == target) {
                Finish(t, complete);
                ++n;
            }
        }
    return n;
}

namespace Tweens {
// Unlike the handle methods, this does not test Engine::exists() first.
TweenSystem& system() {
    return Engine::instance().Service<TweenSystem>();
}
TweenHandle Move(Transform& t, glm::vec3 to, float seconds, Ease ease) {
    return system().Start(TweenSystem::Kind::Position, &t, to, seconds, ease);
}
TweenHandle MoveLocal(Transform& t, glm::vec3 to, float seconds, Ease ease) {
    return system().Start(TweenSystem::Kind::LocalPosition, &t, to, seconds, ease);
}
TweenHandle Scale(Transform& t, glm::vec3 to, float seconds, Ease ease) {
    return system().Start(TweenSystem::Kind::LocalScale, &t, to, seconds, ease);
}
TweenHandle MoveWidget(UiRect& rect, glm::vec2 to, float seconds, Ease ease) {
    return system().Start(TweenSystem::Kind::RectPosition, &rect, glm::vec3(to, 0), seconds, ease);
}
TweenHandle SizeWidget(UiRect& rect, glm::vec2 to, float seconds, Ease ease) {
    return system().Start(TweenSystem::Kind::RectSize, &rect, glm::vec3(to, 0), seconds, ease);
}
// The float travels in the x component of the vectors. With a null owner the tween is not tied to
// any object and runs until it ends or is killed.
TweenHandle Value(Object* owner, float from, float to, float seconds, std::function<void(float)> fn,
                  Ease ease) {
    return system().Start(TweenSystem::Kind::Value, owner, glm::vec3(to, 0, 0), seconds, ease,
                          std::move(fn), from);
}
}  // namespace Tweens

}  // namespace engine
