/*
 * Implements rewarded video sources that run inside the process, with no ad network behind them.
 * Each provider answers Load by queuing a callback on its own clock, and that clock moves only in
 * Update, so nothing is delivered unless the provider is driven every frame. The loaded callback
 * hands over a shared video, whose Show then reports its progress to the listener. The simulated
 * source draws a real countdown, the instant and failing ones shortcut to a result, and the
 * scripted one plays back outcomes set beforehand.
 */
#include "platform/ads/rewarded_video.h"

#include <algorithm>

#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

// A callback list run on unscaled time.
class Schedule {
public:
    // Due times are absolute on this schedule's clock: a delay of 0.5 at clock 2.0 is due at 2.5.
    // With delay 0 the call waits for the next Advance, or runs in the current one if queued from
    // a running call.
    void At(float delay, std::function<void()> call) {
        m_Items.push_back({m_Clock + delay, std::move(call)});
    }
    void Advance(float dt) {
        m_Clock += dt;
        // Calls may schedule more; run what is due now, in order.
        for (size_t i = 0; i < m_Items.size();) {
            if (m_Items[i].due <= m_Clock) {
                // The call is moved out and its item erased first, because the call may add items
                // and reallocate the vector. The scan then restarts at 0, so due items run in the
                // order they were added, not by due time.
                auto call = std::move(m_Items[i].call);
                m_Items.erase(m_Items.begin() + static_cast<long>(i));
                call();
                i = 0;
            } else {
                ++i;
            }
        }
    }

private:
    struct Item {
        float due;
        std::function<void()> call;
    };
    float m_Clock = 0;
    std::vector<Item> m_Items;
};

// The simulated video: a full-screen countdown with a skip control, drawn by the interface
// toolkit on its own canvas above everything else.
class SimulatedVideo final : public RewardedVideo, public std::enable_shared_from_this<SimulatedVideo> {
public:
    SimulatedVideo(std::string rewardName, int amount, float seconds)
        : m_RewardName(std::move(rewardName)), m_Amount(amount), m_Seconds(seconds) {}
    ~SimulatedVideo() override { DropOverlay(); }

    // Ignored after Release and while already playing. m_Playing is set before the shown callback,
    // so a Show made from inside that callback does nothing.
    void Show(RewardVideoListener listener) override {
        if (m_Released || m_Playing) return;
        m_Listener = std::move(listener);
        m_Playing = true;
        m_Left = m_Seconds;
        BuildOverlay();
        if (m_Listener.shown) m_Listener.shown();
    }
    void Release() override {
        m_Released = true;
        DropOverlay();
    }
    void Update(float dt) {
        if (!m_Playing) return;
        m_Left -= dt;
        // Adding 0.999 before the cast rounds up: 4.2 seconds left shows 5 and exactly 4.0 shows
        // 4, while max keeps an overshoot at 0. The label is null when no overlay was built.
        if (auto* label = m_Countdown.get())
            label->text = "奖励视频 " + std::to_string(static_cast<int>(std::max(0.0f, m_Left) + 0.999f)) +
                          " 秒";
        if (m_Left > 0) return;
        // The state is closed before any callback runs, so a callback may call Show again. That
        // would overwrite m_Listener, hence the local copy, which keeps the running functions
        // alive.
        m_Playing = false;
        DropOverlay();
        auto listener = m_Listener;
        if (listener.completed) listener.completed();
        if (listener.rewardVerified) listener.rewardVerified(true, m_Amount, m_RewardName);
        if (listener.closed) listener.closed();
    }
    // Reports closed without completed or rewardVerified, so no reward follows. A click that
    // arrives after the countdown has ended finds m_Playing false and is dropped.
    void Skip() {
        if (!m_Playing) return;
        m_Playing = false;
        DropOverlay();
        auto listener = m_Listener;
        if (listener.closed) listener.closed();
    }
    bool playing() const { return m_Playing; }

private:
    // Without an engine there is no overlay and no skip button, but the countdown in Update still
    // runs and reports.
    void BuildOverlay() {
        if (!Engine::exists()) return;
        Entity* root = UiBuild::Canvas("RewardedVideoOverlay", 5000);
        root->DontDestroyOnLoad();
        m_Overlay = Ref<Entity>(root);
        Entity* shade = UiBuild::Rect(*root, "Shade", {0.5f, 0.5f}, {0, 0}, {0, 0});
        shade->GetComponent<UiRect>()->Stretch();
        shade->AddComponent<Image>()->color = Color{0.02f, 0.02f, 0.05f, 0.96f};
        UiBuild::AddLabel(*shade, "Title", {0.5f, 0.5f}, {0, 160}, {900, 120}, "广告播放中", 64);
        m_Countdown = Ref<Label>(UiBuild::AddLabel(*shade, "Countdown", {0.5f, 0.5f}, {0, 0},
                                                   {900, 120}, "", 56));
        UiBuild::AddLabel(*shade, "Hint", {0.5f, 0.5f}, {0, -120}, {900, 100},
                          "看完即可获得奖励，跳过则没有奖励", 36,
                          Color{0.8f, 0.8f, 0.8f, 1});
        Image* skip = UiBuild::AddImage(*shade, "Skip", {1, 1}, {-150, -110}, {220, 100},
                                        Color{1, 1, 1, 1}, "button");
        UiBuild::AddLabel(skip->entity(), "Label", {0.5f, 0.5f}, {0, 0}, {220, 100}, "跳过", 44);
        auto* button = skip->entity().AddComponent<Button>();
        // A strong capture would let the button keep the video alive, while the overlay holding
        // that button is dropped by the video's own destructor. Locking also keeps the video alive
        // through Skip, even if the closed callback releases its last other owner.
        std::weak_ptr<SimulatedVideo> self = weak_from_this();
        m_SkipSub = button->onClick.Subscribe([self] {
            if (auto video = self.lock()) video->Skip();
        });
    }
    // Can be called repeatedly, since m_Overlay is cleared each time. The engine is checked
    // because a video may outlive it.
    void DropOverlay() {
        m_SkipSub.Reset();
        if (Entity* e = m_Overlay.get(); e && Engine::exists()) Destroy(e);
        m_Overlay = nullptr;
    }

