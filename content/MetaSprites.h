#pragma once
#include <string>
#include <vector>

namespace TowerDefense::UI {
class GameUI;
}

namespace content {

// The badge pictures by a badge row's ImageIndex (the shipped table uses 0 to 16): rows of the
// icon table (content/Icons.cpp).
const std::vector<std::string>& BadgeSpriteNames();

// Gives the build flow the sprite names the meta screens show (badges, materials, city, post).
void AssignMetaSprites(TowerDefense::UI::GameUI& ui);

}  // namespace content
