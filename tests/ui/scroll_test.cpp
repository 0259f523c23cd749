#include "platform/render/frame_renderer.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class ScrollTest : public mergetd::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A 400x400 viewport at (100, 100) over a 400x1000 list whose top starts at the top.
        Entity* v = Box(*canvas, "view", 100, 100, 400, 400);
        v->AddComponent<Image>();
        v->AddComponent<RectClip>();
        scroll = v->AddComponent<ScrollView>();
        scroll->horizontal = false;
        scroll->inertia = false;
        Entity* c = UiBuild::Rect(*v, "content", {0.5f, 1}, {0, 0}, {400, 1000});
        scroll->content = c->GetComponent<UiRect>();
        // A button near the bottom of the list, hidden below the viewport at first.
        Entity* b = UiBuild::Rect(*c, "item", {0.5f, 0}, {0, 50}, {300, 100});
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        clickSub = button->onClick.Subscribe([this] { ++clicks; });
        RunFrames(1);
    }
    void Drag(glm::vec2 from, glm::vec2 to) {
        MouseDown(from);
        for (int i = 1; i <= 4; ++i) MouseMove(from + (to - from) * (i / 4.0f));
        MouseUp(to);
    }
    ScrollView* scroll = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    engine::Subscription clickSub;
};

TEST_F(ScrollTest, ClampsItsContentAndNormalisedPosition) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);  // top shown
    // Dragging the content down past its top edge changes nothing (screen y grows upwards).
    Drag({150, 230}, {150, 150});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);
    // Dragging up by far more than the hidden 600 units stops at the bottom edge.
    Drag({150, 60}, {150, 240});  // 180 px = 360 units
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 360.0f / 600.0f, 1e-3f);
    Drag({150, 60}, {150, 240});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-4f);
    // The wheel scrolls and is clamped too.
    input().PushMouseMove({150, 150});
    input().PushWheel(-100);
    RunFrames(1);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
}

TEST_F(ScrollTest, ClipsDrawingAndHitsToTheViewport) {
    // The item lies inside the canvas but below the viewport: clipped away.
    const glm::vec2 itemCentre = {150, 50 + 0.5f * (100 - 600 + 100)};  // px
    const UiBox box = button->GetComponent<UiRect>()->screenBox();
    ASSERT_TRUE(box.Contains(glm::vec2(box.center())));
    EXPECT_LT(box.y + box.height, 50.0f);  // below the viewport's bottom edge (50 px)
    EXPECT_EQ(ui().HitTest(box.center()), nullptr);
    Click(box.center());
    EXPECT_EQ(clicks, 0);
    (void)itemCentre;

    // Drawing: the item's triangles carry the viewport as their clip rectangle.
    FrameRenderer renderer;
    DrawList list;
    BuiltinFont font;
    renderer.Build(list, font, nullptr);
    bool clipped = false;
    for (const DrawCommand& c : list.commands())
        if (c.clipW > 0) {
            clipped = true;
            EXPECT_EQ(c.clipX, 50);
            EXPECT_EQ(c.clipW, 200);
            EXPECT_EQ(c.clipY, 960 - 250);  // top-left origin for the backend
            EXPECT_EQ(c.clipH, 200);
        }
    EXPECT_TRUE(clipped);

    // Scrolled to the bottom the item shows and clicks.
    scroll->SetVerticalNormalizedPosition(0);
    RunFrames(1);
    const UiBox shown = button->GetComponent<UiRect>()->screenBox();
    Click(shown.center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, DraggingFromAButtonScrollsWithoutClicking) {
    scroll->SetVerticalNormalizedPosition(0);
    RunFrames(1);
    const glm::vec2 c = button->GetComponent<UiRect>()->screenBox().center();
    Drag(c, c - glm::vec2(0, 60));
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(scroll->verticalNormalizedPosition(), 0.1f);
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ScrollTest, ADestroyedContentIsNoLongerScrolled) {
    // Lists are rebuilt by destroying their content; the view must not keep using the old one.
    engine::Destroy(&scroll->content->entity());
    RunFrames(1);
    EXPECT_EQ(scroll->content, nullptr);
    Drag({300, 300}, {300, 360});
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

}  // namespace