    std::string m_RewardName;
    int m_Amount;
    float m_Seconds, m_Left = 0;
    bool m_Playing = false, m_Released = false;
    RewardVideoListener m_Listener;
    Ref<Entity> m_Overlay;
    Ref<Label> m_Countdown;
    Subscription m_SkipSub;
};

// Does not own its videos beyond loading: the queued callback holds the video until it is
// delivered, and afterwards only the receiver's shared pointer keeps it alive. The weak list
// serves to advance the countdowns, and expired entries are removed in Update.
class SimulatedProvider final : public RewardedVideoProvider {
public:
    SimulatedProvider(float loadSeconds, float videoSeconds)
        : m_LoadSeconds(loadSeconds), m_VideoSeconds(videoSeconds) {}
    void Load(const RewardVideoSlot& slot, RewardVideoLoadListener listener) override {
        auto video = std::make_shared<SimulatedVideo>(slot.rewardName, slot.rewardAmount,
                                                      m_VideoSeconds);
        m_Videos.push_back(video);
        m_Schedule.At(m_LoadSeconds, [listener, video] {
            if (listener.loaded) listener.loaded(video);
            if (listener.cached) listener.cached();
        });
    }
    void Update(float dt) override {
        // Runs before the countdowns, so a video shown from its loaded callback already loses this
        // dt: with 5.0 seconds and a dt of 0.1 it stands at 4.9 after this Update.
        m_Schedule.Advance(dt);
        // A video that closes has the next one loaded at once, from inside its update: walk
        // a copy, so the list may grow meanwhile.
        m_Videos.erase(std::remove_if(m_Videos.begin(), m_Videos.end(),
                                      [](const auto& v) { return v.expired(); }),
                       m_Videos.end());
        const std::vector<std::weak_ptr<SimulatedVideo>> videos = m_Videos;
        for (const auto& weak : videos)
            if (auto video = weak.lock()) video->Update(dt);
    }

private:
    float m_LoadSeconds, m_VideoSeconds;
    Schedule m_Schedule;
    std::vector<std::weak_ptr<SimulatedVideo>> m_Videos;
};

// A video that completes as soon as it is shown (on the next update).
class InstantVideo final : public RewardedVideo {
public:
    explicit InstantVideo(Schedule& schedule, std::string name, int amount)
        : m_Schedule(schedule), m_Name(std::move(name)), m_Amount(amount) {}
    void Show(RewardVideoListener l) override {
        if (m_Shown || m_Released) return;
        m_Shown = true;
        // The queued call captures copies and not this, so the video may be destroyed before its
        // callbacks run. The schedule itself is a reference into the provider, which must
        // therefore still exist when Show is called.
        const std::string name = m_Name;
        const int amount = m_Amount;
        m_Schedule.At(0, [l, name, amount] {
            if (l.shown) l.shown();
            if (l.completed) l.completed();
            if (l.rewardVerified) l.rewardVerified(true, amount, name);
            if (l.closed) l.closed();
        });
    }
    void Release() override { m_Released = true; }

private:
    Schedule& m_Schedule;
    std::string m_Name;
    int m_Amount;
    bool m_Shown = false, m_Released = false;
};

class InstantProvider final : public RewardedVideoProvider {
public:
    void Load(const RewardVideoSlot& slot, RewardVideoLoadListener listener) override {
        auto video = std::make_shared<InstantVideo>(m_Schedule, slot.rewardName, slot.rewardAmount);
        m_Schedule.At(0, [listener, video] {
            if (listener.loaded) listener.loaded(video);
        });
    }
    void Update(float dt) override { m_Schedule.Advance(dt); }

private:
    Schedule m_Schedule;
};

