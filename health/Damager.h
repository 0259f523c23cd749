#pragma once
#include <glm/glm.hpp>

#include "health/Alignment.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace Core::Health {

// What a shot carries: its base damage, its side and the instance id of the tower that fired it.
class Damager : public engine::Component {
public:
    float damage = 0;
    bool isInvalid = false;  // a damage collider skips the main hit
    engine::Event<glm::vec3> hasDamaged;
    float chanceToSpawnCollisionTemplate = 1;
    const engine::Template* collisionParticles = nullptr;  // pooled hit effect
    const Core::Health::IAlignmentProvider* alignment = nullptr;
    int m_TowerInstanceID = 0;

    const Core::Health::IAlignmentProvider* alignmentProvider() const { return alignment; }
    void SetDamage(float d) {
        if (d >= 0) damage = d;
    }
    void SetTowerInstanceID(int id) { m_TowerInstanceID = id; }
    int GetTowerInstanceID() const { return m_TowerInstanceID; }
    void HasDamaged(const glm::vec3& point, const Core::Health::IAlignmentProvider* otherAlignment);

    void OnContact(const engine::Contact& contact) override;
};

// A pooled copy of an effect template placed at a point, its particle systems played from the
// start.
engine::Entity* SpawnPooledEffect(const engine::Template* effect, const glm::vec3& position);
// Plays (from the start) every particle system of an effect entity.
void PlayEffect(engine::Entity* effect);

}  // namespace Core::Health
