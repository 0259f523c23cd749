#pragma once
#include "effects/PoolableEffect.h"
#include "health/Projectiles.h"
#include "health/ShotLifetime.h"
#include "platform/core/engine.h"

namespace TowerDefense::Effects {

// A pooled effect (a trail, a glow) that follows a projectile from the moment it is fired and,
// when the projectile goes, fades out on its own timer instead of vanishing with it.
class ProjectileEffect : public engine::Component {
public:
    const engine::Template* effectTemplate = nullptr;  // a template with a Poolable
    engine::Ref<engine::Transform> followTransform;    // the own entity's when empty

    void OnCreate() override;
    void OnTick() override;
    void OnDeactivate() override;
    void OnDestroy() override;
    void OnFired();

    engine::Ref<engine::Entity> m_SpawnedEffect;
    engine::Ref<Core::Health::SelfDestroyTimer> m_DestroyTimer;
    engine::Ref<PoolableEffect> m_Resetter;
    Core::Projectiles::IProjectile* m_Projectile = nullptr;  // a component of the own entity

private:
    // Lets the spawned effect go: it fades out under its timer, or goes back to its pool.
    void ReleaseEffect();
    engine::Subscription m_FiredSub;
};

}  // namespace TowerDefense::Effects