class FailingProvider final : public RewardedVideoProvider {
public:
    void Load(const RewardVideoSlot&, RewardVideoLoadListener listener) override {
        m_Schedule.At(0, [listener] {
            if (listener.error) listener.error(20001, "没有广告填充");
        });
    }
    void Update(float dt) override { m_Schedule.Advance(dt); }

private:
    Schedule m_Schedule;
};

}  // namespace

std::unique_ptr<RewardedVideoProvider> MakeSimulatedVideoProvider(float loadSeconds,
                                                                  float videoSeconds) {
    return std::make_unique<SimulatedProvider>(loadSeconds, videoSeconds);
}
std::unique_ptr<RewardedVideoProvider> MakeInstantVideoProvider() {
    return std::make_unique<InstantProvider>();
}
std::unique_ptr<RewardedVideoProvider> MakeFailingVideoProvider() {
    return std::make_unique<FailingProvider>();
}

// --- scripted ---

class ScriptedVideoProvider::Video final : public RewardedVideo {
public:
    Video(ScriptedVideoProvider& owner, std::string name) : m_Owner(owner), m_Name(std::move(name)) {}
    void Show(RewardVideoListener l) override {
        if (m_Released) return;
        ++m_Owner.showsAsked;
        // Each Show on an unreleased video uses up one scripted outcome from the front. With
        // outcomes holding only Skip, the first show is skipped and the second falls back to
        // Complete.
        Outcome outcome = Outcome::Complete;
        if (!m_Owner.outcomes.empty()) {
            outcome = m_Owner.outcomes.front();
            m_Owner.outcomes.erase(m_Owner.outcomes.begin());
        }
        const std::string name = m_Name;
        // Each Later is a separate step, and Update delivers at most one. CompleteTwice therefore
        // takes four updates at delay 0: shown, completed with the reward, completed again,
        // closed. Skip takes two: shown and closed.
        m_Owner.Later([l] {
            if (l.shown) l.shown();
        });
        switch (outcome) {
            case Outcome::Complete:
            case Outcome::CompleteTwice:
                m_Owner.Later([l, name] {
                    if (l.completed) l.completed();
                    if (l.rewardVerified) l.rewardVerified(true, 1, name);
                });
                if (outcome == Outcome::CompleteTwice)
                    m_Owner.Later([l] {
                        if (l.completed) l.completed();
                    });
                break;
            case Outcome::VideoError:
                m_Owner.Later([l] {
                    if (l.videoError) l.videoError();
                });
                break;
            case Outcome::Skip:
                break;
        }
        m_Owner.Later([l] {
            if (l.closed) l.closed();
        });
    }
    void Release() override { m_Released = true; }

private:
    ScriptedVideoProvider& m_Owner;
    std::string m_Name;
    bool m_Released = false;
};

// Chains each callback after the last pending one: at clock 2.0 with delay 0.5, three calls fall
// due at 2.5, 3.0 and 3.5. This keeps m_Pending sorted for delays of 0 or more, which Update
// relies on when it tests only the front.
void ScriptedVideoProvider::Later(std::function<void()> call) {
    const float after = m_Pending.empty() ? m_Clock : std::max(m_Clock, m_Pending.back().due);
    m_Pending.push_back({after + delay, std::move(call)});
}

void ScriptedVideoProvider::Load(const RewardVideoSlot& slot, RewardVideoLoadListener listener) {
    ++loadsAsked;
    bool ok = true;
    if (!loadResults.empty()) {
        ok = loadResults.front();
        loadResults.erase(loadResults.begin());
    }
    if (!ok) {
        Later([listener] {
            if (listener.error) listener.error(40000, "scripted load error");
        });
        return;
    }
    auto video = std::make_shared<Video>(*this, slot.rewardName);
    Later([listener, video] {
        if (listener.loaded) listener.loaded(video);
    });
}

void ScriptedVideoProvider::Update(float unscaledDelta) {
    m_Clock += unscaledDelta;
    // One callback per update at most keeps each step observable in tests.
    if (!m_Pending.empty() && m_Pending.front().due <= m_Clock) {
        // Taken out of the list before it runs, because the callback may call Load or Show and so
        // append to m_Pending.
        auto call = std::move(m_Pending.front().call);
        m_Pending.erase(m_Pending.begin());
        call();
    }
}

namespace RewardedVideos {

RewardedVideoSystem& system() {
    return Engine::instance().Service<RewardedVideoSystem>();
}

// The match is exact and case-sensitive. "sim" uses the default timings of 0.5 seconds to load and
// 5 seconds to play, and callers must handle the null returned for other names.
std::unique_ptr<RewardedVideoProvider> MakeProvider(const std::string& name) {
    if (name == "sim") return MakeSimulatedVideoProvider();
    if (name == "instant") return MakeInstantVideoProvider();
    if (name == "fail") return MakeFailingVideoProvider();
    return nullptr;
}

}  // namespace RewardedVideos

}  // namespace engine
