#pragma once
#include <map>
#include <string>
#include <string_view>

namespace TowerDefense::Level {

// One row of the wave table, keyed by its level number.
struct LevelWaveData {
    int id = 0;
    std::string name;
    std::string AgentName1;
    int AgentNum1 = 0;
    int hp1 = 0;
    int Magnitude1 = 0;
    float speed1 = 0;
    int RouteIndex1 = 0;
    std::string AgentName2;
    int AgentNum2 = 0;
    int hp2 = 0;
    int Magnitude2 = 0;
    float speed2 = 0;
    int RouteIndex2 = 0;
    float delayToSpawn = 1.0f;
    int isFixedReward = 0;
    int randomRewardId = -1;
    int lootDropped = 0;
};

// The valid range of every numeric field. A group's health, magnitude, speed and route are
// only checked when the group has agents (an unused second group is written as zeros).
struct WaveTableLimits {
    static constexpr int maxLevelId = 1000000;
    static constexpr int maxAgentsPerGroup = 10000;
    static constexpr int maxMagnitude = 99;
    static constexpr float maxSpeed = 100.0f;
    static constexpr int maxRouteIndex = 99;
    static constexpr int maxLootDropped = 1000000;
};

// Parses the wave table text into rows by level number and answers how many rows it stored.
//
// Lines end at CRLF, LF or CR alike and are counted as an editor counts them: line 1 is the
// header and is skipped; a last line without a line break after it is skipped too (with a
// warning). Blank lines are ignored. Cells are split at commas without quoting; a row needs
// 18 cells and further cells are ignored. Number cells may have white space around them and
// nothing else: "4abc", "4" followed by a NUL byte, "0x10" and "1e3" in an int column are not
// numbers. Text cells are stored as they stand. A later row with the same id replaces the
// earlier one.
//
// Valid ranges (a row outside them is skipped):
//   id              0 … 1,000,000 (the level number)
//   AgentNum1/2     0 … 10,000 each, and not both 0
//   hp1/2           1 … 2,147,483,647
//   Magnitude1/2    0 … 99 (the health's thousands exponent)
//   speed1/2        finite, above 0, up to 100
//   RouteIndex1/2   0 … 99 (the scene checks it against its start nodes when the level starts)
//   spawn delay     finite and 0 or above (it must parse; every row spawns one a second)
//   isFixedReward   0 or above (above 0: a boss level)
//   randomRewardId  -1 (none) or above
//   lootDropped     0 … 1,000,000
// Every skipped row logs a warning naming the table, the line and the field; after the first
// twenty, one summary line counts the rest, so no table can flood the log.
int ParseLevelWaveData(std::string_view text, std::map<int, LevelWaveData>& into,
                       std::string_view tableName = "data/levelwavedata");

}  // namespace TowerDefense::Level
