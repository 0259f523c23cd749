#include "platform/input/input.h"

#include "tests/support/fixture.h"

using namespace engine;

namespace {

class InputTest : public mergetd::test::EngineTest {
protected:
    InputSystem& in() { return engine->Service<InputSystem>(); }
};

TEST_F(InputTest, TouchesGoThroughTheirPhasesOneFrameAtATime) {
    in().PushTouchDown(0, {10, 10});
    in().PushTouchDown(1, {100, 100});
    RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    in().PushTouchMove(0, {15, 12});
    in().PushTouchMove(0, {20, 14});
    RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, 4));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    in().PushTouchUp(0, {20, 14});
    RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // Down and up before one poll: the finger still shows Began, then Ended next frame.
    in().PushTouchDown(5, {1, 1});
    in().PushTouchUp(5, {1, 1});
    RunFrames(1);
    ASSERT_NE(in().FindTouch(5), nullptr);
    EXPECT_EQ(in().FindTouch(5)->phase, TouchPhase::Began);
    RunFrames(1);
    EXPECT_EQ(in().FindTouch(5)->phase, TouchPhase::Ended);
    in().PushTouchCancel(1);
    RunFrames(1);
    EXPECT_EQ(in().FindTouch(1)->phase, TouchPhase::Canceled);
    // A second tap of the same finger before the first has ended waits for it, not lost.
    in().PushTouchDown(7, {3, 3});
    in().PushTouchUp(7, {3, 3});
    in().PushTouchDown(7, {4, 4});
    in().PushTouchUp(7, {4, 4});
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began,
                                 TouchPhase::Ended};
    for (TouchPhase want : phases) {
        RunFrames(1);
        ASSERT_NE(in().FindTouch(7), nullptr);
        EXPECT_EQ(in().FindTouch(7)->phase, want);
    }
    EXPECT_EQ(in().FindTouch(7)->position, glm::vec2(4, 4));
}

TEST_F(InputTest, ButtonsKeysAndWheelHaveFrameEdges) {
    EXPECT_FALSE(Input::mousePresent());
    in().PushMouseMove({30, 40});
    in().PushMouseButton(1, true);
    in().PushMouseButton(1, false);  // a quick click spreads over two frames
    in().PushKey(Key::F3, true);
    in().PushWheel(0.1f);
    in().PushWheel(0.2f);
    RunFrames(1);
    EXPECT_TRUE(Input::mousePresent());
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetKeyDown(Key::F3));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_NEAR(Input::mouseScrollDelta(), 0.3f, 1e-6f);
    RunFrames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetKeyDown(Key::F3));
    EXPECT_TRUE(Input::GetKey(Key::F3));
    EXPECT_EQ(Input::mouseScrollDelta(), 0.0f);
    in().PushKey(Key::F3, false);
    RunFrames(1);
    EXPECT_TRUE(Input::GetKeyUp(Key::F3));
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::GetMouseButton(7));  // out of range reads as up

    // A press and the pointer moving on before one poll: the press is seen where it happened,
    // the move the frame after; a button changing in the same frame keeps its place behind it.
    in().PushMouseMove({50, 60});
    in().PushMouseButton(0, true);
    in().PushMouseMove({70, 90});
    in().PushMouseButton(0, false);
    RunFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(50, 60));
    RunFrames(1);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(70, 90));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

}  // namespace
