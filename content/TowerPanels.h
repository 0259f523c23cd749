#pragma once

namespace TowerDefense::UI {
class GameUI;
}

namespace content {

// What the battle shows of one tower: the range rings of a selected or carried tower, the
// selected tower's panel (info, sale, upgrade) and the side bar of the library's towers (with
// the developer's buttons when the tools are on), wired to the level's build flow.
void BuildTowerPanels(TowerDefense::UI::GameUI& buildFlow);

// The developer's buttons in the battle (the app's --developer; off by default).
void EnableDeveloperTools(bool enabled);

}  // namespace content
