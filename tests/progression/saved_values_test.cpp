/*
 * Pins the text forms of saved values from both sides: what the parsers accept and refuse, and
 * what the formatters write or throw on. For tower science, badge and data entries, values are
 * formatted and then parsed back, so each parser and its formatter must change together. The store
 * tests cover how repeated level results merge, then the limits of JSON reading and writing. Every
 * test builds its own values or store, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "progression/GameDataStore.h"
#include "progression/SaveFileError.h"
#include "progression/SavedValues.h"

using namespace TowerDefense::Game;

namespace {

TEST(SavedValues, WholeFieldNumbersOnly) {
    int v = 0;
    for (auto [text, value] :
         std::initializer_list<std::pair<const char*, int>>{{"0", 0},
                                                            {"12", 12},
                                                            {"-3", -3},
                                                            {"007", 7},
                                                            {"2147483647", INT_MAX},
                                                            {"-2147483648", INT_MIN}}) {
        ASSERT_TRUE(TryParseWholeInt(text, v)) << text;
        EXPECT_EQ(v, value);
    }
    // The parser is stricter than strtol, which would skip a leading space, take a plus sign and
    // stop quietly at "cats". 2147483648 is one past INT_MAX, so a number that doesn't fit is
    // refused, not clamped or wrapped.
    for (const char* bad : {"", "12cats", "+1", " 1", "1 ", "-", "--1", "1.5", "0x10", "2147483648",
                            "12345678901234567890"})
        EXPECT_FALSE(TryParseWholeInt(bad, v)) << bad;
}

TEST(SavedValues, TowerScience) {
    EXPECT_EQ(ParseTowerScienceValue("1,12"), (TowerScienceValue{true, 12}));
    EXPECT_EQ(ParseTowerScienceValue("0,0"), (TowerScienceValue{false, 0}));
    EXPECT_EQ(FormatTowerScienceValue({true, 12}), "1,12");
    for (const char* bad : {"", "1", "1,", ",1", "1,12,3", "1,12cats", "x,5", "1, 2", "+1,2"})
        EXPECT_FALSE(ParseTowerScienceValue(bad).has_value()) << bad;
    for (TowerScienceValue v : {TowerScienceValue{true, 0}, TowerScienceValue{false, 39},
                                TowerScienceValue{true, -1}, TowerScienceValue{false, INT_MAX}})
        EXPECT_EQ(ParseTowerScienceValue(FormatTowerScienceValue(v)), v);
}

TEST(SavedValues, TowerBadge) {
    EXPECT_EQ(ParseTowerBadgeValue("60011-150021-0-2-30-7"),
              (TowerBadgeValue{60011, 150021, 0, 2, 30, 7}));
    // Unequipped badges store 100 where -1 would split the entry.
    EXPECT_EQ(FormatTowerBadgeValue({60011, 150021, 100, 100, 0, 3}), "60011-150021-100-100-0-3");
    // The first entry ends in a seventh field of -1, which adds two dashes. A leading minus is no
    // better: it leaves an empty first field.
    for (const char* bad :
         {"60011-150021-0-2-30-7--1", "60011-150021-0-2-30-7-8", "60011-150021-0-2-30",
          "60011-150021-0-2-30-", "60011-150021-0-2-30-7cats", "-60011-150021-0-2-30-7", ""})
        EXPECT_FALSE(ParseTowerBadgeValue(bad).has_value()) << bad;
    const TowerBadgeValue v{INT_MAX, 0, 3, 3, 12345, 99};
    EXPECT_EQ(ParseTowerBadgeValue(FormatTowerBadgeValue(v)), v);
    // Written out, this would read 60011-150021--1--1-0-3, which no longer splits into six fields.
    // Throwing keeps an entry that can't be read back out of the save.
    EXPECT_THROW(FormatTowerBadgeValue({60011, 150021, -1, -1, 0, 3}), std::invalid_argument);
}

TEST(SavedValues, TowerData) {
    EXPECT_EQ(ParseTowerDataValue("MachineGunTower,3,2"),
              (TowerDataValue{"MachineGunTower", 3, 2}));
    for (const char* bad : {"MachineGunTower,3", "MachineGunTower,3,2,1", "MachineGunTower,3,two",
                            "MachineGunTower,,2", "MachineGunTower,3, 2"})
        EXPECT_FALSE(ParseTowerDataValue(bad).has_value()) << bad;
    // An empty name is allowed though an empty number isn't: the second value is written as
    // ",-1,-2147483648" and must come back unchanged.
    for (const TowerDataValue& v :
         {TowerDataValue{"机枪塔", 0, 1}, TowerDataValue{"", -1, INT_MIN}})
        EXPECT_EQ(ParseTowerDataValue(FormatTowerDataValue(v)), v);
    // A comma in the name would give "a,b,0,1", four fields instead of three.
    EXPECT_THROW(FormatTowerDataValue({"a,b", 0, 1}), std::invalid_argument);
}

TEST(GameDataStore, CompleteLevelKeepsTheLargerStarCountInOneEntry) {
    GameDataStore store;
    // One level gets the larger count first and the other gets it last, so neither keeping the
    // first result nor keeping the latest would pass.
    store.CompleteLevel("level1", 2);
    store.CompleteLevel("level1", 1);
    store.CompleteLevel("level2", 1);
    store.CompleteLevel("level2", 3);
    ASSERT_EQ(store.completedLevels.size(), 2u);
    EXPECT_EQ(store.GetNumberOfStarForLevel("level1"), 2);
    EXPECT_EQ(store.GetNumberOfStarForLevel("level2"), 3);
    EXPECT_TRUE(store.IsLevelCompleted("level1"));
    EXPECT_FALSE(store.IsLevelCompleted("level3"));
    EXPECT_EQ(store.GetNumberOfStarForLevel("level3"), 0);
}

TEST(GameDataStore, JsonReaderRefusesDeepNestingAndNonFiniteVolumesOnWrite) {
    // The "future" key stands for data this reader doesn't know; it must be skipped without
    // failing the load.
    const std::string shallow =
        R"({"masterVolume":1,"sfxVolume":0.5,"musicVolume":0,"completedLevels":[],"future":{"a":[[1]]}})";
    GameDataStore store;
    FromJson(Core::Data::ParseJsonText(shallow), store);
    EXPECT_EQ(store.sfxVolume, 0.5f);
    std::string deep = std::string(Core::Data::kMaxJsonDepth + 1, '[') +
                       std::string(Core::Data::kMaxJsonDepth + 1, ']');
    EXPECT_THROW(Core::Data::ParseJsonText(deep), Core::Data::SaveFileError);
    std::string limit =
        std::string(Core::Data::kMaxJsonDepth, '[') + std::string(Core::Data::kMaxJsonDepth, ']');
    EXPECT_NO_THROW(Core::Data::ParseJsonText(limit));
    // JSON has no way to write NaN, so the store must be refused at this point.
    store.masterVolume = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(ToJson(store), Core::Data::SaveFileError);
}

}  // namespace
