// The rewarded-video step: gated rewards, the providers' paths, the load retry, and the
// exactly-once journal, including a process killed with SIGKILL at every step of a grant.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/ads/rewarded_video.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/VideoRewardJournal.h"
#include "tests/support/fixture.h"
#include "platform/ui/widgets.h"
#include "ui/meta/Example.h"

using engine::ScriptedVideoProvider;
using TowerDefense::Game::VideoRewardJournal;
using TowerDefense::UI::Example;

namespace {

// The fixture keeps borrowed pointers to the parts of a gated reward: the provider that plays the
// video, the profile that receives the grant, and the Example that joins them. The video system
// owns the provider and the entities own the components, so none of the pointers may be used after
// TearDown.
class RewardedVideoTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto scripted = std::make_unique<ScriptedVideoProvider>();
        // The raw pointer is taken before the move, which leaves the unique_ptr empty. The
        // provider is also installed before Example is created, so that the first video already
        // comes from the script.
        provider = scripted.get();
        engine::RewardedVideos::system().SetProvider(std::move(scripted));
        profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        ads = engine->CreateEntity("Example")->AddComponent<Example>();
        RunFrames(3);  // created, loading, loaded
    }
    void TearDown() override {
        // The hook is static, so one left set would still be called in the next test of the same
        // process.
        VideoRewardJournal::stepHook = nullptr;
        EngineTest::TearDown();
    }
    ScriptedVideoProvider* provider = nullptr;
    GameManager* profile = nullptr;
    Example* ads = nullptr;
};

// Three rewards use up the three outcomes in order, each on its own profile field, so a grant
// under the wrong outcome can be told apart. Only the watched video changes its field, to 3600;
// the skipped and the failed one leave 0.
TEST_F(RewardedVideoTest, AWatchedVideoGrantsOnceAndASkippedOneNothing) {
    ASSERT_TRUE(ads->rewardAd);
    // Completed twice: the reward action is one-shot.
    provider->outcomes = {ScriptedVideoProvider::Outcome::CompleteTwice,
                          ScriptedVideoProvider::Outcome::Skip,
                          ScriptedVideoProvider::Outcome::VideoError};
    ASSERT_TRUE(Example::GatedReward("ActivationProfit"));
    // The entry opens inside the GatedReward call, one frame before the video shows, so a process
    // that dies during the video leaves a record behind.
    EXPECT_TRUE(VideoRewardJournal::OpenEntry().has_value());
    RunFrames(1);  // shown
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    RunFrames(10);
    EXPECT_EQ(profile->ProfitTime, 3600);
    EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);  // closed: the game runs again

    RunFrames(3);  // the next video loads
    ASSERT_TRUE(ads->rewardAd);
    ASSERT_TRUE(Example::GatedReward("ActivationActTime"));
    RunFrames(10);
    EXPECT_EQ(profile->ActTime, 0);  // skipped
    // A skip has to close the entry as well, or the next start would find it still open.
    EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value());

    RunFrames(3);
    ASSERT_TRUE(Example::GatedReward("ActivationAutoTime"));
    RunFrames(10);
    EXPECT_EQ(profile->AutoTime, 0);  // the video failed
    EXPECT_EQ(profile->ProfitTime, 3600);
}

TEST_F(RewardedVideoTest, ShowingWithoutAVideoGrantsNothingAndDoesNotPause) {
    // The player is told, for a moment: the tap must not seem to do nothing.
    engine::Entity* box = engine->CreateEntity("Notice");
    ads->notice = box->AddComponent<engine::Label>();
    // Label and box are the same entity here, and it starts inactive, so finding it active later
    // proves that the refused tap switched it on.
    ads->noticeBox = box;
    box->SetActive(false);
    ads->DisposeAds();
    EXPECT_FALSE(Example::GatedReward("ActivationProfit"));
    EXPECT_TRUE(log->Contains("请先加载广告"));
    EXPECT_TRUE(box->activeSelf());
    EXPECT_EQ(ads->notice->text, "视频还没有准备好，请稍后再试");
    EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value());
    RunFrames(5);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(profile->ProfitTime, 0);
    // Five frames have already run since the tap, so another full noticeSeconds ends shortly after
    // the notice is due to go.
    RunSeconds(ads->noticeSeconds);
    EXPECT_FALSE(box->activeSelf());
    EXPECT_FALSE(ads->noticeShown());
}

