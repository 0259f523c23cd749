#pragma once
#include <functional>
#include <string>
#include <vector>

#include "agents/AgentConfiguration.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"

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
    // Adds the level's own waves to the wave manager (on the level manager's entity).
    std::function<void(engine::Entity& level, TowerDefense::Level::WaveManager& waveManager)>
        addWaves;
    // The profile's agent configurations and the templates the pool manager fills up front.
    std::vector<const TowerDefense::Agents::AgentConfiguration*> agentConfigurations;
    std::vector<const Core::Utilities::Poolable*> pooled;
    // The towers the level's build flow buys and restores from.
    const TowerDefense::Towers::TowerLibrary* towerLibrary = nullptr;
};

struct LevelCore {
    TowerDefense::Level::LevelManager* levelManager = nullptr;
    engine::Entity* homeBase = nullptr;
};

LevelCore BuildLevelCore(const LevelCoreConfig& config);

// The loading screen "SampleScene" and the level scenes "Level1", "Level2" with their routes,
// navigation meshes, agent templates and configurations.
void RegisterLevelScenes(engine::Engine& engine);
// The ranges of level numbers of the level scenes, "first-last": entry i is "Level" + (i + 1).
const std::vector<std::string>& LevelIntervals();

// Registers every scene the game ships.
void RegisterScenes(engine::Engine& engine);

// The scene the game opens with.
std::string FirstScene(engine::Engine& engine);

}  // namespace content
