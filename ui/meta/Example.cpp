/*
 * Loads a rewarded video, shows it on request and pays the reward tied to it. GatedReward opens a
 * journal entry, stores the pending action in m_RewardAction and calls ShowRewardAd; the
 * provider's callbacks then arrive in OnShown, OnCompleted and OnClosed. Whichever of the last two
 * comes first takes the action, and closing also releases the video and requests the next one. A
 * failed load arms a wait that OnTick counts down before it asks again. The guide component at the
 * end only fills the profile's table of tutorial steps.
 */
#include "ui/meta/Example.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/VideoRewardJournal.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

using TowerDefense::Game::VideoRewardJournal;

void Example::OnCreate() {
    instance = engine::Ref<Example>(this);
    entity().DontDestroyOnLoad();
}

// Callbacks given to the provider hold a weak pointer to this flag and test its value, so from
// here on they do nothing. The instance is cleared only if it is still this component; a newer one
// that has taken the place keeps it.
void Example::OnDestroy() {
    *m_Alive = false;
    if (instance.get() == this) instance = nullptr;
}

void Example::OnBeforeFirstTick() {
    LoadRewardAd();
}

// Retries run on unscaled time: a paused game (or one with no frames of game time) must
// still get its video, and a failing provider is asked less and less often.
void Example::OnTick() {
    if (m_NoticeLeft > 0) {
        m_NoticeLeft -= engine::Time::unscaledDeltaTime();
        if (m_NoticeLeft <= 0) HideNotice();
    }
    if (m_RetryIn < 0) return;
    m_RetryIn -= engine::Time::unscaledDeltaTime();
    if (m_RetryIn <= 0) {
        // Back to "none pending" before the load, not after it: a load that fails at once arms a
        // new wait inside this call, and a later reset would wipe it out.
        m_RetryIn = -1;
        LoadRewardAd();
    }
}

void Example::Status(const std::string& text, bool error) {
    if (error)
        engine::Log::Error("[AD] " + text);
    else
        engine::Log::Info("[AD] " + text);
    if (auto* label = information.get()) label->text = text;
}

engine::Entity* Example::NoticeEntity() const {
    if (engine::Entity* box = noticeBox.get()) return box;
    engine::Label* l = notice.get();
    return l ? &l->entity() : nullptr;
}

void Example::Notice(const std::string& text) {
    engine::Label* l = notice.get();
    if (!l) return;
    l->text = text;
    // NoticeEntity cannot be null here: the label exists, and its own entity is the fallback when
    // there is no box.
    NoticeEntity()->SetActive(true);
    m_NoticeLeft = noticeSeconds;
}

void Example::HideNotice() {
    m_NoticeLeft = 0;
    if (engine::Entity* e = NoticeEntity()) e->SetActive(false);
}

// Keeps at most one video and one request. A call during a load returns quietly; a call with a
// video in hand only reports. Without a provider no retry is armed here.
void Example::LoadRewardAd() {
    if (rewardAd) {
        Status("广告已经加载", true);
        return;
    }
    if (m_Loading) return;
    engine::RewardedVideoProvider* provider = engine::RewardedVideos::system().provider();
    if (!provider) {
        Status("没有广告来源", true);
        return;
    }
    engine::RewardVideoSlot slot;
    slot.placementId = placementId;
    slot.supportDeepLink = true;
    slot.imageWidth = 1920;
    slot.imageHeight = 1080;
    slot.rewardName = "宝箱";
    slot.rewardAmount = 1;
    slot.userId = "user123";
    slot.mediaExtra = "media_extra";
    slot.orientation = 0;
    // Raised before Load, because a listener may answer inside the call and lower it again; raised
    // afterwards it would stay up and block later loads.
    m_Loading = true;
    std::weak_ptr<bool> alive = m_Alive;
    engine::RewardVideoLoadListener listener;
    listener.error = [this, alive](int code, const std::string& message) {
        if (auto a = alive.lock(); a && *a) OnLoadError(code, message);
    };
    listener.loaded = [this, alive](std::shared_ptr<engine::RewardedVideo> video) {
        if (auto a = alive.lock(); a && *a) OnLoaded(std::move(video));
    };
    listener.cached = [] { engine::Log::Info("[AD] OnRewardVideoCached"); };
    provider->Load(slot, std::move(listener));
}

void Example::OnLoadError(int code, const std::string& message) {
    m_Loading = false;
    Status("OnRewardError: " + message, true);
    DisposeAds();
    ++m_Failures;
    // With the default settings successive failures wait 2, 4, 8, 16, 32, 60 and then 60 seconds
    // again. OnLoaded puts m_NextDelay back to 0, so the next failure starts at retryFirst.
    m_NextDelay = m_NextDelay <= 0 ? retryFirst : std::min(m_NextDelay * retryFactor, retryCap);
    m_RetryIn = m_NextDelay;
    (void)code;
}

