/*
 * Announces a shot's hits and shows their particle effect. A contact may draw a pooled copy of the
 * effect, place it and restart each particle system in its entity tree.
 */
#include "health/Damager.h"

#include "foundations/Poolable.h"
#include "platform/core/random.h"
#include "platform/render/effects.h"

namespace Core::Health {

void Damager::HasDamaged(const glm::vec3& point, const Core::Health::IAlignmentProvider*) {
    hasDamaged.Raise(point);
}

void Damager::OnContact(const engine::Contact&) {
    if (!collisionParticles) return;
    // With a chance of 0.25 a draw of 0.6 stops here and a draw of 0.2 spawns.
    if (engine::Random::Value() > chanceToSpawnCollisionTemplate) return;
    SpawnPooledEffect(collisionParticles, transform().position());
}

engine::Entity* SpawnPooledEffect(const engine::Template* effect, const glm::vec3& position) {
    if (!effect) return nullptr;
    engine::Entity* copy = Core::Utilities::Poolable::TryGetPoolable(*effect);
    if (!copy) return nullptr;
    // Moved before playing, so that the particles start at the new place.
    copy->transform().SetPosition(position);
    PlayEffect(copy);
    return copy;
}

void PlayEffect(engine::Entity* effect) {
    if (!effect) return;
    for (const auto& c : effect->components())
        if (auto* p = dynamic_cast<engine::ParticleSystem*>(c.get())) {
            // A reused copy may still be playing from its last use; stopping first makes it start
            // over.
            p->Stop(true);
            p->Play();
        }
    for (const auto& child : effect->children()) PlayEffect(child.get());
}

}  // namespace Core::Health
