#pragma once
#include <string>

#include "level/LevelManager.h"

namespace content {

// What every level scene holds at its heart: the pool manager, the home base, the intro, the
// level manager with its wave manager, and the profile (before the level when there is no
// intro, after it otherwise).
struct LevelCoreConfig {
    float introSeconds = 2.0f;  // 0: no intro
    int startingCurrency = 0;
    int incomeAmount = 1;
    float incomeRate = 1.0f;  // periods per second
    bool alwaysGainCurrency = false;
    float homeBaseHealth = 20.0f;
    bool withWave = false;
};

struct LevelCore {
    TowerDefense::Level::LevelManager* levelManager = nullptr;
    engine::Entity* homeBase = nullptr;
};

LevelCore BuildLevelCore(const LevelCoreConfig& config);

// Registers every scene the game ships.
void RegisterScenes(engine::Engine& engine);

// The scene the game opens with.
std::string FirstScene(engine::Engine& engine);

}  // namespace content
