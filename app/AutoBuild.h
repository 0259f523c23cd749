#pragma once
#include <memory>
#include <string>

namespace engine {
class Engine;
}
namespace TowerDefense::UI {
class GameUI;
}

namespace app {

class Report;

// A built-in player. It sees what a person sees and acts only through the build flow's public
// operations, at most one per step: the start of the game's balance simulator, where other
// strategies sit beside this one.
class BuildStrategy {
public:
    virtual ~BuildStrategy() = default;
    virtual std::string name() const = 0;
    // One decision; true when it did something.
    virtual bool Step(TowerDefense::UI::GameUI& ui) = 0;
};

// Merge equal pairs first (into the tower on a battle pad when there is one), then move the
// best bench tower to a free pad, or swap it with a weaker pad tower, then buy when it can
// afford one and a bench slot is free; with the bench full and nothing to merge, sell the
// weakest bench tower.
std::unique_ptr<BuildStrategy> MakeGreedyBuilder();

// Known names: "greedy". Null for any other.
std::unique_ptr<BuildStrategy> MakeStrategy(const std::string& name);

// Plays the level scenes with the strategy from now on (it survives scene loads), a step every
// stepSeconds of game time while the level fights, reporting each build action.
void StartAutoBuild(engine::Engine& eng, std::unique_ptr<BuildStrategy> strategy, Report* report,
                    float stepSeconds = 0.25f);

// Runs the profile's debug grant (Debug_AddTowerFragments) once, when the first level starts.
void GrantFragmentsAtLevelStart(engine::Engine& eng);

}  // namespace app
