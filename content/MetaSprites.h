#pragma once
#include <string>
#include <vector>

namespace TowerDefense::UI {
class GameUI;
}

namespace content {

// The badge pictures by a badge row's ImageIndex (the shipped table uses 0 to 16, one per
// sub-type: the five attack badges, the four skill badges, the four attributes and the four
// secondary attributes).
const std::vector<std::string>& BadgeSpriteNames();

// Gives the build flow the sprite names the meta screens show (badges, materials, city, post).
void AssignMetaSprites(TowerDefense::UI::GameUI& ui);

// A drawn shape for every badge picture and tower portrait that no icon was registered for,
// so the screens never show an empty rectangle.
void RegisterMetaSpriteFallbacks();

}  // namespace content
