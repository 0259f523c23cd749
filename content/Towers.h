#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "towers/TowerLibrary.h"

namespace TowerDefense::UI {
class GameUI;
}

namespace content {

// The towers the game ships, one library for every level scene: four types (TypeLevel 0-3),
// the first with a second model, "MachineGunTower" unlocked from the start. Built once per
// engine (RegisterTowers); null before.
void RegisterTowers();
const TowerDefense::Towers::TowerLibrary* GameTowerLibrary();

// Where the placement areas of a level stand. Every level has the same areas in the same
// order with the same roles (saved towers are recorded by area index): the battle pads, then
// the bench slots, then the sell zone. Only the pads' positions differ, to suit each map.
struct PlacementLayout {
    std::vector<glm::vec2> pads;  // x, z
    std::vector<bool> padOnRoad;  // the pad stands on the road
};
constexpr int kBenchSlots = 10;
glm::vec2 BenchSlotAt(int i);
glm::vec2 SellZoneAt();
PlacementLayout Level1Placement();
PlacementLayout Level2Placement();

// The placement areas under one parent, and the build flow on the given camera entity.
TowerDefense::UI::GameUI* BuildPlacement(engine::Entity& camera, const PlacementLayout& layout);

}  // namespace content
