/*
 * Checks the icon table row by row, and then as a whole against the names the game asks for. The
 * second test registers the towers, gathers a set of wanted names, registers the presentation and
 * looks up each name as a sprite. A name without a row shows up as a failed lookup or as a warning
 * in the log.
 */
#include "content/Icons.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/Presentation.h"
#include "content/Towers.h"
#include "platform/ui/font.h"
#include "tests/support/fixture.h"

namespace {

class IconTableTest : public mergetd::test::EngineTest {};

TEST_F(IconTableTest, OneRowPerNameWithADecodableIconAndAFallback) {
    std::set<std::string> names;
    for (const content::IconRow& row : content::IconTable()) {
        SCOPED_TRACE(row.name);
        // The second member of insert's answer is false when the name is already in the set.
        EXPECT_TRUE(names.insert(row.name).second) << "a second row of the same name";
        const std::u32string icon = engine::DecodeUtf8(row.icon);
        for (char32_t cp : icon) EXPECT_NE(cp, U'\uFFFD') << "malformed UTF-8";
        // Where the font is missing the shape is all there is: it must not be invisible.
        EXPECT_GT(row.rgba & 0xFF, 0u) << "the fallback shape has no colour";
        // A row without an icon, or one whose shape is File, is not asked for a fallback
        // character.
        if (!icon.empty() && row.shape != engine::Sprite::Shape::File)
            EXPECT_STRNE(row.glyph, "") << "an icon without a fallback character";
    }
}

TEST_F(IconTableTest, EveryTowerAgentCurrencyBoxBadgeAndSharedSpriteHasARow) {
    content::RegisterTowers();
    std::set<std::string> wanted = {
        // agent kinds
        "Walker", "Runner", "Brute", "boss",
        // currencies: gold, gems, materials, fragments, prestige badges, job fragments
        "coin", "gem", "material", "fragment", "prestige", "jobFragment", "towerFragment",
        // boxes
        "masonryBox", "BDBox", "FYBox", "supBox",
        // names the screens already ask for
        "panel", "button", "base", "city", "post", "level", "lock", "star"};
    // Tower names come from the library, so a tower added there is wanted here without a change to
    // this test.
    for (const auto* tower : *content::GameTowerLibrary()) wanted.insert(tower->towerName);
    for (const char* badge :
         {"UAV", "Frost", "trap", "Uplift", "Inspire", "PreciseStrike", "Weaknessfor",
          "LandConsolidation", "AirConsolidation", "AttackConsolidation", "CritConsolidation",
          "AttackSpeedConsolidation", "RangeConsolidation", "SubAttackConsolidation",
          "SubCritConsolidation", "SubAttackSpeedConsolidation", "SubRangeConsolidation"})
        wanted.insert(std::string("badge_") + badge);
    content::RegisterPresentation();
    for (const std::string& name : wanted) {
        const engine::Sprite* s = engine::Sprites::Find(name);
        // Asserted, since the icon check below reads through the pointer.
        ASSERT_NE(s, nullptr) << name;
        // These three must exist as sprites but are free to have no icon.
        if (name != "panel" && name != "button" && name != "level")
            EXPECT_FALSE(s->icon.empty()) << name << " has no icon";
    }
    EXPECT_FALSE(log->Contains("Unknown sprite"));
}

}  // namespace
