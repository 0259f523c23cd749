#pragma once
#include <string>

#include "level/LevelList.h"

namespace content {

// The title scene "MainMenu" (start, level selection, options, about, quit) and "LevelSelect",
// the same menu opened on its level selection, where the pause menu's "选择关卡" leads.
void RegisterMenuScenes();

// The levels the selection offers: one per map, each holding a range of level numbers.
const Core::Game::LevelList& ShippedLevelList();
// Whether the saved level number has reached the first level of the map.
bool LevelReached(const Core::Game::LevelItem& item, int savedLevel);

// The page "关于" opens: a setting of the game's own, never taken from outside input.
extern const char* const kAboutUrl;

}  // namespace content
