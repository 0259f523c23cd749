#pragma once
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

class setUi;

// The pause panel: opened with Escape (or P) and the HUD's pause control, it holds a pause
// token while open. Leaving for the level selection and restarting each take two presses; the
// second press of the same button withdraws the first.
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
    engine::Ref<setUi> settings;
    // Where "选择关卡" leads once confirmed; the button hides when no such scene exists.
    std::string levelSelectScene = "LevelSelect";

    State m_State = State::Closed;
    bool m_MenuChangedThisFrame = false;

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override;

    void Pause();
    void Unpause();
    void LevelSelectPressed();
    void RestartPressed();
    void OpenPauseMenu();
    void ClosePauseMenu();
    void SetPauseMenuCanvas(bool enable);
    bool isOpen() const { return m_Pause.held(); }

    // The confirm buttons.
    void ConfirmLevelSelect();
    void ConfirmRestart();
    void OpenSettings();

private:
    engine::PauseToken m_Pause;
    engine::Subscription m_Subs[8];
};

}  // namespace TowerDefense::UI
