/*
 * Checks where rectangles end up after a layout pass, which of them are drawn, and in what order.
 * Widgets are built once, then the screen size, visibility or parent changes, and Layout or a
 * frame has to run before the boxes and the draw list are read again. Expectations are in canvas
 * units, which are pixels divided by the canvas scale factor; screenBox is the pixel counterpart.
 */
#include <cmath>

#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class LayoutTest : public mergetd::test::UiTest {};

// One screen size with its scale, the square root of (width / 1080) * (height / 1920). For
// 1440x1920 that is sqrt(1.3333 * 1), about 1.1547.
struct ScreenCase {
    int width, height;
    float scale;  // expected canvas scale factor (reference 1080x1920, match 0.5)
};

TEST_F(LayoutTest, AnchoredWidgetsFollowTheScreenAtTwoSizes) {
    // Top-left corner badge, a bottom bar stretched with margins, a centred dialog with a child
    // in its upper-right corner, and a widget scaled by its entity's scale.
    Entity* badge = UiBuild::Rect(*canvas, "badge", {0, 1}, {20, -30}, {200, 100});
    Entity* bar = canvas->CreateChild("bar");
    auto* barRect = bar->AddComponent<UiRect>();
    barRect->Stretch(40, 0, 40, 0);
    // Pulling the upper anchor down to the bottom edge ends the vertical stretch, so size.y
    // becomes the bar's height, and the pivot at y 0 makes it grow upwards from the edge. This has
    // to follow Stretch, whose vertical span it replaces.
    barRect->anchorMax.y = 0;
    barRect->pivot = {0.5f, 0};
    barRect->size.y = 160;
    Entity* dialog = UiBuild::Rect(*canvas, "dialog", {0.5f, 0.5f}, {0, 0}, {600, 400});
    Entity* close = UiBuild::Rect(*dialog, "close", {1, 1}, {-10, -10}, {80, 80});
    dialog->transform().SetLocalScale({0.5f, 0.5f, 1});

    const ScreenCase cases[] = {
        {540, 960, 0.5f}, {1080, 1920, 1.0f}, {1440, 1920, std::sqrt(1.3333334f)}};
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Screen::SetSize(c.width, c.height);
        ui().Layout();
        const float s = canvas->GetComponent<Canvas>()->scaleFactor();
        EXPECT_NEAR(s, c.scale, 1e-4f);
        // The first two sizes both give a 1080x1920 canvas and differ just in scale. The third
        // gives about 1247x1663, so there the anchors really have to move the widgets.
        const float W = c.width / s, H = c.height / s;  // canvas units

        const UiBox b = badge->GetComponent<UiRect>()->canvasBox();
        EXPECT_NEAR(b.x, 20, 1e-3f);
        // The -30 offset is measured from the top anchor to the badge's own top edge, because its
        // pivot sits in the same corner as its anchor.
        EXPECT_NEAR(b.y + b.height, H - 30, 1e-3f);
        EXPECT_NEAR(b.width, 200, 1e-3f);
        // Pixels follow the scale.
        EXPECT_NEAR(badge->GetComponent<UiRect>()->screenBox().width, 200 * s, 1e-3f);

        const UiBox bb = barRect->canvasBox();
        EXPECT_NEAR(bb.x, 40, 1e-3f);
        EXPECT_NEAR(bb.width, W - 80, 1e-3f);
        EXPECT_NEAR(bb.y, 0, 1e-3f);
        EXPECT_NEAR(bb.height, 160, 1e-3f);

        const UiBox d = dialog->GetComponent<UiRect>()->canvasBox();
        EXPECT_NEAR(d.center().x, W / 2, 1e-3f);
        EXPECT_NEAR(d.center().y, H / 2, 1e-3f);
        EXPECT_NEAR(d.width, 300, 1e-3f);  // scaled by one half
        const UiBox x = close->GetComponent<UiRect>()->canvasBox();
        EXPECT_NEAR(x.width, 40, 1e-3f);
        // The dialog's scale of one half also shrinks the child's offset, from 10 units to 5.
        EXPECT_NEAR(x.x + x.width, d.x + d.width - 5, 1e-3f);
        EXPECT_NEAR(x.y + x.height, d.y + d.height - 5, 1e-3f);
    }
}

TEST_F(LayoutTest, HiddenSubtreesAreNotLaidOutOrDrawn) {
    Entity* panel = UiBuild::Rect(*canvas, "panel", {0.5f, 0.5f}, {0, 0}, {100, 100});
    panel->AddComponent<Image>();
    Entity* nested = UiBuild::Rect(*canvas, "nested", {0.5f, 0.5f}, {0, 0}, {100, 100});
    nested->AddComponent<Canvas>();
    nested->AddComponent<Image>();
    ui().Layout();
    EXPECT_EQ(ui().drawOrder().size(), 2u);
    panel->SetActive(false);
    // The two panels are hidden in different ways: the first by its inactive entity, the second by
    // its disabled Canvas while its entity stays active.
    nested->GetComponent<Canvas>()->SetEnabled(false);
    ui().Layout();
    EXPECT_TRUE(ui().drawOrder().empty());
    EXPECT_FALSE(nested->GetComponent<UiRect>()->visible());
}

TEST_F(LayoutTest, CanvasesDrawInSortOrder) {
    Entity* top = UiBuild::Canvas("top", 5);
    UiBuild::AddImage(*top, "a", {0.5f, 0.5f}, {0, 0}, {10, 10}, Color{});
    UiBuild::AddImage(*canvas, "b", {0.5f, 0.5f}, {0, 0}, {10, 10}, Color{});
    ui().Layout();
    // Stops the test here on a wrong count, before the entries are indexed. Entry 0 is drawn first
    // and so lies underneath; a was added before b but comes last because of its canvas.
    ASSERT_EQ(ui().drawOrder().size(), 2u);
    EXPECT_EQ(ui().drawOrder()[0].rect->entity().name, "b");
    EXPECT_EQ(ui().drawOrder()[1].rect->entity().name, "a");
}

}  // namespace

namespace {

// A rectangle moved out of its canvas keeps answering after the canvas is gone (it measures in
// plain canvas units then) instead of reaching into the destroyed canvas.
TEST_F(LayoutTest, ARectangleOutlivingItsCanvasMeasuresWithoutIt) {
    Entity* loose = UiBuild::Rect(*canvas, "loose", {0, 0}, {10, 10}, {100, 50});
    auto* rect = loose->GetComponent<UiRect>();
    ui().Layout();
    ASSERT_NE(rect->canvas(), nullptr);
    const float s = canvas->GetComponent<Canvas>()->scaleFactor();
    EXPECT_NEAR(rect->screenBox().width, 100 * s, 1e-3f);
    // Detached before the canvas is destroyed, otherwise the rectangle would go down with its
    // parent and rect would dangle.
    loose->transform().SetParent(nullptr, false);
    engine->Destroy(canvas);
    RunFrames(1);
    EXPECT_EQ(rect->canvas(), nullptr);
    EXPECT_NEAR(rect->screenBox().width, 100, 1e-3f);
}

}  // namespace
