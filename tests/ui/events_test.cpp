#include "tests/ui/ui_fixture.h"

using namespace engine;

namespace {

class EventsTest : public mergetd::test::UiTest {
protected:
    // Canvas units are pixels * 2 at 540x960; boxes below are in canvas units.
    static glm::vec2 Px(float cx, float cy) { return {cx * 0.5f, cy * 0.5f}; }
};

TEST_F(EventsTest, TopmostRaycastTargetWinsAndNonTargetsLetHitsThrough) {
    auto* back = Box(*canvas, "back", 100, 100, 400, 400)->AddComponent<Image>();
    auto* front = Box(*canvas, "front", 200, 200, 200, 200)->AddComponent<Image>();
    auto* label = Box(*canvas, "label", 200, 200, 200, 200)->AddComponent<Label>();  // not a target
    Entity* ghost = Box(*canvas, "ghost", 100, 100, 400, 400);
    ghost->AddComponent<Image>();
    ghost->AddComponent<UiGroup>()->blocksPointer = false;
    (void)label;

    EXPECT_EQ(ui().HitTest(Px(300, 300)), front);  // over both: the later (upper) one
    EXPECT_EQ(ui().HitTest(Px(150, 150)), back);   // only the back one
    EXPECT_EQ(ui().HitTest(Px(50, 50)), nullptr);
    front->raycastTarget = false;
    EXPECT_EQ(ui().HitTest(Px(300, 300)), back);
    back->entity().SetActive(false);
    EXPECT_EQ(ui().HitTest(Px(300, 300)), nullptr);
}

TEST_F(EventsTest, ClickingAButtonByPositionRaisesOnClickOnce) {
    Entity* e = Box(*canvas, "button", 100, 100, 200, 100);
    e->AddComponent<Image>();
    auto* button = e->AddComponent<Button>();
    int clicks = 0;
    auto sub1 = button->onClick.Subscribe([&] { ++clicks; });

    Click(Px(200, 150));
    EXPECT_EQ(clicks, 1);
    RunFrames(3);
    EXPECT_EQ(clicks, 1);

    // Pressed on it, released elsewhere: no click.
    MouseDown(Px(200, 150));
    EXPECT_TRUE(button->isPressed());
    MouseUp(Px(600, 600));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());

    // A finger tap works the same; both halves in one frame still click once.
    input().PushTouchDown(3, Px(200, 150));
    input().PushTouchUp(3, Px(200, 150));
    RunFrames(3);
    EXPECT_EQ(clicks, 2);

    // Not interactable: the press is swallowed, nothing is raised.
    button->interactable = false;
    Click(Px(200, 150));
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventsTest, AnswersWhetherAPointerIsOverAWidget) {
    Box(*canvas, "panel", 0, 0, 300, 300)->AddComponent<Image>();
    MouseMove(Px(100, 100));
    EXPECT_TRUE(Ui::IsPointerOverWidget(-1));
    MouseMove(Px(500, 500));
    EXPECT_FALSE(Ui::IsPointerOverWidget(-1));
    input().PushTouchDown(7, Px(10, 10));
    input().PushTouchDown(8, Px(800, 800));
    RunFrames(1);
    EXPECT_TRUE(Ui::IsPointerOverWidget(7));
    EXPECT_FALSE(Ui::IsPointerOverWidget(8));
    EXPECT_FALSE(Ui::IsPointerOverWidget(42));  // no such finger
}

// Records the pointer events a widget receives.
class Recorder : public PointerHandler {
public:
    Recorder()
        : PointerHandler(static_cast<uint32_t>(PointerEventKind::Press) |
                         static_cast<uint32_t>(PointerEventKind::Release) |
                         static_cast<uint32_t>(PointerEventKind::Click) |
                         static_cast<uint32_t>(PointerEventKind::DragStart) |
                         static_cast<uint32_t>(PointerEventKind::Drag) |
                         static_cast<uint32_t>(PointerEventKind::DragEnd)) {}
    std::string log;
    glm::vec2 dragged{0.0f};
    void OnPointerPress(PointerEvent&) override { log += "press "; }
    void OnPointerRelease(PointerEvent&) override { log += "release "; }
    void OnPointerClick(PointerEvent&) override { log += "click "; }
    void OnDragStart(PointerEvent&) override { log += "start "; }
    void OnDrag(PointerEvent& e) override { dragged += e.delta; }
    void OnDragEnd(PointerEvent&) override { log += "end "; }
};

TEST_F(EventsTest, DragsBeyondTheThresholdAndRoutesToTheHandlerAboveTheHit) {
    Entity* parent = Box(*canvas, "parent", 0, 0, 600, 600);
    auto* rec = parent->AddComponent<Recorder>();
    // The hit lands on a child image without handlers; the parent's handler takes it.
    Box(*parent, "child", 100, 100, 200, 200)->AddComponent<Image>();

    MouseDown(Px(200, 200));
    MouseMove(Px(200, 200) + glm::vec2(4, 0));  // below the 10-pixel threshold
    EXPECT_EQ(rec->log, "press ");
    MouseMove(Px(200, 200) + glm::vec2(30, 5));
    MouseMove(Px(200, 200) + glm::vec2(50, 5));
    MouseUp(Px(200, 200) + glm::vec2(50, 5));
    // Pressing and dragging the same handler still clicks when released over it.
    EXPECT_EQ(rec->log, "press start release click end ");
    EXPECT_NEAR(rec->dragged.x, 46, 1e-3f);  // the moves after the drag began
}

TEST_F(EventsTest, SliderFollowsThePointerAndToggleGroupKeepsOneOn) {
    Entity* s = Box(*canvas, "slider", 100, 100, 400, 40);
    s->AddComponent<Image>();
    auto* slider = s->AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    float last = -1;
    auto sub2 = slider->onValueChanged.Subscribe([&](float v) { last = v; });
    Click(Px(100 + 400 * 0.26f, 120));
    EXPECT_EQ(slider->value(), 3.0f);
    EXPECT_EQ(last, 3.0f);
    MouseDown(Px(120, 120));
    MouseMove(Px(700, 120));  // dragged past the end: clamped
    MouseUp(Px(700, 120));
    EXPECT_EQ(slider->value(), 10.0f);

    auto* group = canvas->AddComponent<ToggleGroup>();
    Toggle* t[2];
    for (int i = 0; i < 2; ++i) {
        Entity* e = Box(*canvas, i ? "t1" : "t0", 100 + 200.0f * i, 600, 100, 100);
        e->AddComponent<Image>();
        t[i] = e->AddComponent<Toggle>();
        t[i]->SetGroup(group);
    }
    t[0]->SetIsOn(true);
    Click(Px(350, 650));
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[1]->isOn());
    Click(Px(350, 650));  // the last one on stays on
    EXPECT_TRUE(t[1]->isOn());
}

}  // namespace
