#pragma once
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

// The HUD's speed control: its button steps 1× → 2× → 4× → 1×, and the keys Z, X and C pick
// a speed directly (Tab steps like the button; input/KeyBindings.h has every key). The label
// shows the speed in force.
class GameSpeedControl : public engine::Component {
public:
    engine::Ref<engine::Button> speedButton;
    engine::Ref<engine::Label> speedLabel;

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override { m_ClickSub.Reset(); }
    void StepSpeed();
    static void SetSpeed(int speed);

private:
    void Refresh();
    engine::Subscription m_ClickSub;
    int m_Shown = 0;
};

}  // namespace TowerDefense::UI
