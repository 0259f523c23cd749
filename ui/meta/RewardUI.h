#pragma once
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

// The reward popup: the lines of the profile's last grant (RewardDataList), one extra draw
// for watching a video, and the close button that lets the level go on.
class RewardUI : public engine::Component {
public:
    // The popup the profile opens (content registers it; it may stay inactive until then).
    static inline engine::Ref<RewardUI> instance;
    static bool instanceExists() { return instance.get() != nullptr; }
    static void Register(RewardUI* popup) { instance = engine::Ref<RewardUI>(popup); }
    // With nobody to tap (headless play), a level's reward list closes by itself a moment
    // after it opened, so the level goes on as if the player had closed it.
    static inline bool closeByItself = false;
    static constexpr float kSelfCloseSeconds = 1.0f;

    // Authored.
    std::vector<engine::Ref<engine::Label>> m_Lines;
    engine::Ref<engine::Label> m_Title;
    engine::Ref<engine::Entity> m_SubBtn;  // the watch-a-video-for-more button
    bool m_isbox = false;

    void OpenUi(bool isbox);
    // Fills the lines from the profile's grant.
    void InitUi();
    // Watch a video for one more draw from the same table (once per popup).
    void OnBtnSub();
    void WatchTVWarn();
    // The close button.
    void OnBtn();
    void Close();
    bool isOpen() const;

    // The player's text of one reward line.
    static std::string LineText(const std::string& name, int num, int type);

private:
    bool m_Open = false;
};

}  // namespace TowerDefense::UI
