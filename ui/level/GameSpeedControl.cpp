/*
 * Sets the engine's game speed from a button, which steps through the listed speeds, or from keys,
 * and keeps a label in step with it. The speed itself lives in the engine and is read back each
 * tick, so a change made elsewhere shows too.
 */
#include "ui/level/GameSpeedControl.h"

#include "input/KeyBindings.h"
#include "platform/input/input.h"

namespace TowerDefense::UI {

void GameSpeedControl::OnBeforeFirstTick() {
    if (engine::Button* b = speedButton.get())
        m_ClickSub = b->onClick.Subscribe(this, &GameSpeedControl::StepSpeed);
    Refresh();
}

void GameSpeedControl::SetSpeed(int speed) {
    engine::Engine::instance().SetGameSpeed(speed);
}

void GameSpeedControl::StepSpeed() {
    const int now = engine::Engine::instance().gameSpeed();
    // The first speed is the fallback, so the last one wraps round: at 4 no entry matches and next
    // stays 1.
    int next = engine::kGameSpeeds[0];
    for (size_t i = 0; i + 1 < std::size(engine::kGameSpeeds); ++i)
        if (engine::kGameSpeeds[i] == now) next = engine::kGameSpeeds[i + 1];
    SetSpeed(next);
    Refresh();
}

void GameSpeedControl::OnTick() {
    using engine::Input::GetKeyDown;
    namespace Keys = Core::Input::Keys;
    if (GetKeyDown(Keys::kSpeed1)) SetSpeed(1);
    if (GetKeyDown(Keys::kSpeed2)) SetSpeed(2);
    if (GetKeyDown(Keys::kSpeed4)) SetSpeed(4);
    if (GetKeyDown(Keys::kSpeedStep)) StepSpeed();
    Refresh();
}

void GameSpeedControl::Refresh() {
    const int speed = engine::Engine::instance().gameSpeed();
    // m_Shown starts at 0, which no listed speed equals, so the first call writes the label.
    if (speed == m_Shown) return;
    m_Shown = speed;
    if (engine::Label* l = speedLabel.get()) l->text = std::to_string(speed) + "×";
}

}  // namespace TowerDefense::UI
