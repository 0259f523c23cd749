#pragma once
#include <map>
#include <memory>
#include <vector>

#include "agents/Agent.h"
#include "agents/AgentConfiguration.h"
#include "agents/Node.h"
#include "level/LevelIntro.h"
#include "level/LevelManager.h"
#include "level/Wave.h"
#include "level/WaveManager.h"
#include "platform/navigation/navigation.h"
#include "progression/GameManager.h"

namespace mergetd::test {

// A level in the scene being built: a straight road along +x (4 wide, z = 0), nodes with
// trigger volumes and 1x1 areas on it, a pooled walker template and its configuration
// ("Walker"), the profile and a level manager whose intro only completes when Start is called
// (so that a test can put in its own wave-table rows first).
class MiniLevel {
public:
    struct Options {
        float roadLength = 40.0f;
        // Node x positions; each links to the next, the last ends the route.
        std::vector<float> nodes = {2.0f, 20.0f, 38.0f};
        // Indices into nodes of the route starts (RouteIndex 0, 1...).
        std::vector<int> starts = {0};
        bool timedWave = true;
        bool homeBaseAttacker = true;
    };

    void Build(const Options& options);
    void Build() { Build(Options{}); }
    // Replaces the wave table with these rows and completes the intro.
    void Start(const std::vector<TowerDefense::Level::LevelWaveData>& rows);

    // Active agents in the scene.
    std::vector<TowerDefense::Agents::Agent*> LiveAgents() const;

    static TowerDefense::Level::LevelWaveData Row(int id, int agents, float speed = 3.0f,
                                                  int route = 0);

    std::unique_ptr<engine::Template> walker;
    std::unique_ptr<TowerDefense::Agents::AgentConfiguration> walkerConfiguration;
    engine::NavMeshSurface* surface = nullptr;
    std::vector<TowerDefense::Nodes::Node*> nodes;
    GameManager* profile = nullptr;
    TowerDefense::Level::LevelManager* level = nullptr;
    TowerDefense::Level::WaveManager* waveManager = nullptr;
    TowerDefense::Level::Wave* wave = nullptr;
    TowerDefense::Level::LevelIntro* intro = nullptr;
};

}  // namespace mergetd::test
