/*
 * Checks three widget behaviours: how a layout group places and measures its children, how
 * selection moves between buttons, and how an overlay with a hole catches pointers. The tests
 * build widgets on the fixture's canvas, then run a layout pass or some frames before reading
 * boxes or sending input, since positions come from that pass. Button presses end up in plain int
 * counters that the tests own, so a click that lands on the wrong widget shows as a wrong count.
 */
#include "platform/ui/hole_overlay.h"
#include "platform/ui/layout_group.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class GeneralWidgetsTest : public mergetd::test::UiTest {
protected:
    // Halves canvas units into pixels, which fits a canvas scale of 0.5: Px(450, 850) is pixel
    // (225, 425).
    static glm::vec2 Px(float cx, float cy) { return {cx * 0.5f, cy * 0.5f}; }
    // The Image gives the pointer something to hit, and the Button turns the hit into onClick. The
    // handler keeps the raw counter pointer, so the int must live as long as clicks can arrive.
    Button* MakeButton(Entity& parent, const char* name, float x, float y, int* clicks) {
        Entity* e = Box(parent, name, x, y, 100, 100);
        e->AddComponent<Image>();
        auto* b = e->AddComponent<Button>();
        m_Subs.push_back(b->onClick.Subscribe([clicks] { ++*clicks; }));
        return b;
    }
    std::vector<Subscription> m_Subs;
};

TEST_F(GeneralWidgetsTest, LayoutGroupPlacesActiveChildrenInOrderAndFitsItsContent) {
    Entity* row = Box(*canvas, "row", 0, 0, 100, 100);
    auto* rowRect = row->GetComponent<UiRect>();
    // With the pivot in the corner, fitting the row from 100 to 120 units leaves its left edge at
    // 0, so the children's x values can be checked as plain numbers.
    rowRect->anchorMin = rowRect->anchorMax = rowRect->pivot = {0, 0};
    auto* group = row->AddComponent<LayoutGroup>();
    group->spacing = 10;
    group->paddingLeft = 5;
    group->paddingRight = 5;
    group->fitContent = true;
    UiRect* a = Box(*row, "a", 999, 999, 40, 20)->GetComponent<UiRect>();
    // Hidden children take neither width nor spacing. If this one counted, the row would be 630
    // wide instead of 120 and b would start at 565 instead of 55.
    UiRect* hidden = Box(*row, "hidden", 0, 0, 500, 20)->GetComponent<UiRect>();
    UiRect* b = Box(*row, "b", 0, 0, 60, 30)->GetComponent<UiRect>();
    hidden->entity().SetActive(false);
    ui().Layout();
    EXPECT_FLOAT_EQ(rowRect->canvasBox().width, 5 + 40 + 10 + 60 + 5);
    EXPECT_FLOAT_EQ(a->canvasBox().x, 5);
    EXPECT_FLOAT_EQ(b->canvasBox().x, 55);
    // Centred across the row by default.
    EXPECT_FLOAT_EQ(a->canvasBox().center().y, 50);

    auto* column = Box(*canvas, "column", 500, 0, 100, 300)->AddComponent<LayoutGroup>();
    column->axis = LayoutGroup::Axis::Vertical;
    column->spacing = 4;
    UiRect* top = Box(column->entity(), "top", 0, 0, 100, 50)->GetComponent<UiRect>();
    UiRect* next = Box(column->entity(), "next", 0, 0, 100, 50)->GetComponent<UiRect>();
    ui().Layout();
    const UiBox col = column->GetComponent<UiRect>()->canvasBox();
    EXPECT_FLOAT_EQ(top->canvasBox().max().y, col.max().y);  // columns run top down
    // 54 is the first child's height of 50 plus the spacing of 4.
    EXPECT_FLOAT_EQ(next->canvasBox().max().y, col.max().y - 54);
}

TEST_F(GeneralWidgetsTest, ArrowKeysFollowNavigationAndReturnSubmits) {
    int leftClicks = 0, midClicks = 0, rightClicks = 0;
    Button* left = MakeButton(*canvas, "left", 100, 500, &leftClicks);
    Button* mid = MakeButton(*canvas, "mid", 300, 500, &midClicks);
    Button* right = MakeButton(*canvas, "right", 500, 500, &rightClicks);
    int selections = 0;
    auto sub = right->onSelect.Subscribe([&] { ++selections; });

    // Automatic navigation finds the neighbour in that direction.
    mid->Select();
    input().PushKey(Key::RightArrow, true);
    RunFrames(1);
    EXPECT_TRUE(right->isSelected());
    EXPECT_EQ(selections, 1);
    input().PushKey(Key::RightArrow, false);
    // Return acts on the selected button and raises the same onClick as a pointer click.
    input().PushKey(Key::Return, true);
    RunFrames(1);
    EXPECT_EQ(rightClicks, 1);
    input().PushKey(Key::Return, false);

    // Explicit links win, an empty link goes nowhere.
    right->navigation.mode = Navigation::Mode::Explicit;
    // The automatic search would meet mid first, so getting left shows that the link decided.
    right->navigation.selectOnLeft = left;
    EXPECT_EQ(right->FindSelectable({-1, 0}), left);
    EXPECT_EQ(right->FindSelectable({1, 0}), nullptr);
    // A press selects; a hidden selection is dropped.
    Click(Px(350, 550));
    EXPECT_TRUE(mid->isSelected());
    mid->entity().SetActive(false);
    // No frame runs after the deactivation, so the selection must already read as null here.
    EXPECT_EQ(ui().selected(), nullptr);
    EXPECT_EQ(midClicks, 1);
    EXPECT_EQ(leftClicks, 0);
}

TEST_F(GeneralWidgetsTest, HoleOverlayPassesPointersOnlyThroughItsHole) {
    int underHole = 0, underBand = 0;
    Button* target = MakeButton(*canvas, "target", 400, 800, &underHole);
    MakeButton(*canvas, "other", 100, 100, &underBand);
    Entity* overlayEntity = Box(*canvas, "overlay", 0, 0, 100, 100);
    // Stretched over the canvas; the 100x100 box it starts with would not reach the button at
    // (150, 150).
    overlayEntity->GetComponent<UiRect>()->Stretch();
    overlayEntity->SetActive(false);  // built whole, as a scene builds it, then shown
    auto* overlay = overlayEntity->AddComponent<HoleOverlay>();
    overlay->target = target->GetComponent<UiRect>();
    int own = 0;
    MakeButton(*overlayEntity, "own", 100, 400, &own);
    overlayEntity->SetActive(true);
    RunFrames(2);  // laid out, bands placed around the target

    // Valid means that the overlay takes the hit itself, so false over the hole lets the pointer
    // reach the target.
    EXPECT_FALSE(overlay->IsRaycastLocationValid(Px(450, 850)));
    EXPECT_TRUE(overlay->IsRaycastLocationValid(Px(150, 150)));
    Click(Px(450, 850));
    Click(Px(150, 150));
    EXPECT_EQ(underHole, 1);
    EXPECT_EQ(underBand, 0);  // caught by the overlay

    // The button the overlay holds (its way out) is over the bands, made later as they are.
    Click(Px(150, 450));
    EXPECT_EQ(own, 1);

    overlay->SetEnabled(false);  // switched off, it catches nothing
    EXPECT_FALSE(overlay->IsRaycastLocationValid(Px(150, 150)));
    Click(Px(150, 150));
    EXPECT_EQ(underBand, 1);
}

}  // namespace
