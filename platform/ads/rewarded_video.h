#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

// What a rewarded video is asked for: the placement and the reward it carries.
struct RewardVideoSlot {
    std::string placementId;
    bool supportDeepLink = true;
    int imageWidth = 1920, imageHeight = 1080;
    std::string rewardName;
    int rewardAmount = 1;
    std::string userId;
    std::string mediaExtra;
    int orientation = 0;
};

// The listener of one shown video, called in the order a watched video reports:
// shown, completed, reward verified, closed. A skipped video reports shown and closed only.
struct RewardVideoListener {
    std::function<void()> shown;
    std::function<void()> completed;
    std::function<void()> closed;
    std::function<void()> barClicked;
    std::function<void()> videoError;
    std::function<void(bool verified, int amount, const std::string& name)> rewardVerified;
};

// A loaded video. Show it once; Release drops it (a released video shows nothing).
class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    virtual void Show(RewardVideoListener listener) = 0;
    virtual void Release() = 0;
};

struct RewardVideoLoadListener {
    std::function<void(int code, const std::string& message)> error;
    std::function<void(std::shared_ptr<RewardedVideo> video)> loaded;
    std::function<void()> cached;
};

// A source of rewarded videos. Its callbacks come later on the game thread (from the
// frame's presentation phase, in unscaled time), never inside Load or Show.
class RewardedVideoProvider {
public:
    virtual ~RewardedVideoProvider() = default;
    virtual void Load(const RewardVideoSlot& slot, RewardVideoLoadListener listener) = 0;
    // Advances pending callbacks by real (unscaled) seconds.
    virtual void Update(float unscaledDelta) = 0;
};

// The built-in provider, with no network: a video loads after loadSeconds and plays as a
// full-screen countdown of videoSeconds with a skip control ("跳过"); watched to its end it
// reports completed and reward verified, then closes.
std::unique_ptr<RewardedVideoProvider> MakeSimulatedVideoProvider(float loadSeconds = 0.5f,
                                                                  float videoSeconds = 5.0f);
// Loads at once and plays a video that completes at once (headless runs, quick checks).
std::unique_ptr<RewardedVideoProvider> MakeInstantVideoProvider();
// Every load fails (no fill), as offline devices see.
std::unique_ptr<RewardedVideoProvider> MakeFailingVideoProvider();

// A provider whose every step a test decides.
class ScriptedVideoProvider final : public RewardedVideoProvider {
public:
    enum class Outcome { Complete, Skip, VideoError, CompleteTwice };
    // What the next loads do: true loads, false fails with an error. Empty: loads.
    std::vector<bool> loadResults;
    // What the next shows do. Empty: Complete.
    std::vector<Outcome> outcomes;
    int loadsAsked = 0;
    int showsAsked = 0;
    // Delay of every callback, in unscaled seconds (0: on the next Update).
    float delay = 0;

    void Load(const RewardVideoSlot& slot, RewardVideoLoadListener listener) override;
    void Update(float unscaledDelta) override;
    // Pending callbacks not yet delivered.
    size_t pending() const { return m_Pending.size(); }

private:
    class Video;
    struct Pending {
        float due;
        std::function<void()> call;
    };
    void Later(std::function<void()> call);
    float m_Clock = 0;
    std::vector<Pending> m_Pending;
};

// Holds the provider in use and drives it from the frame (unscaled time, so a paused game
// still plays its video).
class RewardedVideoSystem final : public System {
public:
    void SetProvider(std::unique_ptr<RewardedVideoProvider> provider) {
        m_Provider = std::move(provider);
    }
    RewardedVideoProvider* provider() const { return m_Provider.get(); }
    void PresentationUpdate(float deltaTime, float unscaledDeltaTime) override {
        if (m_Provider) m_Provider->Update(unscaledDeltaTime);
    }

private:
    std::unique_ptr<RewardedVideoProvider> m_Provider;
};

namespace RewardedVideos {
// The engine's video system (made on first use, with no provider).
RewardedVideoSystem& system();
// "sim", "instant" or "fail"; null for another name.
std::unique_ptr<RewardedVideoProvider> MakeProvider(const std::string& name);
}  // namespace RewardedVideos

}  // namespace engine
