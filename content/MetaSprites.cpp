#include "content/MetaSprites.h"

#include "content/Towers.h"
#include "platform/ui/sprite.h"
#include "towers/Tower.h"
#include "towers/TowerLibrary.h"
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

void RegisterMetaSpriteFallbacks() {
    // Tower portraits: a disc in the type's colour with the tower's character.
    static const unsigned kTypeColours[] = {0x5d6d7eff, 0x8d6e63ff, 0x3498dbff, 0x27ae60ff};
    const TowerDefense::Towers::TowerLibrary* library = GameTowerLibrary();
    if (!library) return;
    for (const TowerDefense::Towers::Tower* t : *library) {
        if (!t || t->HeadSprite.empty() || engine::Sprites::Has(t->HeadSprite)) continue;
        engine::Sprite s;
        s.name = t->HeadSprite;
        s.shape = engine::Sprite::Shape::Circle;
        s.fill = engine::Color::FromRGBA(kTypeColours[static_cast<unsigned>(t->TypeLevel) % 4]);
        s.border = engine::Color::FromRGBA(0xe9e4d8ff);
        s.borderWidth = 0.05f;
        // A one-character name is the tower's own character; otherwise its name's first one.
        const std::string& from = t->HeadSprite.size() <= 4 ? t->HeadSprite : t->cnName;
        size_t n = from.empty() ? 0 : 1;
        while (n < from.size() && (static_cast<unsigned char>(from[n]) & 0xc0) == 0x80) ++n;
        s.glyph = from.substr(0, n);
        s.glyphScale = 0.5f;
        engine::Sprites::Register(s);
    }
}

}  // namespace content