// No frame runs between the calls and the check: with adverts off the grant is made inside
// GatedReward itself. Two calls add 3600 each, which gives 7200.
TEST_F(RewardedVideoTest, AdvertsOffGrantAtOnce) {
    ads->m_isGuangGao = false;
    EXPECT_TRUE(Example::GatedReward("ActivationActTime"));
    EXPECT_TRUE(Example::GatedReward("ActivationActTime"));
    EXPECT_EQ(profile->ActTime, 7200);
}

TEST_F(RewardedVideoTest, LoadErrorsRetryLaterWithBackOffUpToACap) {
    ads->DisposeAds();
    // Twelve failures are more than the eight the loop below waits for, so no load succeeds by
    // running off the end of the script.
    provider->loadResults = std::vector<bool>(12, false);
    // SetUp has already caused loads, so requests are counted from this baseline.
    const int asked = provider->loadsAsked;
    ads->LoadRewardAd();
    RunFrames(2);
    EXPECT_EQ(ads->loadFailures(), 1);
    EXPECT_EQ(provider->loadsAsked, asked + 1);  // no reload at once
    // The wait may be up to 0.1 second shorter than retryFirst, which leaves room for the two
    // frames just run, but not longer.
    EXPECT_GT(ads->nextRetrySeconds(), ads->retryFirst - 0.1f);
    EXPECT_LE(ads->nextRetrySeconds(), ads->retryFirst);
    // Paused game: the retry still runs on unscaled time.
    auto pause = engine->HoldPause();
    RunSeconds(0);  // nothing
    // The frame limit only keeps a retry that never comes from hanging the test; the loop normally
    // ends at the eighth failure.
    for (int i = 0; i < 60 * 600 && ads->loadFailures() < 8; ++i) RunFrames(1);
    EXPECT_GE(ads->loadFailures(), 8);
    // Eight failures need eight requests, and a ninth may already be under way. More would mean
    // that loads are asked for without waiting.
    EXPECT_LE(provider->loadsAsked - asked, 9);
    EXPECT_LE(ads->nextRetrySeconds(), ads->retryCap);
    pause.Reset();
    provider->loadResults.clear();
    // The pending wait can be as long as retryCap, so the loop has to outlast it before the first
    // successful load.
    for (int i = 0; i < 60 * 70 && !ads->rewardAd; ++i) RunFrames(1);
    EXPECT_TRUE(ads->rewardAd);
}

// An entry reads as a state, a bar and a reward name. Only a completed entry with a known reward
// is paid out, but all four must end up closed, or a bad one would come back at every start.
TEST_F(RewardedVideoTest, AnOpenJournalEntryIsSettledAtTheNextStart) {
    struct Case {
        const char* entry;
        float profitTime;
    } cases[] = {{"completed|ActivationProfit", 3600},
                 {"shown|ActivationProfit", 0},
                 {"completed|NoSuchGrant", 0},
                 {"garbage", 0}};
    for (const Case& c : cases) {
        // The old profile is destroyed and a frame run before the store is wiped, so that the next
        // GameManager starts alone on the seeded entry.
        engine->Destroy(&profile->entity());
        RunFrames(1);
        // This also clears what the case before it earned: the first leaves 3600, while the second
        // expects 0.
        engine::Prefs().DeleteAll();
        engine::Prefs().SetString(VideoRewardJournal::kKey, c.entry);
        // The entry is settled while the component is being added, since no frame runs before the
        // checks. It therefore has to be stored first.
        profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        EXPECT_EQ(profile->ProfitTime, c.profitTime) << c.entry;
        EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value()) << c.entry;
    }
}

// A child plays one gated grant and is killed at a step; the parent restarts the profile
// on the same store and counts the grants.
class KilledGrant : public ::testing::Test {
protected:
    // Parent and child read the same manual wall time, so no day passes between them.
    void SetUp() override { engine::SetWallClock(std::make_shared<engine::ManualWallClock>()); }
    void TearDown() override { engine::SetWallClock(nullptr); }
};

// Runs only in the forked child and ends by SIGKILL or _exit, so the child never returns into the
// test runner it was copied from. SIGKILL cannot be caught, so no destructor or flush runs, and
// the parent finds just what had already been written.
[[noreturn]] void PlayAndDieAt(const std::filesystem::path& dir, const std::string& step,
                               bool killBeforeCompletion) {
    engine::OpenPersistence(dir);
    {
        engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
        engine::RewardedVideos::system().SetProvider(engine::MakeInstantVideoProvider());
        eng.CreateEntity("GameManager")->AddComponent<GameManager>();
        eng.CreateEntity("Example")->AddComponent<Example>();
        eng.RunFrames(3);
        // The step is captured by value because the static hook outlives this call's arguments.
        // With "none" no step name matches, and the child plays to its end.
        VideoRewardJournal::stepHook = [step](const char* name) {
            if (step == name) ::kill(::getpid(), SIGKILL);
        };
        Example::GatedReward("masonryBox");
        // No frame has run since the reward was asked for, so the video cannot have completed yet.
        if (killBeforeCompletion) ::kill(::getpid(), SIGKILL);
        eng.RunFrames(5);
    }
    ::_exit(0);
}

