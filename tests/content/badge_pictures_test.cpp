// Every row of the shipped badge table has a picture of its own sub-type in the icon table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "content/Icons.h"
#include "content/MetaSprites.h"
#include "progression/TowerBadgeData.h"

namespace {

// Turns a sub-type number into the suffix of its sprite name. The position in the array is the
// sub-type itself, so slot 0 holds an empty string, and a number outside 1 to 17 also gives an
// empty string instead of reading past the array.
const char* SubTypeName(int subType) {
    static const char* const kNames[] = {
        "",
        "UAV",
        "Frost",
        "trap",
        "Uplift",
        "Inspire",
        "PreciseStrike",
        "Weaknessfor",
        "LandConsolidation",
        "AirConsolidation",
        "AttackConsolidation",
        "CritConsolidation",
        "AttackSpeedConsolidation",
        "RangeConsolidation",
        "SubAttackConsolidation",
        "SubCritConsolidation",
        "SubAttackSpeedConsolidation",
        "SubRangeConsolidation",
    };
    return subType >= 1 && subType <= 17 ? kNames[subType] : "";
}

TEST(BadgePictures, EveryImageIndexOfTheShippedTableShowsItsSubTypesIcon) {
    std::ifstream in(std::string(MERGETD_SOURCE_DIR) + "/assets/data/towerbadgedata.txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::map<int, TowerDefense::Game::TowerBadgeData> rows;
    TowerDefense::Game::ParseTowerBadgeData(text.str(), rows);
    ASSERT_GE(rows.size(), 68u);  // 17 sub-types at levels 1 to 4

    std::map<std::string, const content::IconRow*> icons;
    for (const content::IconRow& row : content::IconTable()) icons[row.name] = &row;
    const auto& pictures = content::BadgeSpriteNames();
    for (const auto& [id, row] : rows) {
        SCOPED_TRACE(id);
        // Both bounds are asserted, which ends the test before the lookup below could read outside
        // the list.
        ASSERT_GE(row.ImageIndex, 0);
        ASSERT_LT(static_cast<size_t>(row.ImageIndex), pictures.size());
        const std::string& sprite = pictures[static_cast<size_t>(row.ImageIndex)];
        // The sub-type is the id without its last four digits: 30002 / 10000 gives 3, so the
        // expected sprite is badge_trap.
        EXPECT_EQ(sprite, std::string("badge_") + SubTypeName(id / 10000));
        // Asserted first, because icons[sprite] on a missing name would insert a null pointer and
        // the next check would follow it.
        ASSERT_TRUE(icons.count(sprite)) << sprite;
        EXPECT_STRNE(icons[sprite]->icon, "") << sprite;
    }
}

}  // namespace
