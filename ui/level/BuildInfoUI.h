#pragma once
#include <string>

#include "platform/anim/animation.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::Towers {
class Tower;
}

namespace TowerDefense::UI {

class TowerUI;

// The tower panel's show and hide animation. Show does nothing by design: the panel opens
// through the selection; Hide closes the panel and plays the hide clip, whose end event
// ("HideEnd") settles the state.
class BuildInfoUI : public engine::Component {
public:
    enum class AnimationState { Hidden = 0, Showing = 1, Shown = 2, Hiding = 3 };
    engine::Ref<engine::AnimationPlayer> anim;
    std::string showClipName = "Show";
    std::string hideClipName = "Hide";

    engine::Ref<TowerUI> m_TowerUI;
    engine::Ref<engine::Canvas> m_Canvas;
    AnimationState m_State = AnimationState::Hidden;

    void Show(const Towers::Tower* tower);
    void Hide();
    void ShowEnd() { m_State = AnimationState::Shown; }
    void HideEnd() { m_State = AnimationState::Hidden; }

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnDestroy() override { m_EventSub.Reset(); }

private:
    void OnAnimationEvent(const std::string& name);
    engine::Subscription m_EventSub;
};

}  // namespace TowerDefense::UI
