/*
 * Holds the table of named sprites and turns its rows into engine sprites. RegisterIcons passes
 * each row through SpriteOf, which unpacks the colours and has GlyphColourOn choose a character
 * colour that shows up on the fill. IconTable gives a read-only view of the same rows, so a reader
 * of the table and the sprite registry work from one source. The table is fixed at compile time,
 * and a change to a row reaches the registry through RegisterIcons.
 */
#include "content/Icons.h"

#include <iterator>

namespace content {

namespace {

using S = engine::Sprite::Shape;

// The game's sprites by name. To add one, add a row: the name the code asks for, its emoji
// (one look for everything: the colour emoji font), and a fallback shape, colour and Chinese
// character for machines without that font. Keep rows of a kind together.
constexpr IconRow kIcons[] = {
    // Surfaces (no icon).
    {"panel", "", S::RoundedRect, 0x0b0f16d8, "", 0x5b6b85c0, 0.02f, 0.18f},
    {"button", "", S::RoundedRect, 0x2f80edff, "", 0x1b4f9cff, 0.06f, 0.3f},
    {"level", "", S::Circle, 0x2f80edff, "关"},
    {"dialogPanel", "", S::RoundedRect, 0x1a2232ff, "", 0x5b6b85ff, 0.012f, 0.06f},

    // Tower types, by tower name.
    {"MachineGunTower", "🔫", S::RoundedRect, 0x5d6d7eff, "枪"},
    {"CannonTower", "💣", S::RoundedRect, 0x8d6e63ff, "炮"},
    {"FrostTower", "❄️", S::RoundedRect, 0x3498dbff, "冰"},
    {"VenomTower", "🧪", S::RoundedRect, 0x27ae60ff, "毒"},
    {"StormTower", "⚡", S::RoundedRect, 0x7d3c98ff, "电"},

    // Agent kinds, by agent name; the boss mark of the level path.
    {"Walker", "🧟", S::Circle, 0xd8343bff, "兵"},
    {"Runner", "🦇", S::Circle, 0xf08a24ff, "飞"},
    {"Brute", "👹", S::Circle, 0x8e3bd8ff, "巨"},
    {"boss", "👿", S::Circle, 0x8e3bd8ff, "王"},

    // Currencies.
    {"coin", "🪙", S::Circle, 0xf5c542ff, "金", 0xc98f12ff, 0.08f},
    {"gem", "💎", S::Diamond, 0x4fc3f7ff, "钻"},
    {"material", "🧱", S::RoundedRect, 0x9e8a6bff, "材"},
    {"fragment", "📜", S::RoundedRect, 0xd7ccc8ff, "学"},
    {"jobFragment", "📘", S::RoundedRect, 0x64b5f6ff, "职"},
    {"prestige", "🎖️", S::Circle, 0xffb300ff, "威"},
    {"towerFragment", "🧩", S::RoundedRect, 0x81c784ff, "碎"},

    // Levels of the profile and the home base.
    {"city", "🏙️", S::Circle, 0xb0bec5ff, "城"},
    {"post", "💼", S::RoundedRect, 0x81c784ff, "职"},
    {"base", "🏰", S::Circle, 0x3a7bd5ff, "家"},

    // Boxes.
    {"masonryBox", "🎁", S::RoundedRect, 0xef5350ff, "箱"},
    {"BDBox", "📦", S::RoundedRect, 0xa1887fff, "箱"},
    {"FYBox", "💰", S::RoundedRect, 0x4fc3f7ff, "箱"},
    {"supBox", "🧰", S::RoundedRect, 0xffb300ff, "箱"},
    {"rewardBox", "🎁", S::RoundedRect, 0xb7793aff, "？"},  // the reward popup before a tap

    // Badges, by sub-type.
    {"badge_UAV", "🛸", S::Diamond, 0x90a4aeff, "机"},
    {"badge_Frost", "🧊", S::Diamond, 0x81d4faff, "冻"},
    {"badge_trap", "🪤", S::Diamond, 0xa1887fff, "阱"},
    {"badge_Uplift", "💪", S::Diamond, 0xffb74dff, "振"},
    {"badge_Inspire", "📣", S::Diamond, 0xff8a65ff, "舞"},
    {"badge_PreciseStrike", "🎯", S::Diamond, 0xe57373ff, "准"},
    {"badge_Weaknessfor", "🩸", S::Diamond, 0xc62828ff, "弱"},
    {"badge_LandConsolidation", "⛰️", S::Diamond, 0x8d6e63ff, "地"},
    {"badge_AirConsolidation", "✈️", S::Diamond, 0x64b5f6ff, "空"},
    {"badge_AttackConsolidation", "⚔️", S::Diamond, 0xef5350ff, "攻"},
    {"badge_CritConsolidation", "💥", S::Diamond, 0xffa726ff, "暴"},
    {"badge_AttackSpeedConsolidation", "⏱️", S::Diamond, 0x26a69aff, "速"},
    {"badge_RangeConsolidation", "🔭", S::Diamond, 0x5c6bc0ff, "程"},
    {"badge_SubAttackConsolidation", "🗡️", S::Circle, 0xef9a9aff, "攻"},
    {"badge_SubCritConsolidation", "✨", S::Circle, 0xffcc80ff, "暴"},
    {"badge_SubAttackSpeedConsolidation", "💨", S::Circle, 0x80cbc4ff, "速"},
    {"badge_SubRangeConsolidation", "📡", S::Circle, 0x9fa8daff, "程"},
    {"badge_empty", "", S::Diamond, 0x37474fff, "空", 0x78909cff, 0.06f},

    // Timed effects, marked beside the one who has them.
    {"statusFrozen", "🥶", S::Circle, 0x81d4faff, "冻"},
    {"statusSlowed", "🐌", S::Circle, 0x90caf9ff, "缓"},
    {"statusPoisoned", "🤢", S::Circle, 0x66bb6aff, "毒"},
    {"statusUplift", "💪", S::Circle, 0xef5350ff, "攻"},
    {"statusInspire", "📣", S::Circle, 0xffca28ff, "速"},

    // Boosts.
    {"doubleIncome", "💹", S::RoundedRect, 0x66bb6aff, "倍"},
    {"attackBoost", "🔥", S::RoundedRect, 0xef5350ff, "攻"},
    {"autoMerge", "🔄", S::RoundedRect, 0x42a5f5ff, "合"},

    // Buttons and marks.
    {"pause", "⏸️", S::RoundedRect, 0x455a64ff, "停"},
    {"play", "▶️", S::RoundedRect, 0x43a047ff, "续"},
    {"speed", "⏩", S::RoundedRect, 0x1e88e5ff, "速"},
    {"settings", "⚙️", S::Circle, 0x78909cff, "设"},
    {"shop", "🛒", S::RoundedRect, 0xffa000ff, "商"},
    {"towers", "🗼", S::RoundedRect, 0x8d6e63ff, "塔"},
    {"buy", "🛍️", S::RoundedRect, 0x43a047ff, "买"},
    {"sell", "🏷️", S::RoundedRect, 0xe53935ff, "卖"},
    {"upgrade", "⬆️", S::RoundedRect, 0x43a047ff, "升"},
    {"merge", "🔀", S::RoundedRect, 0x8e24aaff, "合"},
    {"close", "✖️", S::Circle, 0xe53935ff, "关"},
    {"back", "⬅️", S::Circle, 0x546e7aff, "返"},
    {"home", "🏠", S::RoundedRect, 0x546e7aff, "主"},
    {"exit", "🚪", S::RoundedRect, 0x6d4c41ff, "退"},
    {"check", "✅", S::Circle, 0x43a047ff, "好"},
    {"info", "ℹ️", S::Circle, 0x1e88e5ff, "信"},
    {"guide", "💡", S::Circle, 0xfdd835ff, "引"},
    {"link", "🔗", S::Circle, 0x546e7aff, "链"},
    {"levelSelect", "🗺️", S::RoundedRect, 0x26a69aff, "选"},
    {"video", "🎬", S::RoundedRect, 0x5e35b1ff, "视"},
    {"sound", "🔊", S::Circle, 0x1e88e5ff, "声"},
    {"mute", "🔇", S::Circle, 0x757575ff, "静"},
    {"music", "🎵", S::Circle, 0x8e24aaff, "乐"},
    {"damageFigures", "💯", S::Circle, 0xe53935ff, "伤"},
    {"frameRate", "🎞️", S::Circle, 0x546e7aff, "帧"},
    {"lock", "🔒", S::RoundedRect, 0x616161ff, "锁"},
    {"unlock", "🔓", S::RoundedRect, 0x9e9e9eff, "开"},
    {"star", "⭐", S::Diamond, 0xf5c542ff, "★"},
    {"starEmpty", "", S::Diamond, 0x455a64ff, "☆"},
    {"heart", "❤️", S::Circle, 0xe53935ff, "血"},
    {"wave", "🚩", S::RoundedRect, 0xe53935ff, "波"},
    {"timer", "⏳", S::Circle, 0x8d6e63ff, "时"},
    {"victory", "🏆", S::Circle, 0xf5c542ff, "胜"},
    {"defeat", "💀", S::Circle, 0x616161ff, "败"},
    {"crit", "💥", S::Circle, 0xff7043ff, "暴"},
};

// Light characters on dark fills, dark ones on light fills.
engine::Color GlyphColourOn(const engine::Color& fill) {
    // Weighted brightness of the fill: green counts most and blue least, roughly as the eye sees
    // them. The weights add up to 1, so channels from 0 to 1 give a result from 0 to 1. Alpha is
    // left out, so a translucent fill is judged as if it were solid.
    const float luma = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
    // The coin's fill 0xf5c542 gives about 0.287 + 0.454 + 0.029 = 0.77, above the limit, so its
    // character is dark. The button blue 0x2f80ed gives about 0.055 + 0.295 + 0.106 = 0.46, so a
    // character on it would be light. A fill at exactly the limit takes the light colour. Moving
    // the limit can flip the character colour of rows whose fill lies near it.
    return luma > 0.62f ? engine::Color::FromRGBA(0x263238ff) : engine::Color::FromRGBA(0xf4f1e8ff);
}

}  // namespace

std::span<const IconRow> IconTable() {
    // A view of the table itself, not a copy. The table has static storage, so the span stays
    // valid for the whole run, and the row order is the order in which RegisterIcons goes through
    // it.
    return {std::begin(kIcons), std::end(kIcons)};
}

// Builds a fresh sprite from one row and registers nothing, so it can be called for a single row
// without touching the registry.
engine::Sprite SpriteOf(const IconRow& row) {
    engine::Sprite s;
    s.name = row.name;
    s.icon = row.icon;
    s.shape = row.shape;
    // Colours are packed as 0xRRGGBBAA, with alpha in the lowest byte: the panel's fill ends in d8
    // and is slightly see-through, while most rows end in ff and are opaque.
    s.fill = engine::Color::FromRGBA(row.rgba);
    s.glyph = row.glyph;
    // Reads the unpacked fill, so it has to come after the fill is set; before that it would judge
    // the sprite's default colour.
    s.glyphColor = GlyphColourOn(s.fill);
    // Rows that stop at the character take the defaults of IconRow: border colour 0, which is
    // fully transparent, and width 0, so no border. The coin row sets both, with a width of 0.08.
    s.border = engine::Color::FromRGBA(row.borderRgba);
    s.borderWidth = row.borderWidth;
    // Copied whatever the shape is. A row that gives no radius gets 0.2, as the coin does, while
    // the panel sets 0.18 and the button 0.3.
    s.cornerRadius = row.cornerRadius;
    return s;
}

void RegisterIcons() {
    // Names in the table must stay unique: registering a name again replaces its look, so of two
    // rows with the same name the later one would win. Sprites are rebuilt from the table on each
    // call, which is why repeating it gives the same result.
    for (const IconRow& row : kIcons) engine::Sprites::Register(SpriteOf(row));
}

}  // namespace content
