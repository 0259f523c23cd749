/*
 * Tracks the targets that enter a trigger volume, chooses one and turns a turret towards it.
 * Trigger events add and remove entries in m_TargetsInRange; a tick searches that list when there
 * is no current target, then aims. A target's removed event, subscribed to on entry, takes it out
 * of the list and, if it is the current one, raises lostTarget. A chosen target is kept until it
 * is lost, even if another comes nearer.
 */
#include "towers/Targetter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "health/Ballistics.h"
#include "platform/core/random.h"

namespace TowerDefense::Targetting {

using Core::Helpers::EulerAngles;
using Core::Helpers::EulerRotation;
using Core::Helpers::LookRotation;

float Targetter::effectRadius() const {
    const engine::Collider* c = attachedCollider.get();
    if (!c) return 0;
    if (const auto* s = dynamic_cast<const engine::SphereCollider*>(c)) return s->radius;
    if (const auto* cap = dynamic_cast<const engine::CapsuleCollider*>(c)) return cap->radius;
    return 0;
}

void Targetter::SetEffectRadius(float radius) {
    engine::Collider* c = attachedCollider.get();
    // Zero is accepted; a negative, infinite or NaN radius leaves the volume as it was.
    if (!c || !std::isfinite(radius) || radius < 0) return;
    if (auto* s = dynamic_cast<engine::SphereCollider*>(c)) s->radius = radius;
    if (auto* cap = dynamic_cast<engine::CapsuleCollider*>(c)) cap->radius = radius;
}

// fmod keeps the sign and leaves a value between -360 and 360, so one turn is enough to reach -180
// to 180: 350 becomes -10, -190 becomes 170, and 180 stays.
float Targetter::Wrap180(float angle) {
    const float r = std::fmod(angle, 360.0f);
    if (r < -180) return r + 360;
    if (r > 180) return r - 360;
    return r;
}

// Clearing the four events drops their subscribers too, so a listener such as SlowAffector must
// subscribe again to hear of later targets.
void Targetter::ResetTargetter() {
    m_TargetsInRange.clear();
    m_CurrrentTargetable = nullptr;
    targetEntersRange.Clear();
    targetExitsRange.Clear();
    acquiredTarget.Clear();
    lostTarget.Clear();
    if (engine::Transform* t = turret.get()) t->SetLocalRotation(glm::quat(1, 0, 0, 0));
}

bool Targetter::IsTargetableValid(const Targetable* t) const {
    if (!isActivation || !t) return false;
    const Core::Health::IAlignmentProvider* theirs = t->configuration.alignmentProvider();
    // A missing alignment on either side counts as hostile, so the target is valid.
    if (!theirs || !alignment) return true;
    return alignment->CanHarm(theirs);
}

void Targetter::OnTriggerEnter(engine::Collider& other) {
    Targetable* t = other.entity().GetComponent<Targetable>();
    if (!IsTargetableValid(t)) return;
    t->removed.AddHandler(this, &Targetter::OnTargetRemoved);
    m_TargetsInRange.emplace_back(t);
    targetEntersRange.Raise(t);
}

// The entry for a live target, found by identity: comparing the references' own fields walks
// the list without resolving every entry (a cache miss each, with a hundred walkers in range).
std::vector<engine::Ref<Targetter::Targetable>>::iterator Targetter::FindInRange(
    const Targetable* t) {
    const uint64_t id = engine::Ref<Targetable>(const_cast<Targetable*>(t)).identity();
    return std::find_if(m_TargetsInRange.begin(), m_TargetsInRange.end(),
                        [id](const engine::Ref<Targetable>& r) { return r.identity() == id; });
}

void Targetter::OnTriggerExit(engine::Collider& other) {
    Targetable* t = other.entity().GetComponent<Targetable>();
    if (!IsTargetableValid(t)) return;
    auto it = FindInRange(t);
    if (it != m_TargetsInRange.end()) m_TargetsInRange.erase(it);
    targetExitsRange.Raise(t);
    if (m_CurrrentTargetable.get() == t) {
        OnTargetRemoved(t);
    } else {
        t->removed.RemoveHandler(this, &Targetter::OnTargetRemoved);
    }
}

void Targetter::OnTargetRemoved(Core::Health::DamageableBehaviour* target) {
    if (!target) return;
    target->removed.RemoveHandler(this, &Targetter::OnTargetRemoved);
    Targetable* current = m_CurrrentTargetable.get();
    // The event hands over the base type, so the two are matched by the address of their
    // configuration.
    if (current && &current->configuration == &target->configuration) {
        // Raised while m_CurrrentTargetable is still set, so a handler can read the lost target
        // through GetTarget.
        lostTarget.Raise();
        m_HadTarget = false;
        auto it = FindInRange(current);
        if (it != m_TargetsInRange.end()) m_TargetsInRange.erase(it);
        m_CurrrentTargetable = nullptr;
        m_XRotationCorrectionTime = 0;
        return;
    }
    // The handler is only ever added to a targetable's own event (OnTriggerEnter), which
    // raises it with itself; one is its own configuration's owner.
    auto it = FindInRange(static_cast<const Targetable*>(target));
    if (it != m_TargetsInRange.end()) m_TargetsInRange.erase(it);
}

Targetter::Targetable* Targetter::GetNearestTargetable() {
    Targetable* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    const glm::vec3 own = transform().position();
    // Runs backwards, so erasing entry i does not shift the ones still to visit. With the strict
    // comparison below, the later entry wins a tie.
    for (int i = static_cast<int>(m_TargetsInRange.size()) - 1; i >= 0; --i) {
        Targetable* t = m_TargetsInRange[i].get();
        if (!t || t->isDead()) {
            m_TargetsInRange.erase(m_TargetsInRange.begin() + i);
            continue;
        }
        const float d = glm::distance(own, t->position());
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    return nearest;
}

void Targetter::OnBeforeFirstTick() {
    // A big wave fills a range with a hundred agents and more (a thousand-strong crowd, past
    // 256): room for them up front, so the list never grows in the middle of a battle.
    m_TargetsInRange.reserve(512);
    m_SearchTimer = searchRate;
    m_WaitTimer = idleWaitTime;
}

void Targetter::OnTick() {
    m_SearchTimer -= engine::Time::deltaTime();
    // The timer goes on falling below zero while a target is held, so after a loss the next tick
    // can search at once if searchRate has passed. It restarts only on success; after a search
    // that finds nobody, the next tick may search again.
    if (m_SearchTimer <= 0 && !m_CurrrentTargetable && !m_TargetsInRange.empty()) {
        m_CurrrentTargetable = GetNearestTargetable();
        if (Targetable* t = m_CurrrentTargetable.get()) {
            acquiredTarget.Raise(t);
            m_SearchTimer = searchRate;
        }
    }
    AimTurret();
    m_HadTarget = m_CurrrentTargetable.get() != nullptr;
}

void Targetter::AimTurret() {
    engine::Transform* t = turret.get();
    if (!t) return;
    const float dt = engine::Time::deltaTime();
    Targetable* target = m_CurrrentTargetable.get();
    if (!target) {
        // The turret holds still until the wait runs out, then draws one spin speed for the rest
        // of the idle spell: a draw of 0.25 with speed 39 gives -19.5 degrees per second.
        if (m_WaitTimer > 0) {
            m_WaitTimer -= dt;
            if (m_WaitTimer <= 0) {
                const float r = engine::Random::Value();
                m_CurrentRotationSpeed = idleRotationSpeed * (2 * r - 1);
            }
            return;
        }
        const glm::vec3 e = EulerAngles(t->rotation());
        const float x = glm::mix(Wrap180(e.x), 0.0f, m_XRotationCorrectionTime);
        m_XRotationCorrectionTime =
            std::clamp((m_XRotationCorrectionTime + dt) / idleCorrectionTime, 0.0f, 1.0f);
        t->SetRotation(EulerRotation(glm::vec3(x, e.y + m_CurrentRotationSpeed * dt, e.z)));
        return;
    }
    // Rearms the wait, so a turret that loses its target pauses before it spins.
    m_WaitTimer = idleWaitTime;
    glm::vec3 aim = target->position();
    const glm::vec3 from = t->position();
    // Levelling the aim point takes out the pitch and leaves a turn about the vertical axis.
    if (onlyYTurretRotation) aim.y = from.y;
    const glm::vec3 e = EulerAngles(LookRotation(aim - from));
    // Wrapped before clamping, since a pitch of 350 means -10; the default range of 0 to 359 then
    // holds it at 0.
    const float x = std::clamp(Wrap180(e.x), turretXRotationRange.x, turretXRotationRange.y);
    t->SetRotation(EulerRotation(glm::vec3(x, e.y, e.z)));
}

}  // namespace TowerDefense::Targetting
