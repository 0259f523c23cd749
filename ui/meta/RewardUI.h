#pragma once
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

class allRewardUi;
class singleRewardUi;

// The reward popup: the rewards of the profile's last grant (RewardDataList) revealed one at a
// time, then listed with one extra roll for watching a video and the button that lets the level
// go on.
class RewardUI : public engine::Component {
public:
    // The popup the profile opens (content registers it; it may stay inactive until then).
    static inline engine::Ref<RewardUI> instance;
    static bool instanceExists() { return instance.get() != nullptr; }
    static void Register(RewardUI* popup) { instance = engine::Ref<RewardUI>(popup); }
    // With nobody to tap (headless play), a level's reward dialogs close by themselves a
    // moment after they opened, so the level goes on as if the player had closed them.
    static inline bool closeByItself = false;
    static constexpr float kSelfCloseSeconds = 1.0f;

    // Authored.
    engine::Ref<allRewardUi> allReward;
    engine::Ref<singleRewardUi> m_singleReward;
    engine::Ref<engine::Label> m_Title;
    engine::Ref<engine::UiRect> m_Panel;  // pops in when the popup opens
    bool m_isbox = false;

    void OpenUi(bool isbox);
    // Switches to the full list and fills it from the profile's grant.
    void InitUi();
    // The close button of the list (also the self-close).
    void OnBtn();
    void Close();
    bool isOpen() const;
    bool showsList() const;

private:
    bool m_Open = false;
};

}  // namespace TowerDefense::UI