void Example::OnLoaded(std::shared_ptr<engine::RewardedVideo> video) {
    m_Loading = false;
    m_Failures = 0;
    m_NextDelay = 0;
    Status("OnRewardVideoAdLoad");
    rewardAd = std::move(video);
}

void Example::ShowRewardAd() {
    if (!rewardAd || m_Showing) {
        Status("请先加载广告", true);
        return;
    }
    // Stays up until OnClosed, so a second tap cannot show the same video again.
    m_Showing = true;
    std::weak_ptr<bool> alive = m_Alive;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    engine::RewardVideoListener listener;
    listener.shown = [this, live] {
        if (live()) OnShown();
    };
    listener.completed = [this, live] {
        if (live()) OnCompleted();
    };
    listener.closed = [this, live] {
        if (live()) OnClosed();
    };
    listener.barClicked = [] { engine::Log::Info("[AD] rewardVideoAd bar click"); };
    listener.videoError = [this, live] {
        if (live()) Status("rewardVideoAd error", true);
    };
    listener.rewardVerified = [](bool verified, int amount, const std::string& name) {
        engine::Log::Info(std::string("[AD] verify:") + (verified ? "True" : "False") +
                          " amount:" + std::to_string(amount) + " name:" + name);
    };
    rewardAd->Show(std::move(listener));
}

void Example::OnShown() {
    // The pause lasts as long as this token is held; OnClosed gives it back.
    m_Pause = engine::Engine::instance().HoldPause();
    Status("rewardVideoAd show");
}

// The reward action is taken before it runs: a second "completed" finds none.
void Example::OnCompleted() {
    Status("rewardVideoAd complete");
    auto action = std::move(m_RewardAction);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. This also
    // happens before the call, so the action may store a new one.
    m_RewardAction = nullptr;
    if (action) action(true);
}

// After a completed video the action is already taken, and closing only tidies up. Closed early,
// the action is still there and receives false, which discards the journal entry.
void Example::OnClosed() {
    m_Pause.Reset();
    m_Showing = false;
    Status("rewardVideoAd close");
    auto action = std::move(m_RewardAction);
    m_RewardAction = nullptr;
    if (action) action(false);
    // The old video must go first: LoadRewardAd refuses to load while rewardAd is set.
    DisposeAds();
    LoadRewardAd();
}

void Example::DisposeAds() {
    if (rewardAd) rewardAd->Release();
    rewardAd.reset();
}

// False means that nothing was granted and no video was started: there is no profile, no video is
// loaded, or one is already showing. These are the conditions ShowRewardAd tests, so an action
// stored below is not left behind by a refusal there.
bool Example::GatedReward(const std::string& grant, std::function<void()> after) {
    GameManager* profile = GameManager::instance.get();
    if (!profile) return false;
    Example* ads = instance.get();
    if (!ads || !ads->m_isGuangGao) {
        VideoRewardJournal::Apply(*profile, grant);
        if (after) after();
        return true;
    }
    if (!ads->rewardAd || ads->m_Showing) {
        ads->Status("请先加载广告", true);
        // The player is told only when no video is loaded; while one is showing, the status line
        // is enough.
        if (!ads->rewardAd) ads->Notice(kNoVideoYet);
        return false;
    }
    // The entry is opened before the video starts, so that Complete or Discard has one to settle
    // when the video ends.
    VideoRewardJournal::Open(grant);
    ads->m_RewardAction = [after](bool watched) {
        if (!watched) {
            VideoRewardJournal::Discard();
            return;
        }
        // The profile is looked up again because it may have gone while the video ran. The
        // follow-up runs only if the journal reports that it granted something.
        if (GameManager* gm = GameManager::instance.get()) {
            if (VideoRewardJournal::Complete(*gm) && after) after();
        }
    };
    ads->ShowRewardAd();
    return true;
}

void guide::OnCreate() {
    GameManager* profile = GameManager::instance.get();
    if (!profile) {
        engine::Log::Warning("[GAME] The guide found no profile; its steps stay unregistered");
        return;
    }
    engine::PreferencesStore& prefs = engine::Prefs();
    for (int k = 0; k < static_cast<int>(m_guideObjList.size()); ++k) {
        guideData step;
        step.index = k;
        step.obj = m_guideObjList[k];
        // Each step has its own key: step 3 reads "m_guideList3", and only a stored 1 sets isA.
        step.isA = prefs.GetInt("m_guideList" + std::to_string(k), 0) == 1;
        profile->m_guideDictionary[k] = step;
    }
}

}  // namespace TowerDefense::UI
