/*
 * Checks that tweens finish on their exact end value, follow or ignore the engine's time scale,
 * and report completion once. A test starts a tween through Tweens, advances simulated time with
 * RunFrames or RunSeconds, and then reads the target and a counter raised by the completion
 * callback. The callbacks capture test locals by reference, so a tween must be finished or dropped
 * before those locals go out of scope.
 */
#include "platform/anim/tween.h"

#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class TweenTest : public mergetd::test::UiTest {};

TEST_F(TweenTest, EndsExactlyOnItsEndValueAndCallsBackOnce) {
    // BackOut and ElasticOut overshoot the target on the way, so stopping near the end is not
    // enough.
    const Ease curves[] = {Ease::Linear, Ease::QuadOut, Ease::BackOut, Ease::ElasticOut,
                           Ease::BounceOut};
    for (Ease ease : curves) {
        SCOPED_TRACE(static_cast<int>(ease));
        Entity* e = engine->CreateEntity("mover");
        e->transform().SetPosition({1, 2, 3});
        int done = 0;
        Tweens::Move(e->transform(), {10.1f, -3.3f, 7.7f}, 0.35f, ease).OnComplete([&] { ++done; });
        RunSeconds(0.2);
        EXPECT_EQ(done, 0);
        RunSeconds(0.3);
        EXPECT_EQ(done, 1);
        // Compared without tolerance: interpolating to a value such as 10.1f can leave a rounding
        // error, so the last step has to store the end value itself.
        EXPECT_EQ(e->transform().position(), glm::vec3(10.1f, -3.3f, 7.7f));
        RunSeconds(0.5);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Tweens::system().activeCount(), 0u);
    }
    Entity* w = UiBuild::Rect(*canvas, "w", {0.5f, 0.5f}, {0, 0}, {10, 10});
    Tweens::MoveWidget(*w->GetComponent<UiRect>(), {33.3f, -12.1f}, 0.1f);
    Tweens::Scale(w->transform(), {2, 2, 1}, 0.1f, Ease::BackOut);
    RunSeconds(0.2);
    EXPECT_EQ(w->GetComponent<UiRect>()->position, glm::vec2(33.3f, -12.1f));
    EXPECT_EQ(w->transform().localScale(), glm::vec3(2, 2, 1));
}

TEST_F(TweenTest, ScaledTweenStandsStillWhilePausedAndUnscaledRuns) {
    Entity* a = engine->CreateEntity("a");
    Entity* b = engine->CreateEntity("b");
    Tweens::MoveLocal(a->transform(), {10, 0, 0}, 1.0f, Ease::Linear);
    int unscaledDone = 0;
    Tweens::MoveLocal(b->transform(), {10, 0, 0}, 1.0f, Ease::Linear).SetUnscaled().OnComplete([&] {
        ++unscaledDone;
    });
    engine->SetTimeScale(0);
    RunFrames(30);
    EXPECT_EQ(a->transform().localPosition().x, 0.0f);
    // 30 frames are about half a second here, hence half of the 10 units; the 40 that follow carry
    // the tween past its full second.
    EXPECT_NEAR(b->transform().localPosition().x, 5.0f, 0.2f);
    RunFrames(40);
    EXPECT_EQ(unscaledDone, 1);
    EXPECT_EQ(b->transform().localPosition().x, 10.0f);
    EXPECT_EQ(a->transform().localPosition().x, 0.0f);
    engine->SetTimeScale(1);
    // The paused tween made no progress, so it still needs its whole second.
    RunSeconds(1.1);
    EXPECT_EQ(a->transform().localPosition().x, 10.0f);
}

TEST_F(TweenTest, DestroyedTargetsDropTheirTweensAndKillCanComplete) {
    Entity* a = engine->CreateEntity("a");
    int calls = 0;
    Tweens::Move(a->transform(), {5, 0, 0}, 0.5f).OnComplete([&] { ++calls; });
    engine->Destroy(a);
    RunSeconds(1);
    // Dropping a tween along with its target does not count as completing it.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Tweens::system().activeCount(), 0u);

    Entity* b = engine->CreateEntity("b");
    TweenHandle h =
        Tweens::Move(b->transform(), {5, 0, 0}, 10.0f).SetDelay(1).OnComplete([&] { ++calls; });
    RunSeconds(0.5);
    EXPECT_EQ(b->transform().position().x, 0.0f);  // still in its delay
    // Kill(true) jumps to the end value and runs the callback before it returns, so the checks
    // below need no frame, even though the delay had not run out.
    h.Kill(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->transform().position().x, 5.0f);
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);  // a stale handle does nothing
    EXPECT_EQ(calls, 1);

    // A completion callback may start the next tween.
    float seen = 0;
    // The second tween is started while the first is completing, and must still run through to its
    // own end, 3.
    Tweens::Value(nullptr, 0, 1, 0.1f, [&](float v) { seen = v; }).OnComplete([&] {
        Tweens::Value(nullptr, 1, 3, 0.1f, [&](float v) { seen = v; });
    });
    RunSeconds(0.5);
    EXPECT_EQ(seen, 3.0f);

    // The end value reaches a value callback once, exactly.
    std::vector<float> values;
    // With a duration of zero the start value is never reported: the list must be {0.7}, not {0.1,
    // 0.7} or {0.7, 0.7}.
    Tweens::Value(nullptr, 0.1f, 0.7f, 0.0f, [&](float v) { values.push_back(v); });
    RunSeconds(0.1);
    EXPECT_EQ(values, std::vector<float>{0.7f});
}

}  // namespace
