/*
 * Drives raw touch and mouse input frame by frame and checks which gestures InputController raises
 * from it. The fixture puts the controller and a GestureSpy on one entity; the spy subscribes to
 * the controller's events and appends a word for what it hears to one string, which tests compare
 * with the expected order. Pushed input shows up only once frames have run, so a result is read
 * after RunFrames and not straight after a push. The string and the list of flicks grow through a
 * test, so the table test clears the string before each case.
 */
#include <functional>
#include <string>
#include <vector>

#include "input/InputController.h"
#include "platform/input/input.h"
#include "tests/support/fixture.h"

using namespace Core::Input;

namespace {

// Writes every gesture the controller raises as one word of a trace.
struct GestureSpy : engine::Component {
    // Words are parted by single spaces, in the order the events arrive.
    std::string trace;
    std::vector<glm::vec2> flicks;
    bool lastDragWasHold = false;
    void OnCreate() override {
        auto* c = InputController::instance.get();
        subs.push_back(c->pressed.Subscribe(this, &GestureSpy::OnPressed));
        subs.push_back(c->released.Subscribe(this, &GestureSpy::OnReleased));
        subs.push_back(c->tapped.Subscribe(this, &GestureSpy::OnTapped));
        subs.push_back(c->startedDrag.Subscribe(this, &GestureSpy::OnStartedDrag));
        subs.push_back(c->dragged.Subscribe(this, &GestureSpy::OnDragged));
        subs.push_back(c->startedHold.Subscribe(this, &GestureSpy::OnStartedHold));
        subs.push_back(c->pinched.Subscribe(this, &GestureSpy::OnPinched));
        subs.push_back(c->spunWheel.Subscribe(this, &GestureSpy::OnWheel));
    }
    std::vector<engine::Subscription> subs;
    void Add(const std::string& word, const PointerActionInfo& p) {
        if (!trace.empty()) trace += ' ';
        trace += word;
        // Mouse actions arrive through the same reference as touches; only a successful cast tells
        // them apart. Button 1 turns "press" into "press/m1", while a touch keeps the plain word.
        if (auto* m = dynamic_cast<const MouseButtonInfo*>(&p)) trace += "/m" + std::to_string(m->mouseButtonId);
    }
    void OnPressed(PointerActionInfo& p) { Add("press", p); }
    void OnReleased(PointerActionInfo& p) {
        Add("release", p);
        // A zero flick is stored too, so the index in the list is the number of the release.
        flicks.push_back(p.flickVelocity);
    }
    void OnTapped(PointerActionInfo& p) { Add("tap", p); }
    void OnStartedDrag(PointerActionInfo& p) {
        Add(p.wasHold ? "startDrag(wasHold)" : "startDrag", p);
    }
    // The comparison is case-sensitive: "press startDrag" ends in "Drag", so the first drag after
    // it still gets a word of its own, and the next one finds "drag" at the end and adds nothing.
    void OnDragged(PointerActionInfo& p) {
        // Runs of drags collapse to one word, so the table stays readable.
        if (trace.size() < 4 || trace.compare(trace.size() - 4, 4, "drag") != 0 ||
            trace.compare(trace.size() - 9, 9, "startDrag") == 0)
            Add("drag", p);
        lastDragWasHold = p.wasHold;
    }
    void OnStartedHold(PointerActionInfo& p) { Add("hold", p); }
    void OnPinched(PinchInfo) {
        if (trace.size() < 5 || trace.compare(trace.size() - 5, 5, "pinch") != 0) {
            if (!trace.empty()) trace += ' ';
            trace += "pinch";
        }
    }
    // The amount is scaled by ten and cut to an integer, so a zoom of 0.3 reads as "wheel 3" and
    // no fraction reaches the trace.
    void OnWheel(WheelInfo w) { trace += (trace.empty() ? "" : " ") + std::string("wheel ") + std::to_string(static_cast<int>(w.zoomAmount * 10)); }
};

class GestureTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Entity* e = engine->CreateEntity("Input");
        // Has to come before the spy, whose OnCreate uses InputController::instance without a null
        // check.
        controller = e->AddComponent<InputController>();
        spy = e->AddComponent<GestureSpy>();
    }
    engine::InputSystem& in() { return engine->Service<engine::InputSystem>(); }

    InputController* controller = nullptr;
    GestureSpy* spy = nullptr;
};

// One step of a script: something done to the raw input, then some frames of 1/60 s.
struct Step {
    std::function<void(engine::InputSystem&)> act;
    int frames = 1;
};

// The finger and the point are captured by copy, because the step runs after this call has
// returned.
Step Down(int finger, glm::vec2 p, int frames = 1) {
    return {[=](engine::InputSystem& in) { in.PushTouchDown(finger, p); }, frames};
}
Step Move(int finger, glm::vec2 p, int frames = 1) {
    return {[=](engine::InputSystem& in) { in.PushTouchMove(finger, p); }, frames};
}
Step Up(int finger, glm::vec2 p, int frames = 1) {
    return {[=](engine::InputSystem& in) { in.PushTouchUp(finger, p); }, frames};
}
Step Wait(int frames) {
    return {[](engine::InputSystem&) {}, frames};
}

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    // Compared as one whole string, so a missing, extra or reordered gesture fails the case.
    const char* trace;
};

