#pragma once
#include <glm/glm.hpp>

#include "health/Alignment.h"

namespace Core::Health {
class DamageableBehaviour;
}

namespace Core::Health {

class Targetable;

// One tower hit as every tower damage path makes it: the amount comes from the profile by the
// tower's instance id, converted into the target's magnitude.
struct TowerHit {
    float amount = 0;
    int magnitude = 0;
    int typeLevel = 0;
    bool isCrit = false;
};

// The profile's damage for that tower on that target (nothing without a profile).
TowerHit ProfileTowerDamage(int towerInstanceID, Core::Health::DamageableBehaviour& target);

// The badge-triggered second hit after a hit that did not kill.
void BadgeFollowUpHit(int towerInstanceID, Core::Health::DamageableBehaviour& target,
                      const glm::vec3& point, const Core::Health::IAlignmentProvider* alignment);

}  // namespace Core::Health
