#pragma once
#include "platform/core/engine.h"

namespace TowerDefense::UI {
class MainUI;
class newTowerUI;
}  // namespace TowerDefense::UI

namespace content {

// The tower and badge hub with its upgrade screens, promotion result, slot detail and badge
// panel, built under the parent (hidden) and handed to the main screen's tower button and to
// the build flow (its towerUP and CityUP).
TowerDefense::UI::newTowerUI* BuildTowerHub(engine::Entity& parent, TowerDefense::UI::MainUI* main);

}  // namespace content
