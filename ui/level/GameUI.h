#pragma once
#include <vector>

#include "foundations/Singleton.h"
#include "level/LoadScene.h"
#include "platform/core/time_control.h"

namespace TowerDefense::UI {

// The in-level build flow controller: buying, carrying, placing, swapping and merging towers.
class GameUI : public Core::Utilities::Singleton<GameUI> {
public:
    // The level scene's loading screen (the wave manager asks it to switch scenes).
    engine::Ref<LoadScene> m_LoadScene;
    // The battle positions that the job level opens, in order.
    std::vector<engine::Ref<engine::Entity>> m_PlacementPostList;

    // Merges idle equal towers while the automatic-merge boost runs; called by the level on
    // its automatic-merge timer.
    void AutoCombination();
    // Rebuilds the usable battle positions after the job level changed.
    void InitPlacementPostList();
    // The number of battle positions of the current build flow (0 without one).
    static int PlacementPostCount();

    // The build flow's pause (a full-screen dialog is open): the game's time stands still
    // until Unpause. Pausing twice holds one pause.
    void Pause();
    void Unpause();
    bool isPaused() const { return m_Pause.held(); }

private:
    engine::PauseToken m_Pause;
};

}  // namespace TowerDefense::UI
