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

// Parses the wave table text: lines end at carriage returns, line 0 is a header and the last
// line is dropped (every row must be followed by a line break). A row with fewer than 18 cells
// or a number that does not parse is skipped with a warning naming its line; the rest loads.
void ParseLevelWaveData(std::string_view text, std::map<int, LevelWaveData>& into);

}  // namespace TowerDefense::Level
