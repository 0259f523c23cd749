#pragma once
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

class setUi;

// The pause panel. In a level it follows the build flow's state: it shows while GameUI is
// Paused (GameUI holds the pause), and its buttons and Escape pause and unpause through
// GameUI, so there is one pause however it was asked for. Without a GameUI (a test scene) it
// opens with Escape (or P) and its pause control and holds a pause token of its own. Leaving for
// the level selection and restarting each take two presses; the second press of the same button
// withdraws the first.
class PauseMenu : public engine::Component {
public:
    enum class State { Open = 0, LevelSelectPressed = 1, RestartPressed = 2, Closed = 3 };

    engine::Ref<engine::Canvas> pauseMenuCanvas;
    engine::Ref<engine::Label> titleText, descriptionText;
    engine::Ref<engine::Button> levelSelectConfirmButton, restartConfirmButton;
    engine::Ref<engine::Button> levelSelectButton, restartButton;
    engine::Ref<engine::Button> resumeButton, settingsButton, pauseButton;
    engine::Ref<engine::Image> topPanel;
    engine::Color topPanelDisabledColor{1, 1, 1, 1};
    // The band's colour while both buttons are usable, given back after a press is withdrawn
    // and on closing.
    engine::Color topPanelColor{1, 1, 1, 1};
    engine::Ref<setUi> settings;
    // Where "选择关卡" leads once confirmed; the button hides when no such scene exists.
    std::string levelSelectScene = "LevelSelect";

    State m_State = State::Closed;
    bool m_MenuChangedThisFrame = false;

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnLateTick() override;
    void OnDestroy() override;

    void Pause();
    void Unpause();
    void LevelSelectPressed();
    void RestartPressed();
    void OpenPauseMenu();
    void ClosePauseMenu();
    void SetPauseMenuCanvas(bool enable);
    bool isOpen() const { return m_State != State::Closed; }

    // The confirm buttons.
    void ConfirmLevelSelect();
    void ConfirmRestart();
    void OpenSettings();

private:
    void OnGameUIStateChanged(GameUI::State previous, GameUI::State current);
    engine::PauseToken m_Pause;  // only without a GameUI
    engine::Subscription m_Subs[8];
    engine::Subscription m_GameUIStateSub;
    // Escape closes at the end of the frame, after every tick has read this frame's keys, so
    // the same press cannot also pause the game again.
    bool m_CloseRequested = false;
};

}  // namespace TowerDefense::UI
