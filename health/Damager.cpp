#include "health/Damager.h"

#include "foundations/Poolable.h"
#include "platform/core/random.h"

namespace ActionGameFramework::Health {

void Damager::HasDamaged(const glm::vec3& point, const Core::Health::IAlignmentProvider*) {
    hasDamaged.Raise(point);
}

void Damager::OnContact(const engine::Contact&) {
    if (!collisionParticles) return;
    if (engine::Random::Value() > chanceToSpawnCollisionTemplate) return;
    SpawnPooledEffect(collisionParticles, transform().position());
}

engine::Entity* SpawnPooledEffect(const engine::Template* effect, const glm::vec3& position) {
    if (!effect) return nullptr;
    engine::Entity* copy = Core::Utilities::Poolable::TryGetPoolable(*effect);
    if (copy) copy->transform().SetPosition(position);
    return copy;
}

}  // namespace ActionGameFramework::Health
