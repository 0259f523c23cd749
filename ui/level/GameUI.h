#pragma once
#include "foundations/Singleton.h"
#include "level/LoadScene.h"

namespace TowerDefense::UI {

// The in-level build flow controller: buying, carrying, placing, swapping and merging towers.
class GameUI : public Core::Utilities::Singleton<GameUI> {
public:
    // The level scene's loading screen (the wave manager asks it to switch scenes).
    engine::Ref<LoadScene> m_LoadScene;

    // Merges idle equal towers while the automatic-merge boost runs; called by the level on
    // its automatic-merge timer.
    void AutoCombination();
};

}  // namespace TowerDefense::UI