TEST_F(KilledGrant, AKillAtAnyStepAfterCompletionGrantsExactlyOnce) {
    struct Case {
        const char* step;
        bool beforeCompletion;
        int expectedMasonry;
    } cases[] = {{"completed", false, 50},
                 {"granting", false, 50},  // inside the grant's commit
                 {"granted", false, 50},
                 {"none", false, 50},
                 {"none", true, 0}};  // the video never completed
    for (int round = 0; round < 5; ++round) {
        for (const Case& c : cases) {
            mergetd::test::TempDir dir;
            // The fork comes before the parent opens the store, so parent and child never share an
            // open one.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) PlayAndDieAt(dir.path(), c.step, c.beforeCompletion);
            int status = 0;
            // The child must be gone before the parent opens the same directory.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // Only "none" without the early kill may exit normally. This catches a step name that
            // the hook is never called with, which would otherwise pass as a kill.
            EXPECT_EQ(killed, std::string(c.step) != "none" || c.beforeCompletion) << c.step;

            engine::OpenPersistence(dir.path());
            {
                engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
                eng.CreateEntity("GameManager")->AddComponent<GameManager>();
                EXPECT_EQ(engine::Prefs().GetInt("masonry"), c.expectedMasonry)
                    << "killed at " << c.step << " in round " << round;
                // One box pays 50 and uses up one of five: 5 - 50 / 50 = 4. Without a grant the
                // key may be absent, and the default 5 matches 5 - 0.
                EXPECT_EQ(engine::Prefs().GetInt("masonryboxNum", 5), 5 - c.expectedMasonry / 50);
                EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value());
            }
            // A second start grants nothing more.
            {
                engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
                eng.CreateEntity("GameManager")->AddComponent<GameManager>();
                EXPECT_EQ(engine::Prefs().GetInt("masonry"), c.expectedMasonry);
            }
            // The store is closed before dir goes out of scope and the next case opens its own.
            engine::ClosePersistence();
        }
    }
}

}  // namespace

namespace {

// The built-in provider: loads after its delay, counts down over a paused game, grants on
// completion and loads the next video from inside the closing one.
TEST(SimulatedVideo, AWatchedCountdownGrantsThenTheNextVideoLoads) {
    mergetd::test::TempDir dir;
    engine::OpenPersistence(dir.path());
    {
        engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
        // At 60 frames a second the 0.5 second load takes 30 frames and the 2 second countdown
        // 120, so the runs of 40 and 130 frames below each leave a small margin.
        engine::RewardedVideos::system().SetProvider(engine::MakeSimulatedVideoProvider(0.5f, 2.0f));
        GameManager* gm = eng.CreateEntity("GameManager")->AddComponent<GameManager>();
        Example* ads = eng.CreateEntity("Example")->AddComponent<Example>();
        eng.RunFrames(40);
        ASSERT_TRUE(ads->rewardAd);
        ASSERT_TRUE(Example::GatedReward("ActivationAutoTime"));
        eng.RunFrames(2);
        EXPECT_NE(eng.Find("RewardedVideoOverlay"), nullptr);
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        eng.RunFrames(130);
        EXPECT_EQ(gm->AutoTime, 600);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        eng.RunFrames(40);
        EXPECT_TRUE(ads->rewardAd);  // the next one
        // Skipped: nothing more.
        ASSERT_TRUE(Example::GatedReward("ActivationAutoTime"));
        eng.RunFrames(2);
        engine::Entity* overlay = eng.Find("RewardedVideoOverlay");
        ASSERT_NE(overlay, nullptr);
        engine::Entity* skip = overlay->FindChild("Shade/Skip");
        ASSERT_NE(skip, nullptr);
        skip->GetComponent<engine::Button>()->Press();
        // Longer than a whole countdown, so a skip that merely hid the overlay would still be
        // caught granting a second 600.
        eng.RunFrames(200);
        EXPECT_EQ(gm->AutoTime, 600);
        EXPECT_FALSE(VideoRewardJournal::OpenEntry().has_value());
    }
    engine::ClosePersistence();
}

}  // namespace
