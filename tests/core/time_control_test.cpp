#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "tests/support/fixture.h"

using namespace engine;

namespace {

class TimeControlTest : public mergetd::test::EngineTest {};

// Notes what each game frame saw.
struct FrameProbe : Component {
    int ticks = 0, keyDowns = 0;
    double lastTime = 0;
    float unscaledSum = 0;
    std::vector<int> pauseAtTick;  // ticks at which to take a pause
    PauseToken held;
    void OnTick() override {
        ++ticks;
        lastTime = Time::time();
        unscaledSum += Time::unscaledDeltaTime();
        if (Input::GetKeyDown(Key::Escape)) ++keyDowns;
        for (int t : pauseAtTick)
            if (t == ticks) held = Engine::instance().HoldPause();
    }
};

TEST_F(TimeControlTest, PauseTokensAreCountedAndTheGameRunsWhenNoneIsHeld) {
    EXPECT_FALSE(engine->paused());
    PauseToken dialog = engine->HoldPause();
    PauseToken menu = engine->HoldPause();
    EXPECT_EQ(engine->pauseCount(), 2);
    EXPECT_EQ(engine->timeScale(), 0.0f);
    const double before = engine->time();
    RunFrames(30);
    EXPECT_EQ(engine->time(), before);

    dialog.Reset();  // the menu still holds the game
    RunFrames(30);
    EXPECT_EQ(engine->time(), before);
    dialog.Reset();  // letting go twice counts once
    EXPECT_EQ(engine->pauseCount(), 1);

    PauseToken moved = std::move(menu);  // moving hands the hold over, it does not add one
    EXPECT_FALSE(menu.held());
    EXPECT_EQ(engine->pauseCount(), 1);
    moved = PauseToken();  // assigning over a held token lets it go
    EXPECT_EQ(engine->pauseCount(), 0);
    RunFrames(6);
    EXPECT_NEAR(engine->time(), before + 0.1, 1e-6);
}

TEST(TimeControl, ATokenOutlivingItsEngineIsHarmless) {
    PauseToken token;
    {
        Engine engine;
        token = engine.HoldPause();
        EXPECT_TRUE(engine.paused());
    }
    EXPECT_FALSE(token.held());
    token.Reset();
}

TEST_F(TimeControlTest, SpeedRunsMoreGameFramesOfTheSameLength) {
    auto* probe = engine->CreateEntity("probe")->AddComponent<FrameProbe>();
    RunFrames(1);  // the probe's first tick
    const int ticks0 = probe->ticks;
    const double t0 = engine->time();
    const int frames0 = engine->frameCount();
    engine->SetGameSpeed(4);
    RunFrames(10);
    EXPECT_EQ(probe->ticks - ticks0, 40);
    EXPECT_EQ(engine->frameCount() - frames0, 40);
    EXPECT_NEAR(engine->time() - t0, 40.0 / 60.0, 1e-6);
    EXPECT_EQ(engine->deltaTime(), 1.0f / 60.0f);  // each game frame keeps its length
    // Real time passes once per shown frame.
    EXPECT_NEAR(probe->unscaledSum, 11.0f / 60.0f, 1e-5);

    engine->SetGameSpeed(3);
    EXPECT_EQ(engine->gameSpeed(), 3);
    engine->SetGameSpeed(100);
    EXPECT_EQ(engine->gameSpeed(), kMaxGameSpeed);
    engine->SetGameSpeed(0);
    EXPECT_EQ(engine->gameSpeed(), 1);
}

TEST_F(TimeControlTest, APauseTakenInsideAShownFrameEndsItsGameFrames) {
    auto* probe = engine->CreateEntity("probe")->AddComponent<FrameProbe>();
    probe->pauseAtTick = {2};
    engine->SetGameSpeed(4);
    RunFrames(1);  // tick 1 and tick 2, which pauses
    EXPECT_EQ(probe->ticks, 2);
    RunFrames(5);  // paused: one game frame per shown frame, so the interface still ticks
    EXPECT_EQ(probe->ticks, 7);
    EXPECT_NEAR(probe->lastTime, 2.0 / 60.0, 1e-6);
}

TEST_F(TimeControlTest, AKeyPressIsSeenInOneGameFrameAtEverySpeed) {
    auto* probe = engine->CreateEntity("probe")->AddComponent<FrameProbe>();
    engine->SetGameSpeed(4);
    RunFrames(1);
    Engine::instance().Service<InputSystem>().PushKey(Key::Escape, true);
    RunFrames(1);
    EXPECT_EQ(probe->keyDowns, 1);
}

TEST_F(TimeControlTest, RunSecondsEndsOnTheSameGameFrameAtEverySpeed) {
    int frames[2];
    double times[2];
    for (int i = 0; i < 2; ++i) {
        engine->SetGameSpeed(i == 0 ? 1 : 4);
        const int f0 = engine->frameCount();
        const double t0 = engine->time();
        RunSeconds(1.05);  // 63 game frames: not a multiple of four
        frames[i] = engine->frameCount() - f0;
        times[i] = engine->time() - t0;
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NEAR(times[0], times[1], 1e-9);

    const int f0 = engine->frameCount();
    engine->RunGameFrames(7);  // at 4x: two shown frames, the second cut short
    EXPECT_EQ(engine->frameCount() - f0, 7);
}

}  // namespace
