/*
 * Picks sprite names for badges and towers, falling back to a plain picture name.
 */
#include "ui/common/Icons.h"

#include "platform/ui/sprite.h"
#include "progression/ProfileRecords.h"

namespace TowerDefense::UI::Icons {

std::string BadgeSprite(int imageIndex) {
    if (imageIndex < 0 || imageIndex >= kBadgeSprites) return kBadge;
    return std::string(kBadge) + std::to_string(imageIndex);
}

std::string TowerPortrait(const TowerScienceData& science) {
    // The empty name is ruled out first, so Sprites::Has is not asked about it.
    if (science.HeadSprite.empty() || !engine::Sprites::Has(science.HeadSprite)) return kTower;
    return science.HeadSprite;
}

}  // namespace TowerDefense::UI::Icons
