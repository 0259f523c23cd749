#pragma once
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

// The settings panel: music, sound, high frame rate and damage numbers, each a toggle with
// "开启"/"关闭" beside it. The profile stores and applies each switch at once (the music stops,
// the frame rate changes, damage numbers stop appearing). Open, it holds a pause token.
class setUi : public engine::Component {
public:
    engine::Ref<engine::Toggle> m_isMusicActivateToggle, m_isSoundActivateToggle,
        m_isHFpsActivateToggle, m_isActTextActivateToggle;
    engine::Ref<engine::Label> musicLabel, soundLabel, hfpsLabel, actTextLabel;
    engine::Ref<engine::Button> closeButton;

    static const char* StateText(bool on) { return on ? "开启" : "关闭"; }

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override { m_Pause.Reset(); }
    void OnTick() override;
    void OnDestroy() override;

    void Open() { entity().SetActive(true); }
    void Close();
    bool isOpen() const { return entity().activeInHierarchy(); }
    // Closed in this game frame (the Escape that closed it is spent).
    bool closedThisFrame() const { return m_ClosedFrame == engine::Time::frameCount(); }

    void ControlMusicSwitch(bool on);
    void ControlSoundSwitch(bool on);
    void ControlHFpsSwitch(bool on);
    void ControlisActTextSwitch(bool on);

private:
    engine::PauseToken m_Pause;
    engine::Subscription m_Subs[5];
    bool m_OpenedThisFrame = false;
    int m_ClosedFrame = -1;
};

}  // namespace TowerDefense::UI
