/*
 * Attaches a health model to an entity. When the model dies, OnConfigurationDied raises this
 * component's died and then calls Remove, which zeroes the health and raises removed.
 */
#pragma once
#include <glm/glm.hpp>

#include "health/Damageable.h"
#include "platform/core/engine.h"

namespace Core::Health {

// A component that carries a health model and reports hits, deaths and removal.
class DamageableBehaviour : public engine::Component {
public:
    Damageable configuration;
    // Raised for refused hits too, with a health difference of 0.
    engine::Event<HitInfo> hit;
    engine::Event<DamageableBehaviour*> removed;
    engine::Event<DamageableBehaviour*> died;

    bool isDead() const { return configuration.isDead(); }
    virtual glm::vec3 position() const { return transform().position(); }

    virtual void TakeDamage(float damageValue, int Magnitude, int TypeLevel,
                            const glm::vec3& damagePoint, const IAlignmentProvider* alignment,
                            bool isCrit);
    void OnCreate() override;
    void OnDestroy() override;
    // Deals the whole current health with no alignment, so no side can refuse it.
    virtual void Kill();
    // Called directly, it raises removed without died.
    virtual void Remove();

protected:
    void OnDeath();
    void OnConfigurationDied(HealthChangeInfo info);

private:
    engine::Subscription m_ConfigurationDiedSub;
};

}  // namespace Core::Health
