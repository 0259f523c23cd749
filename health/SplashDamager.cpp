/*
 * Turns one contact into hits on the targetables around the shot. A sphere query fills a shared
 * buffer, the targetables found are copied into weak references, and then each one still alive in
 * memory is damaged. The two passes matter because a hit can remove targets that come later in the
 * list.
 */
#include "health/SplashDamager.h"

#include "health/Damager.h"
#include "health/Targetable.h"
#include "health/TowerHits.h"

namespace Core::Health {

std::array<engine::Collider*, SplashDamager::kBufferSize> SplashDamager::s_Enemies{};
std::array<engine::Ref<Targetable>, SplashDamager::kBufferSize> SplashDamager::s_Targets{};

void SplashDamager::OnContact(const engine::Contact&) {
    const int found = engine::Physics::OverlapSphereNonAlloc(transform().position(), attackRange,
                                                             s_Enemies, mask);
    // The hits below may send targets back to their pools; hold them by weak reference.
    int count = 0;
    for (int i = 0; i < found; ++i) {
        if (Targetable* t = s_Enemies[i]->entity().GetComponent<Targetable>())
            s_Targets[count++] = t;
        // The static buffers outlive the call, so their entries are cleared to leave no stale
        // pointers behind.
        s_Enemies[i] = nullptr;
    }
    const Damager* d = GetComponent<Damager>();
    for (int i = 0; i < count; ++i) {
        Targetable* t = s_Targets[i].get();
        s_Targets[i] = nullptr;
        if (!t) continue;
        const glm::vec3 point = t->position();
        if (d) {
            const TowerHit hit = ProfileTowerDamage(d->m_TowerInstanceID, *t);
            // Here damageAmount is a multiplier: a profile amount of 20 with damageAmount 0.5
            // deals 10. In the branch without a Damager it is the damage itself.
            t->TakeDamage(hit.amount * damageAmount, hit.magnitude, hit.typeLevel, point,
                          alignmentProvider(), hit.isCrit);
            BadgeFollowUpHit(d->m_TowerInstanceID, *t, point, alignmentProvider());
        } else {
            t->TakeDamage(damageAmount, 0, 0, point, alignmentProvider(), false);
        }
    }
}

}  // namespace Core::Health
