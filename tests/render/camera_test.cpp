#include "platform/render/camera.h"

#include <cmath>

#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"
#include "tests/support/fixture.h"

using namespace engine;

namespace {

class CameraTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(540, 960);
        Entity* e = engine->CreateEntity("cam");
        cam = e->AddComponent<Camera>();
        e->transform().SetPosition({0, 20, -15});
        e->transform().LookAt({0, 0, 0});
    }
    Camera* cam = nullptr;
};

TEST_F(CameraTest, ProjectsRaysAndPointsConsistently) {
    EXPECT_EQ(Camera::main(), cam);
    // The look-at point is the screen centre, at its distance.
    const glm::vec3 c = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(c.x, 270, 1e-3f);
    EXPECT_NEAR(c.y, 480, 1e-3f);
    EXPECT_NEAR(c.z, 25, 1e-3f);
    // World +X is to the right on screen, farther +Z is higher up the screen.
    EXPECT_GT(cam->WorldToScreenPoint({3, 0, 0}).x, 270);
    EXPECT_GT(cam->WorldToScreenPoint({0, 0, 5}).y, 480);
    EXPECT_LT(cam->WorldToScreenPoint({0, 40, -30}).z, 0);  // behind the camera

    const glm::vec3 points[] = {{4, 0, 7}, {-6, 1, -3}, {0.5f, 2, 12}};
    for (const glm::vec3& p : points) {
        const glm::vec3 s = cam->WorldToScreenPoint(p);
        const Ray ray = cam->ScreenPointToRay(glm::vec2(s));
        // The ray through a point's screen position passes through the point.
        const glm::vec3 toP = p - ray.origin;
        EXPECT_NEAR(glm::length(glm::cross(glm::normalize(toP), ray.direction)), 0, 1e-4f);
        EXPECT_NEAR(glm::distance(cam->ScreenToWorldPoint(s), p), 0, 1e-3f);
    }
    // A ray through the screen centre hits the floor plane at the look-at point.
    float enter = 0;
    ASSERT_TRUE(
        Plane({0, 1, 0}, {0, 0, 0}).Raycast(cam->ScreenPointToRay(glm::vec2(270, 480)), enter));
    EXPECT_NEAR(glm::length(cam->ScreenPointToRay(glm::vec2(270, 480)).GetPoint(enter)), 0, 1e-3f);
}

TEST_F(CameraTest, MainCameraPrefersMarkedCamerasAndSkipsDisabledOnes) {
    Entity* other = engine->CreateEntity("fallback");
    Camera* fallback = other->AddComponent<Camera>();
    fallback->isMain = false;
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), fallback);
    engine->Destroy(fallback->entity().GetComponent<Camera>());
    RunFrames(1);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ConvertsWorldPointsToWidgetUnitsAndBack) {
    Entity* canvas = UiBuild::Canvas("c");
    Entity* w = UiBuild::Rect(*canvas, "w", {0, 0}, {100, 200}, {50, 50});
    UiSystem& ui = Ui::system();
    glm::vec2 local;
    ASSERT_TRUE(ui.WorldToLocal(*cam, *w->GetComponent<UiRect>(), {0, 0, 0}, local));
    // Screen centre (270, 480) px = canvas (540, 960); the widget's pivot sits at (100, 200).
    EXPECT_NEAR(local.x, 440, 1e-2f);
    EXPECT_NEAR(local.y, 760, 1e-2f);
    glm::vec3 back;
    ASSERT_TRUE(ui.LocalToWorld(*cam, *w->GetComponent<UiRect>(), local,
                                Plane({0, 1, 0}, {0, 0, 0}), back));
    EXPECT_NEAR(glm::length(back), 0, 1e-3f);
    EXPECT_FALSE(ui.WorldToLocal(*cam, *w->GetComponent<UiRect>(), {0, 40, -30}, local));
}

}  // namespace
