#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/rewarded_video.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::UI {

// The rewarded-video step: loads a video, shows it when a button asks, and grants the
// button's reward only when the video was watched to its end, exactly once (through the
// profile's video reward journal).
class Example : public engine::Component {
public:
    static inline engine::Ref<Example> instance;

    bool m_isGuangGao = true;  // adverts on; off grants every gated reward at once
    // The reward of the video being shown, called once with true (watched to its end) or
    // false (closed without); a second report calls nothing.
    std::function<void(bool)> m_RewardAction;
    std::shared_ptr<engine::RewardedVideo> rewardAd;
    engine::Ref<engine::Label> information;  // status line, may be absent
    // What the player reads when a video button is tapped before a video has loaded: without
    // it the tap seems to do nothing. Its entity is shown for noticeSeconds of real time.
    engine::Ref<engine::Label> notice;
    engine::Ref<engine::Entity> noticeBox;  // shown with it; the label's own entity when empty
    float noticeSeconds = 2.5f;
    // What a video button says while no video has loaded (the shop says it in its own place).
    static constexpr const char* kNoVideoYet = "视频还没有准备好，请稍后再试";
    std::string placementId = "mergetd-rewarded";
    // Retry after a failed load: first wait, growth and cap, in unscaled seconds.
    float retryFirst = 2.0f, retryFactor = 2.0f, retryCap = 60.0f;

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override;

    void ShowRewardAd();
    void LoadRewardAd();
    void DisposeAds();

    // The advert-gated reward: with adverts on and a video loaded, journals the grant,
    // shows the video and grants on completion; with adverts off (or no video component)
    // grants at once. `after` runs after the grant (refreshing a screen). Answers whether
    // the reward was granted or a video is now showing.
    static bool GatedReward(const std::string& grant, std::function<void()> after = nullptr);

    float nextRetrySeconds() const { return m_RetryIn; }
    bool loading() const { return m_Loading; }
    int loadFailures() const { return m_Failures; }
    bool showing() const { return m_Showing; }
    bool noticeShown() const { return m_NoticeLeft > 0; }
    // For a screen that tells the player in its own place.
    void HideNotice();

private:
    void Status(const std::string& text, bool error = false);
    void Notice(const std::string& text);
    engine::Entity* NoticeEntity() const;
    void OnLoadError(int code, const std::string& message);
    void OnLoaded(std::shared_ptr<engine::RewardedVideo> video);
    void OnShown();
    void OnCompleted();
    void OnClosed();
    bool m_Loading = false;
    bool m_Showing = false;
    int m_Failures = 0;
    float m_RetryIn = -1;  // unscaled seconds until the next load, -1 none
    float m_NoticeLeft = 0;  // unscaled seconds the notice still shows
    float m_NextDelay = 0;
    engine::PauseToken m_Pause;
    // Answers for callbacks of a video that outlive this component.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The tutorial's step entities, registered with the profile when the guide is created (so
// that the level's start-up step, which runs at creation too, finds them).
class guide : public engine::Component {
public:
    std::vector<engine::Ref<engine::Entity>> m_guideObjList;
    void OnCreate() override;
};

}  // namespace TowerDefense::UI
