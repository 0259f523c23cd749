#pragma once
#include <string>

#include "platform/core/object.h"

namespace engine {
class Entity;
}
namespace TowerDefense::Towers {
class Tower;
}

// The records the profile keeps per tower, badge, slot and guide step. Their rules live
// with the tower roster and science, the badges and the guide.

enum class TowerBadgeTpye : int { attack = 0, Skill = 1, attribute = 2 };

enum class TowerBadgeSubTpye : int {
    on = -1,
    UAV = 1,
    Frost = 2,
    trap = 3,
    Uplift = 4,
    Inspire = 5,
    PreciseStrike = 6,
    Weaknessfor = 7,
    LandConsolidation = 8,
    AirConsolidation = 9,
    AttackConsolidation = 10,
    CritConsolidation = 11,
    AttackSpeedConsolidation = 12,
    RangeConsolidation = 13,
    SubAttackConsolidation = 14,
    SubCritConsolidation = 15,
    SubAttackSpeedConsolidation = 16,
    SubRangeConsolidation = 17,
};

// One tower standing on the field, by its entity's instance id in this run.
struct TowerData {
    int id = 0;
    int TowerPlacemenIndex = 0;
    int level = 0;
    std::string typeName;
    engine::Ref<TowerDefense::Towers::Tower> Towe;
    bool signDel = false;
};

// The model in use for one tower type.
struct TowerChoiceData {
    int UseIndex = 0;
};

// Tower science of one tower of the library.
struct TowerScienceData {
    bool isUnlock = false;
    int StarLevel = 0;
    int TypeLevel = 0;
    int TypeIndex = 0;
    std::string name;
    std::string HeadSprite;
};

// One owned badge. type, subType and level are decoded from id.
struct TowerBadge {
    int id = 0;
    TowerBadgeTpye type = TowerBadgeTpye::attack;
    TowerBadgeSubTpye subType = TowerBadgeSubTpye::on;
    int level = 0;
    int subId = 0;
    int TowerLevelType = 100;
    int levelIndex = 100;
    int Exp = 0;
    int index = 0;

    void DecodeId() {
        subType = static_cast<TowerBadgeSubTpye>(id / 10000);
        type = static_cast<TowerBadgeTpye>((id % 100) / 10);
        level = id % 10;
    }
};

// One badge slot of a tower type; TowerBadgeIndex -1 when empty.
struct TowerBadgeLattice {
    int TowerLevelType = 0;
    int levelIndex = 0;
    int TowerBadgeIndex = -1;
};

// One tutorial step.
struct guideData {
    bool isA = false;
    int index = 0;
    engine::Ref<engine::Entity> obj;
};
