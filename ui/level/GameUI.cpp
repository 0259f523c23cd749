#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

void GameUI::AutoCombination() {
    // Towers on the field are not built yet, so there is nothing to merge.
}

}  // namespace TowerDefense::UI
