#pragma once
#include <glm/glm.hpp>

#include "health/DamageableBehaviour.h"

namespace Core::Health {

// A damageable that can be aimed at: a point to aim at and a velocity measured over the physics
// steps, for leading shots. Agents and towers are targetables.
class Targetable : public Core::Health::DamageableBehaviour {
public:
    // Where to aim; the entity's own transform when empty.
    engine::Ref<engine::Transform> targetTransform;
    glm::vec3 m_CurrentPosition{0.0f};
    glm::vec3 m_PreviousPosition{0.0f};

    engine::Transform& targetableTransform() const;
    glm::vec3 position() const override;
    virtual glm::vec3 velocity() const { return m_Velocity; }
    virtual void SetVelocity(const glm::vec3& v) { m_Velocity = v; }

    void OnCreate() override;
    void OnPhysicsStep() override;
    // Both measured positions become the current one (a pooled agent placed anew does not
    // appear to have flown there).
    void ResetPositionData();

protected:
    glm::vec3 m_Velocity{0.0f};
};

}  // namespace Core::Health
