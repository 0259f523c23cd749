#include "ui/level/GameUI.h"

#include "progression/GameManager.h"

namespace TowerDefense::UI {

void GameUI::AutoCombination() {
    // Towers on the field are not built yet, so there is nothing to merge.
}

void GameUI::InitPlacementPostList() {}

int GameUI::PlacementPostCount() {
    return instanceExists() ? static_cast<int>(instance->m_PlacementPostList.size()) : 0;
}

void GameUI::Pause() {
    if (!m_Pause.held()) m_Pause = engine::Engine::instance().HoldPause();
    if (GameManager::instanceExists()) GameManager::instance->ClearGold();
}

void GameUI::Unpause() {
    m_Pause.Reset();
}

}  // namespace TowerDefense::UI
