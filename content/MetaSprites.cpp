#include "content/MetaSprites.h"

#include "ui/level/GameUI.h"

namespace content {

namespace {

// The icon table's badge rows, in the order of the badge table's ImageIndex (one per sub-type:
// the five attack badges, the four skill badges, the four attributes, the four secondaries).
const char* const kBadgePictures[] = {
    "badge_UAV",
    "badge_Frost",
    "badge_trap",
    "badge_Uplift",
    "badge_Inspire",
    "badge_PreciseStrike",
    "badge_Weaknessfor",
    "badge_LandConsolidation",
    "badge_AirConsolidation",
    "badge_AttackConsolidation",
    "badge_CritConsolidation",
    "badge_AttackSpeedConsolidation",
    "badge_RangeConsolidation",
    "badge_SubAttackConsolidation",
    "badge_SubCritConsolidation",
    "badge_SubAttackSpeedConsolidation",
    "badge_SubRangeConsolidation",
};

}  // namespace

const std::vector<std::string>& BadgeSpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const char* p : kBadgePictures) v.emplace_back(p);
        return v;
    }();
    return names;
}

void AssignMetaSprites(TowerDefense::UI::GameUI& ui) {
    ui.badgeSpriteList = BadgeSpriteNames();
    ui.UrbanMaterialsSprite = "material";
    ui.CitySprite = "city";
    ui.postSprite = "post";
}

}  // namespace content
