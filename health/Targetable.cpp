/*
 * Supplies the aim point and measures velocity from how far that point moves between physics
 * steps.
 */
#include "health/Targetable.h"

#include "platform/core/engine.h"

namespace Core::Health {

engine::Transform& Targetable::targetableTransform() const {
    if (engine::Transform* t = targetTransform.get()) return *t;
    return transform();
}

glm::vec3 Targetable::position() const {
    return targetableTransform().position();
}

void Targetable::OnCreate() {
    DamageableBehaviour::OnCreate();
    ResetPositionData();
}

void Targetable::ResetPositionData() {
    // Equal positions make the next step measure only movement made after this call.
    m_CurrentPosition = m_PreviousPosition = position();
}

void Targetable::OnPhysicsStep() {
    m_CurrentPosition = position();
    // Moving 0.1 units in a 0.02 s step gives 5 units per second.
    m_Velocity = (m_CurrentPosition - m_PreviousPosition) / engine::Time::fixedDeltaTime();
    m_PreviousPosition = m_CurrentPosition;
}

}  // namespace Core::Health
