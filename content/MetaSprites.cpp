#include "content/MetaSprites.h"

#include "platform/ui/sprite.h"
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
}

}  // namespace content
