#pragma once
#include "health/DamageableBehaviour.h"
#include "platform/physics/physics.h"

namespace Core::Health {

// A collider of a damageable that reports hits to it.
class DamageZone : public engine::Component {
public:
    // Taken from the same entity on first use when empty.
    engine::Ref<Core::Health::DamageableBehaviour> damageableBehaviour;
    float damageScale = 1;

    float ScaleDamage(float damage) const { return damageScale * damage; }

protected:
    void LazyLoad();
};

// Takes the hit of a shot that touches it: the amount the profile gives for the shot's tower.
class DamageCollider : public DamageZone {
public:
    void OnContact(const engine::Contact& contact) override;
};

// Takes the flat damage of a shot entering its trigger volume, scaled.
class DamageTrigger : public DamageZone {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Core::Health
