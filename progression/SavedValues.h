#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace TowerDefense::Game {

// The composite values of the preferences store. Parsing is strict: the value must split
// into exactly the expected number of parts, and every numeric part must be a whole
// decimal number on its own (optional '-', digits, within int range): "12cats", "+1",
// " 1", "" and 20-digit numbers are refused. A refused value is handled as the loaders'
// rules for a malformed entry say. Formatting and then parsing gives the same value back.

// Strict whole-field int.
bool TryParseWholeInt(std::string_view text, int& value);

// "TowerScienceDataDictionary{0}": "{0},{1}", unlock flag 1 or 0, then the star level.
struct TowerScienceValue {
    bool isUnlock = false;
    int StarLevel = 0;
    bool operator==(const TowerScienceValue&) const = default;
};
std::optional<TowerScienceValue> ParseTowerScienceValue(std::string_view text);
std::string FormatTowerScienceValue(const TowerScienceValue& value);

// "TowerBadge{0}": "{0}-{1}-{2}-{3}-{4}-{5}": id, subId, TowerLevelType, levelIndex, Exp,
// index. "-" separates, so each part is a non-negative number.
struct TowerBadgeValue {
    int id = 0;
    int subId = 0;
    int TowerLevelType = 0;
    int levelIndex = 0;
    int Exp = 0;
    int index = 0;
    bool operator==(const TowerBadgeValue&) const = default;
};
std::optional<TowerBadgeValue> ParseTowerBadgeValue(std::string_view text);
// Throws std::invalid_argument for a negative part: its minus sign would split the entry
// and the badge would be lost at the next start.
std::string FormatTowerBadgeValue(const TowerBadgeValue& value);

// "TowerDataDictionary{0}": "{0},{1},{2}": typeName (the tower's name), TowerPlacemenIndex,
// level.
struct TowerDataValue {
    std::string typeName;
    int TowerPlacemenIndex = 0;
    int level = 0;
    bool operator==(const TowerDataValue&) const = default;
};
std::optional<TowerDataValue> ParseTowerDataValue(std::string_view text);
// Throws std::invalid_argument for a name containing ",", which could not be read back.
std::string FormatTowerDataValue(const TowerDataValue& value);

}  // namespace TowerDefense::Game
