/*
 * Turns a shot that touches or enters a damageable's collider into a hit on it. Both handlers find
 * the Damager on the other entity, get the target through LazyLoad, settle an amount and a point,
 * and call HasDamaged only after the TakeDamage step. The contact path then adds the slow and the
 * badge follow-up.
 */
#include "health/DamageZone.h"

#include "agents/Agent.h"
#include "agents/AgentEffects.h"
#include "agents/EffectDamagers.h"
#include "health/Damager.h"
#include "health/TowerHits.h"

namespace Core::Health {

// A reference that is already set is kept. If the lookup finds nothing it stays empty, and the
// handlers return without a hit.
void DamageZone::LazyLoad() {
    if (!damageableBehaviour)
        damageableBehaviour = GetComponent<Core::Health::DamageableBehaviour>();
}

void DamageCollider::OnContact(const engine::Contact& contact) {
    Damager* d = contact.collider->entity().GetComponent<Damager>();
    if (!d) return;
    LazyLoad();
    Core::Health::DamageableBehaviour* target = damageableBehaviour.get();
    if (!target) return;
    glm::vec3 point(0.0f);
    if (contact.contactCount > 0) {
        // Averages the contact points: x values of 1 and 3 give 2. The count check also keeps the
        // division away from zero.
        for (int i = 0; i < contact.contactCount; ++i) point += contact.GetContact(i).point;
        point /= static_cast<float>(contact.contactCount);
    }
    // A shot no tower fired (an attacking agent's carries no tower id) hurts with its own
    // authored damage; the profile knows no damage for tower 0.
    TowerHit hit;
    if (d->m_TowerInstanceID != 0) {
        hit = ProfileTowerDamage(d->m_TowerInstanceID, *target);
    } else {
        hit.amount = ScaleDamage(d->damage);
    }
    // isInvalid drops just this call; HasDamaged, the slow and the badge follow-up below still
    // run.
    if (!d->isInvalid)
        target->TakeDamage(hit.amount, hit.magnitude, hit.typeLevel, point, d->alignmentProvider(),
                           hit.isCrit);
    d->HasDamaged(point, target->configuration.alignmentProvider());
    // Read after TakeDamage, so a shot that kills applies no slow.
    if (!target->isDead())
        if (const auto* slow =
                contact.collider->entity().GetComponent<TowerDefense::Agents::SlowDamager>())
            if (auto* agent = dynamic_cast<TowerDefense::Agents::Agent*>(target))
                TowerDefense::Agents::ApplyShotSlow(*slow, *agent);
    if (d->m_TowerInstanceID != 0)
        BadgeFollowUpHit(d->m_TowerInstanceID, *target, point, d->alignmentProvider());
}

void DamageTrigger::OnTriggerEnter(engine::Collider& other) {
    Damager* d = other.entity().GetComponent<Damager>();
    if (!d) return;
    LazyLoad();
    Core::Health::DamageableBehaviour* target = damageableBehaviour.get();
    if (!target) return;
    // The trigger callback brings no contact points, so the point is taken from the shot's own
    // collider.
    const glm::vec3 point = other.ClosestPoint(d->transform().position());
    target->TakeDamage(ScaleDamage(d->damage), 0, 0, point, d->alignmentProvider(), false);
    d->HasDamaged(point, target->configuration.alignmentProvider());
}

}  // namespace Core::Health