TEST_F(GestureTest, ScriptedTouchesBecomeGestures) {
    const glm::vec2 o(200, 300);
    // The cases sit close to the limits. A move of 4.9 px still taps and one of exactly 5 px
    // drags; a lift after 9 frames (0.15 s) taps and one after 13 frames (about 0.22 s) does not.
    // In the last case finger 0 never moves, so it still taps while finger 1 drags.
    const GestureCase cases[] = {
        // 4.9 px in all, lifted after 0.15 s (9 frames).
        {"tap", {Down(0, o), Move(0, o + glm::vec2(4.9f, 0), 8), Up(0, o + glm::vec2(4.9f, 0))},
         "press tap release"},
        {"five pixels drag", {Down(0, o), Move(0, o + glm::vec2(5, 0), 8), Up(0, o + glm::vec2(5, 0))},
         "press startDrag drag release"},
        {"slow lift is no tap", {Down(0, o, 13), Up(0, o)}, "press release"},
        // Still for 0.8 s: one hold; then a drag that remembers it.
        {"hold then drag",
         {Down(0, o, 60), Move(0, o + glm::vec2(0, 6)), Up(0, o + glm::vec2(0, 6))},
         "press hold startDrag(wasHold) drag release"},
        {"two still fingers do not pinch",
         {Down(0, o), Down(1, o + glm::vec2(100, 0), 5), Up(0, o), Up(1, o + glm::vec2(100, 0))},
         "press press tap release tap release"},
        {"a dragging finger pinches every frame",
         {Down(0, o), Down(1, o + glm::vec2(100, 0)), Move(1, o + glm::vec2(120, 0), 3),
          Up(0, o), Up(1, o + glm::vec2(120, 0))},
         "press press startDrag drag pinch tap release release"},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        spy->trace.clear();
        for (const Step& s : c.steps) {
            s.act(in());
            RunFrames(s.frames);
        }
        // Spare frames let the lifted fingers leave the controller, so the next case starts with
        // no touch.
        RunFrames(2);
        EXPECT_EQ(spy->trace, c.trace);
        EXPECT_EQ(controller->activeTouchCount(), 0);
    }
}

TEST_F(GestureTest, PinchFramesAreCountedAndHoldIsRaisedOnce) {
    int pinches = 0;
    int holds = 0;
    // Counted apart from the spy, which folds a run of pinches into one word and so hides their
    // number.
    auto a = controller->pinched.Subscribe([&](PinchInfo) { ++pinches; });
    auto b = controller->startedHold.Subscribe([&](PointerActionInfo&) { ++holds; });
    in().PushTouchDown(0, {100, 100});
    in().PushTouchDown(1, {300, 100});
    RunFrames(70);  // past the hold time: each finger holds once
    EXPECT_EQ(holds, 2);
    EXPECT_EQ(pinches, 0);
    in().PushTouchMove(0, {90, 100});
    RunFrames(4);  // the drag frame and three still frames: a pinch each
    EXPECT_EQ(pinches, 4);
    (void)a;
    (void)b;
}

TEST_F(GestureTest, SlowDragsGiveNoFlickAndFastOnesDo) {
    in().PushTouchDown(0, {100, 100});
    RunFrames(1);
    for (int i = 1; i <= 10; ++i) {
        in().PushTouchMove(0, {100 + 2.0f * i, 100});
        RunFrames(1);
    }
    in().PushTouchUp(0, {120, 100});
    RunFrames(1);
    // An ASSERT rather than an EXPECT, so that the index below cannot reach into an empty list.
    ASSERT_EQ(spy->flicks.size(), 1u);
    EXPECT_EQ(spy->flicks[0], glm::vec2(0.0f));

    in().PushTouchDown(0, {100, 100});
    RunFrames(1);
    in().PushTouchMove(0, {110, 100});
    RunFrames(1);
    in().PushTouchMove(0, {130, 100});
    RunFrames(1);
    // Lifted where it already was: this frame must not count as a step of 0 px, which would shrink
    // the flick to 17.6 × 0.2 = 3.52.
    in().PushTouchUp(0, {130, 100});
    RunFrames(1);
    ASSERT_EQ(spy->flicks.size(), 2u);
    // 10 then 20 px: 10 × 0.8 = 8, then 8 × 0.2 + 20 × 0.8 = 17.6.
    EXPECT_NEAR(spy->flicks[1].x, 17.6f, 1e-4f);
}

TEST_F(GestureTest, MouseButtonsTapDragAndSpinTheWheel) {
    // With a threshold of 3, the 10 px move from x = 50 to x = 60 below is clearly a drag.
    controller->dragThresholdMouse = 3;
    in().PushMouseMove({50, 50});
    RunFrames(1);  // the mouse appears: its records start here
    ASSERT_NE(controller->basicMouseInfo(), nullptr);
    ASSERT_EQ(controller->mouseInfo().size(), 2u);
    in().PushMouseButton(0, true);
    RunFrames(1);
    EXPECT_TRUE(controller->mouseButtonPressedThisFrame());
    in().PushMouseButton(0, false);
    RunFrames(1);
    in().PushMouseButton(1, true);
    RunFrames(1);
    in().PushMouseMove({60, 50});
    RunFrames(1);
    in().PushMouseButton(1, false);
    // The wheel turns in the frame of the release, and the trace pins the release as the first of
    // the two.
    in().PushWheel(0.3f);
    RunFrames(1);
    EXPECT_EQ(spy->trace, "press/m0 tap/m0 release/m0 press/m1 startDrag/m1 drag/m1 release/m1 wheel 3");
}

TEST_F(GestureTest, TouchesTurnOffTheMouseEmulation) {
    // SetUp has already added the controller, which switched the emulation off; removing it has to
    // switch it back on.
    EXPECT_FALSE(in().simulateMouseWithTouches);
    engine::Destroy(&controller->entity());
    RunFrames(1);
    EXPECT_TRUE(in().simulateMouseWithTouches);
}

}  // namespace
