#pragma once
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "foundations/Poolable.h"
#include "health/Alignment.h"
#include "platform/core/engine.h"

namespace content {

// The physics layers of the level scenes.
namespace Layers {
constexpr int kAgents = 8;
constexpr int kNodes = 9;  // node and home-base volumes
constexpr int kShots = 10;
constexpr int kRanges = 11;  // towers' range volumes: they see agents only
constexpr int kEnvironment = 12;
constexpr int kTowers = 13;     // tower bodies: agents see them, shots pass them
constexpr int kPlacement = 14;  // placement areas: for pointer rays only
constexpr int kGhost = 15;      // the placement ghost: for pointer rays only
constexpr int kAgentRanges = 16;  // attacking agents' range volumes: they see towers only
constexpr int kAgentShots = 17;   // attacking agents' shots: they hit towers and the ground
}  // namespace Layers

// The two sides: towers harm agents.
const Core::Health::SimpleAlignment& TowerSide();
const Core::Health::SimpleAlignment& AgentSide();

// The shot templates, one per kind, pooled and drawn.
struct ShotTemplates {
    const engine::Template* linear = nullptr;
    const engine::Template* homing = nullptr;
    const engine::Template* wobbling = nullptr;
    const engine::Template* ballistic = nullptr;  // splashes where it lands
    const engine::Template* hitscan = nullptr;
    const engine::Template* slowing = nullptr;    // homing, slows what it hits
    const engine::Template* poisoning = nullptr;  // hitscan, poisons what it hits
    const engine::Template* hitEffect = nullptr;
    // An attacking agent's shot: the agents' side, its own damage, homing on a tower.
    const engine::Template* agentShot = nullptr;
    // The visual of every timed effect (see BuildStatusEffect): the build flow's slow effect.
    const engine::Template* statusEffect = nullptr;
};
// Built once per engine (RegisterWeapons); empty before.
const ShotTemplates& Shots();
std::vector<const Core::Utilities::Poolable*> ShotPoolables();
void RegisterWeapons();

// Whether level scenes get the demonstration weapons (--demo-weapons), and how many (0: one
// per road segment; more are spread evenly along the road, for benchmarks).
void EnableDemoWeapons(bool on);
bool DemoWeaponsEnabled();
void SetDemoWeaponCount(int count);

// The collision rules of the level scenes' layers.
void SetUpLevelLayers();

// A ground the shots can land on (once per scene).
void PlaceShotGround();

// A ground the shots can land on, and the demonstration weapons beside the road: by default one
// tower per road segment (x, z end points), the launcher kinds taken in turn (ballistic with splash,
// hitscan with poison, homing with slow, the super tower's), and a slowing tower where the
// first segments meet. Each is a tower on the profile's roster with its damage pair.
void PlaceDemoWeapons(const std::vector<std::pair<glm::vec2, glm::vec2>>& road, float roadWidth);

}  // namespace content
