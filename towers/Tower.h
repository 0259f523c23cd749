#pragma once
#include <string>

#include "health/Targetable.h"
#include "progression/ProfileRecords.h"

namespace TowerDefense::Towers {

// A placed, damageable, targetable tower. This is the part of it that the hits read: its type,
// its damage pair as the profile computed it, its critical-strike values and the badge fields
// (at their defaults until badges exist). Levels, placement, selling and saving come with the
// rest of the class.
class Tower : public Core::Health::Targetable {
public:
    enum class TowerAction {
        attack = 0,
        idle = 1,
        inbattle = 2,
        returnidle = 3,
        buy = 4,
        toone = 5
    };

    int TypeLevel = 0;
    int TypeIndex = 0;
    int CritProbability = 10;  // percent
    float CritMultiple = 1.15f;
    std::string towerName;
    std::string cnName;
    std::string HeadSprite;  // the portrait's sprite name
    int enemyLayerMask = -1;
    int currentLevel = 0;
    int currentNewLevel = 0;
    int m_TowerScienceStarLevel = 0;
    float SimplifyDamage = 0;
    float SimplifyDamageTemp = 0;
    int SimplifyMagnitude = 0;
    int SimplifyMagnitudeTemp = 0;
    TowerBadgeSubTpye m_AttacksubType = TowerBadgeSubTpye::on;
    float AttackTriggerProbability = 0;
    float AttackPromote1 = 0, AttackPromote2 = 0, AttackPromote3 = 0;
    TowerBadgeSubTpye m_SkillType = TowerBadgeSubTpye::on;
    float SkillPromote1 = 0, SkillPromote2 = 0, SkillPromote3 = 0;

    bool isAtMaxLevel() const { return false; }
    // The instance id the profile and the shots know this tower by: its entity's.
    int towerInstanceID() const { return entity().GetInstanceID(); }
};

}  // namespace TowerDefense::Towers
