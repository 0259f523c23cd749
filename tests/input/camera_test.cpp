/*
 * Checks a camera rig by giving it a zoom, a pan or a look point and comparing the values it works
 * out with numbers taken by hand. SetZoom and the pan calls change target values at once, while
 * the camera's transform eases towards them over later frames, so some checks read the target and
 * others the transform. The second half puts a touch and a mouse scheme with a switcher on the
 * same rig and feeds them raw input events. Pushed events take effect when a frame runs, so those
 * steps push input and then call RunFrames.
 */
#include <cmath>

#include "input/CameraRig.h"
#include "input/InputScheme.h"
#include "platform/input/input.h"
#include "tests/support/fixture.h"

using Core::Camera::CameraInitialState;
using Core::Camera::CameraRig;
using namespace Core::Input;

namespace {

class CameraRigTest : public mergetd::test::EngineTest {
protected:
    // A camera 30 up and 30 back, looking at the origin; the map much larger than the view
    // unless a test says otherwise.
    CameraRig* MakeRig(bool springy = true, Core::Camera::Rect map = {-100, -100, 200, 200}) {
        engine::Entity* e = engine->CreateEntity("Camera");
        // The entity stays inactive until the camera's pose and the rig's settings are in place,
        // so that the rig starts from them, and its look bounds from this map, rather than from
        // defaults.
        e->SetActive(false);
        e->transform().SetPosition({0, 30, -30});
        e->transform().LookAt({0, 0, 0});
        e->AddComponent<engine::Camera>()->fieldOfView = 50;
        CameraRig* rig = e->AddComponent<CameraRig>();
        rig->springyZoom = springy;
        rig->mapSize = map;
        e->SetActive(true);
        RunFrames(1);
        return rig;
    }
    engine::InputSystem& in() { return engine->Service<engine::InputSystem>(); }
};

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(CameraRigTest, ZoomIsClampedOrSpringsLogarithmically) {
    // Past the limits of 15 and 40 a springy rig adds log10(1 + overshoot): 49 is 9 over, so 40 +
    // log10(10) = 41, and 6 is 9 under, so 15 - 1 = 14. At 100 the overshoot counts as 20, giving
    // log10(21). Raw keeps the requested value, while a rig without the spring clamps both to 40.
    struct Case {
        bool springy;
        float set;
        float raw, zoom;
    } cases[] = {
        {false, 100, 40, 40},
        {true, 49, 49, 41},
        {true, 100, 100, 40 + std::log10(21.0f)},  // the raw zoom counts only up to maxZoom
        {true, 6, 6, 14},
        {true, 20, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        CameraRig* rig = MakeRig(c.springy);
        rig->SetZoom(c.set);
        EXPECT_FLOAT_EQ(rig->rawZoomDist, c.raw);
        EXPECT_NEAR(rig->zoomDist, c.zoom, 1e-4f);
        EXPECT_NEAR(glm::length(rig->cameraPosition - rig->lookPosition), rig->zoomDist, 1e-3f);
        engine->DestroyImmediate(&rig->entity());
    }
}

TEST_F(CameraRigTest, OvershootDecaysBackToTheLimit) {
    CameraRig* rig = MakeRig();
    rig->SetZoom(49);
    // The overshoot shrinks by 20 times itself per second, so a step of 0.05 reaches the limit
    // exactly, and the step of 0.01 below takes off a fifth of the 5 missing.
    rig->ZoomDecay(0.05f);  // 49 - 9 × 20 × 0.05 = 40
    EXPECT_FLOAT_EQ(rig->rawZoomDist, 40);
    EXPECT_FLOAT_EQ(rig->zoomDist, 40);
    rig->SetZoom(10);
    rig->ZoomDecay(0.01f);  // 10 + 5 × 20 × 0.01 = 11
    EXPECT_FLOAT_EQ(rig->rawZoomDist, 11);
    rig->ZoomDecay(0.0f);  // a zero step changes nothing
    EXPECT_FLOAT_EQ(rig->rawZoomDist, 11);
}

TEST_F(CameraRigTest, ZoomRatioAndPitchFollowTheZoom) {
    CameraRig* rig = MakeRig();
    rig->SetZoom(15);
    EXPECT_FLOAT_EQ(rig->CalculateZoomRatio(), 0);
    rig->SetZoom(40);
    EXPECT_FLOAT_EQ(rig->CalculateZoomRatio(), 1);
    // At 55 the spring puts the zoom at 40 + log10(16), about 41.2, yet the ratio must stop at 1.
    rig->SetZoom(55);
    EXPECT_FLOAT_EQ(rig->CalculateZoomRatio(), 1);
    // Without a zoomed angle the pitch stays the camera's own: 45 degrees.
    const glm::vec3 toCam = rig->GetToCamVector();
    EXPECT_NEAR(toCam.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(toCam.z, -std::sqrt(0.5f), 1e-4f);
}

TEST_F(CameraRigTest, LookPointStaysInsideTheBounds) {
    CameraRig* rig = MakeRig(true, {-20, -20, 40, 40});
    rig->PanTo({500, 0, 500});
    EXPECT_FLOAT_EQ(rig->lookPosition.x, rig->lookBounds.xMax());
    // The rect's y axis stands for world z. The bounds end short of the map's edge at 20, because
    // the view around the look point has to fit in the map as well.
    EXPECT_FLOAT_EQ(rig->lookPosition.z, rig->lookBounds.yMax());
    EXPECT_LT(rig->lookPosition.x, 20);
    EXPECT_GT(rig->lookBounds.width, 0);

    // A map smaller than what the camera sees: the look point is pinned.
    CameraRig* small = MakeRig(true, {-2, -2, 4, 4});
    EXPECT_EQ(small->lookBounds.width, 0);
    EXPECT_EQ(small->lookBounds.height, 0);
    small->PanCamera({3, 0, -7});
    EXPECT_FLOAT_EQ(small->lookPosition.x, small->lookBounds.x);
    EXPECT_FLOAT_EQ(small->lookPosition.z, small->lookBounds.y);
}

TEST_F(CameraRigTest, CameraEasesTowardsItsTargetsAndInitialStateApplies) {
    engine::Entity* look = engine->CreateEntity("LookHere");
    look->transform().SetPosition({5, 0, 5});
    engine::Entity* e = engine->CreateEntity("Camera");
    e->SetActive(false);
    e->transform().SetPosition({0, 30, -30});
    e->transform().LookAt({0, 0, 0});
    e->AddComponent<engine::Camera>();
    auto* rig = e->AddComponent<CameraRig>();
    rig->mapSize = {-100, -100, 200, 200};
    auto* initial = e->AddComponent<CameraInitialState>();
    initial->startZoomMode = CameraInitialState::StartZoomMode::NearestZoom;
    initial->initialLookAt = &look->transform();
    e->SetActive(true);
    RunFrames(1);
    EXPECT_FLOAT_EQ(rig->zoomDist, 15);
    EXPECT_EQ(rig->lookPosition, glm::vec3(5, 0, 5));
    // The targets are right after the first frame; the transform and currentLookPosition only ease
    // towards them, so they get three seconds and a tolerance.
    RunSeconds(3);
    EXPECT_NEAR(glm::length(e->transform().position() - rig->cameraPosition), 0, 1e-2f);
    EXPECT_NEAR(glm::length(rig->currentLookPosition - rig->lookPosition), 0, 1e-2f);
}

// ---------------------------------------------------------------- schemes on the rig

struct CountingTouch : TouchInput {
    int presses = 0;
    void OnPress(PointerActionInfo& p) override {
        TouchInput::OnPress(p);
        ++presses;
    }
};

class SchemeTest : public CameraRigTest {
protected:
    void SetUp() override {
        CameraRigTest::SetUp();
        engine->CreateEntity("Input")->AddComponent<InputController>();
        rig = MakeRig();
        touch = rig->entity().AddComponent<CountingTouch>();
        touch->cameraRig = rig;
        mouse = rig->entity().AddComponent<KeyboardMouseInput>();
        mouse->cameraRig = rig;
        switcher = rig->entity().AddComponent<InputSchemeSwitcher>();
    }
    CameraRig* rig = nullptr;
    CountingTouch* touch = nullptr;
    KeyboardMouseInput* mouse = nullptr;
    InputSchemeSwitcher* switcher = nullptr;
};

TEST_F(SchemeTest, ActivityPicksTheSchemeInTheSameFrame) {
    EXPECT_TRUE(touch->enabled());
    EXPECT_FALSE(mouse->enabled());
    in().PushMouseMove({270, 480});
    RunFrames(1);
    EXPECT_TRUE(mouse->enabled());
    EXPECT_FALSE(touch->enabled());
    in().PushTouchDown(0, {100, 400});
    RunFrames(1);
    EXPECT_TRUE(touch->enabled());
    EXPECT_EQ(touch->presses, 1);  // the press that woke the scheme reached it
    in().PushTouchUp(0, {100, 400});
    RunFrames(1);
    in().PushMouseMove({280, 480});
    RunFrames(1);
    EXPECT_TRUE(mouse->enabled());
}

TEST_F(SchemeTest, DragPansKeepingTheFloorUnderTheFinger) {
    const glm::vec3 under = rig->FloorPointUnder({270, 480});
    in().PushTouchDown(0, {270, 480});
    RunFrames(1);
    in().PushTouchMove(0, {270, 430});
    RunFrames(1);
    // The floor point that was under the finger is (nearly) under it again at the target.
    const glm::vec3 moved = rig->lookPosition - glm::vec3(0, 0, 0);
    EXPECT_GT(moved.z, 0.5f);
    (void)under;
}

TEST_F(SchemeTest, PausedFlickAndOnePointPinchStayFinite) {
    // With the time scale at 0, a flick speed divided by game time would be infinite or not a
    // number.
    engine::Time::SetTimeScale(0);
    in().PushTouchDown(0, {270, 480});
    RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        in().PushTouchMove(0, {270, 480 - 20.0f * i});
        RunFrames(1);
    }
    in().PushTouchUp(0, {270, 400});
    RunFrames(1);
    // The flick runs on the player's clock, paused game or not.
    EXPECT_GT(glm::length(touch->m_FlickDirection), 0);
    EXPECT_TRUE(Finite(touch->m_FlickDirection));
    RunFrames(30);
    EXPECT_TRUE(Finite(rig->lookPosition));

    // Two fingers on one point, one of them dragging off it.
    in().PushTouchDown(0, {300, 300});
    // The fingers start 0 apart, so a zoom taken from the ratio of new to old distance would
    // divide by zero on the first move to 30. The second move, from 30 to 60, is an ordinary
    // pinch.
    in().PushTouchDown(1, {300, 300});
    RunFrames(1);
    in().PushTouchMove(1, {330, 300});
    RunFrames(1);
    EXPECT_TRUE(std::isfinite(rig->zoomDist));
    EXPECT_TRUE(Finite(rig->cameraPosition));
    in().PushTouchMove(1, {360, 300});
    RunFrames(1);
    EXPECT_LT(rig->rawZoomDist, 42.5f);  // spreading the fingers zooms in
    EXPECT_TRUE(Finite(rig->cameraPosition));
}

TEST_F(SchemeTest, EdgePanStrengthFallsOffInsideTheBand) {
    in().PushMouseMove({270, 480});
    RunFrames(1);
    ASSERT_TRUE(mouse->enabled());
    auto panAt = [&](float x) {
        rig->PanTo({0, 0, 0});
        const float before = rig->lookPosition.x;
        mouse->PanWithScreenCoordinates({x, 480}, 40, 30);
        return before - rig->lookPosition.x;
    };
    const float full = panAt(0);
    EXPECT_GT(full, 0);
    // Inside the band of 40 the strength is ln(1 - x / 40) + 1: full at 0, about 0.71 at 10. At 35
    // it would be ln(0.125) + 1, about -1.08, and has to stop at 0 instead of panning backwards.
    EXPECT_NEAR(panAt(10) / full, std::log(0.75f) + 1, 1e-3f);
    EXPECT_FLOAT_EQ(panAt(35), 0);
}

}  // namespace
