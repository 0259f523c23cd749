#include "content/MetaSprites.h"

#include "content/Towers.h"
#include "platform/ui/sprite.h"
#include "towers/Tower.h"
#include "towers/TowerLibrary.h"
#include "ui/level/GameUI.h"

namespace content {

namespace {

struct BadgePicture {
    const char* sprite;
    const char* glyph;
    unsigned rgba;
};

// Attack badges red, skill badges violet, attributes blue, secondary attributes teal.
const BadgePicture kBadgePictures[] = {
    {"badgeUAV", "机", 0xd84343ff},          {"badgeFrost", "冰", 0xd84343ff},
    {"badgeTrap", "陷", 0xd84343ff},         {"badgeUplift", "振", 0xd84343ff},
    {"badgeInspire", "鼓", 0xd84343ff},      {"badgePreciseStrike", "准", 0x8e44adff},
    {"badgeWeakness", "弱", 0x8e44adff},     {"badgeLand", "地", 0x8e44adff},
    {"badgeAir", "空", 0x8e44adff},          {"badgeAttack", "攻", 0x2f80edff},
    {"badgeCrit", "暴", 0x2f80edff},         {"badgeAttackSpeed", "速", 0x2f80edff},
    {"badgeRange", "射", 0x2f80edff},        {"badgeSubAttack", "攻", 0x16a085ff},
    {"badgeSubCrit", "暴", 0x16a085ff},      {"badgeSubAttackSpeed", "速", 0x16a085ff},
    {"badgeSubRange", "射", 0x16a085ff},
};

}  // namespace

const std::vector<std::string>& BadgeSpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const BadgePicture& p : kBadgePictures) v.emplace_back(p.sprite);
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
    for (const BadgePicture& p : kBadgePictures) {
        if (engine::Sprites::Has(p.sprite)) continue;
        engine::Sprite s;
        s.name = p.sprite;
        s.shape = engine::Sprite::Shape::Diamond;
        s.fill = engine::Color::FromRGBA(p.rgba);
        s.border = engine::Color::FromRGBA(0xf5c542ff);
        s.borderWidth = 0.05f;
        s.glyph = p.glyph;
        s.glyphScale = 0.45f;
        engine::Sprites::Register(s);
    }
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
