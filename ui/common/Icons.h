#pragma once
#include <string>

struct TowerScienceData;

// Sprite names of the pictures the meta screens show. The names are fixed here; content gives
// each its look.
namespace TowerDefense::UI::Icons {

inline constexpr const char* kUrbanMaterials = "material";
inline constexpr const char* kCity = "city";  // prestige badges, the city's currency
inline constexpr const char* kPost = "post";  // job fragments
inline constexpr const char* kMasonry = "gem";
inline constexpr const char* kBadge = "badge";  // a badge whose picture is unknown
inline constexpr const char* kTower = "tower";  // a tower without a portrait
inline constexpr int kBadgeSprites = 17;

// The badge pictures by the table's ImageIndex ("badge0" ... "badge16"); an index outside the
// list reads as the plain badge rather than past its end.
std::string BadgeSprite(int imageIndex);
// A tower's portrait: its HeadSprite, or the plain tower picture when that names no sprite.
std::string TowerPortrait(const TowerScienceData& science);

}  // namespace TowerDefense::UI::Icons
