/*
 * Asks the game manager what a tower's hit is worth against a given target. Callers first get the
 * main hit from ProfileTowerDamage and deal it themselves, then call BadgeFollowUpHit, which deals
 * any extra damage itself.
 */
#include "health/TowerHits.h"

#include "health/DamageableBehaviour.h"
#include "health/Targetable.h"
#include "progression/GameManager.h"

namespace Core::Health {

TowerHit ProfileTowerDamage(int towerInstanceID, Core::Health::DamageableBehaviour& target) {
    TowerHit hit;
    // Without a game manager the default hit is returned, with an amount of zero.
    if (!GameManager::instanceExists()) return hit;
    // The call also fills in magnitude, typeLevel and isCrit; the cast gives null for a damageable
    // that is not a Targetable.
    hit.amount = GameManager::instance->GetTowerDamage(
        towerInstanceID, target.configuration.m_magnitude, hit.magnitude, hit.typeLevel, hit.isCrit,
        target.configuration, dynamic_cast<Targetable*>(&target));
    return hit;
}

void BadgeFollowUpHit(int towerInstanceID, Core::Health::DamageableBehaviour& target,
                      const glm::vec3& point, const Core::Health::IAlignmentProvider* alignment) {
    // Checked here so that callers need not test whether their main hit killed the target.
    if (target.isDead() || !GameManager::instanceExists()) return;
    int magnitude = 0, typeLevel = 0;
    bool crit = false;
    const float extra = GameManager::instance->TowerBadgeBuffTrigger(
        towerInstanceID, target.configuration.m_magnitude, magnitude, typeLevel, crit,
        dynamic_cast<Targetable*>(&target));
    if (extra > 0) target.TakeDamage(extra, magnitude, typeLevel, point, alignment, crit);
}

}  // namespace Core::Health
