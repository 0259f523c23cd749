/*
 * Gives a fired projectile a pooled effect. The fired event takes one from the pool and places it,
 * each tick moves it along, and deactivation, destruction or another shot releases it. The
 * references to the effect, its timer and its resetter belong to the current shot and are emptied
 * together.
 */
#include "effects/ProjectileEffect.h"

namespace TowerDefense::Effects {

void ProjectileEffect::OnCreate() {
    for (const auto& c : entity().components())
        if (auto* p = dynamic_cast<Core::Projectiles::IProjectile*>(c.get())) {
            m_Projectile = p;
            break;
        }
    if (m_Projectile)
        m_FiredSub = m_Projectile->firedEvent().Subscribe(this, &ProjectileEffect::OnFired);
    if (!followTransform) followTransform = &transform();
}

void ProjectileEffect::OnDestroy() {
    m_FiredSub.Reset();
    ReleaseEffect();
}

void ProjectileEffect::OnFired() {
    if (!effectTemplate) return;
    // A shot fired again before it was put away would otherwise orphan its first effect,
    // which then never returns to its pool.
    ReleaseEffect();
    engine::Entity* fx = Core::Utilities::Poolable::TryGetPoolable(*effectTemplate);
    if (!fx) return;
    m_SpawnedEffect = fx;
    // Without a parent the effect does not go down with the projectile; OnTick copies the position
    // instead, while the rotation stays as it was at firing.
    fx->transform().SetParent(nullptr);
    const engine::Transform& follow = followTransform ? *followTransform : transform();
    fx->transform().SetPositionAndRotation(follow.position(), follow.rotation());
    if (auto* timer = fx->GetComponent<Core::Health::SelfDestroyTimer>()) {
        m_DestroyTimer = timer;
        // Held during the flight so that the timer cannot end the effect early; ReleaseEffect
        // switches it on again.
        timer->SetEnabled(false);
    }
    if (auto* resetter = fx->GetComponent<PoolableEffect>()) {
        m_Resetter = resetter;
        resetter->TurnOnAllSystems();
    }
}

void ProjectileEffect::OnTick() {
    if (engine::Entity* fx = m_SpawnedEffect.get())
        fx->transform().SetPosition(followTransform ? followTransform->position()
                                                    : transform().position());
}

void ProjectileEffect::OnDeactivate() {
    ReleaseEffect();
}

void ProjectileEffect::ReleaseEffect() {
    if (engine::Entity* fx = m_SpawnedEffect.get()) {
        if (Core::Health::SelfDestroyTimer* timer = m_DestroyTimer.get()) {
            timer->SetEnabled(true);
            if (PoolableEffect* r = m_Resetter.get()) r->StopAll();
        } else {
            Core::Utilities::Poolable::TryPool(fx);
        }
    }
    // Emptied so that a second release, as when OnDestroy follows OnDeactivate, finds nothing to
    // put back twice.
    m_SpawnedEffect = {};
    m_DestroyTimer = {};
    m_Resetter = {};
}

}  // namespace TowerDefense::Effects
