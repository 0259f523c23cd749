// Gestures reaching the build flow: the tower-defense schemes on the game's towers and
// placement layout, driven by scripted touches, mouse buttons and keys.
#include <string>

#include "input/InputController.h"
#include "input/TowerDefenseInput.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "tests/support/fixture.h"
#include "tests/support/tower_field.h"
#include "towers/TowerLibrary.h"
#include "ui/common/Widgets.h"
#include "ui/meta/TowerScreens.h"

using namespace TowerDefense;
using State = UI::GameUI::State;

namespace {

class BuildFlowInputTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->CreateEntity("Input")->AddComponent<Core::Input::InputController>();
        field.Build();
        engine::Entity& e = field.ui->entity();
        // Straight down over Level1's layout, so that every area is in view.
        e.transform().SetPosition({0, 120, -4});
        e.transform().LookAt({0, 0, -3});
        camera = e.AddComponent<engine::Camera>();
        camera->fieldOfView = 50;
        touch = e.AddComponent<Input::TowerDefenseTouchInput>();
        mouse = e.AddComponent<Input::TowerDefenseKeyboardMouseInput>();
        switcher = e.AddComponent<Input::TowerDefenseInputSchemeSwitcher>();
        field.Start();
        RunFrames(2);
    }
    engine::InputSystem& in() { return engine->Service<engine::InputSystem>(); }
    glm::vec2 At(int area) {
        const glm::vec3 p = camera->WorldToScreenPoint(field.Area(area)->areaTransform().position());
        return {p.x, p.y};
    }
    // A finger down on one area, gliding to another in eight frames, and up.
    void Drag(int from, int to) {
        const glm::vec2 a = At(from), b = At(to);
        in().PushTouchDown(0, a);
        RunFrames(1);
        for (int i = 1; i <= 8; ++i) {
            in().PushTouchMove(0, a + (b - a) * (i / 8.0f));
            RunFrames(1);
        }
        in().PushTouchUp(0, b);
        RunFrames(2);
    }
    void Key(engine::Key k) {
        in().PushKey(k, true);
        RunFrames(1);
        in().PushKey(k, false);
        RunFrames(1);
    }

    mergetd::test::TowerField field;
    engine::Camera* camera = nullptr;
    Input::TowerDefenseTouchInput* touch = nullptr;
    Input::TowerDefenseKeyboardMouseInput* mouse = nullptr;
    Input::TowerDefenseInputSchemeSwitcher* switcher = nullptr;
};

constexpr int kBench = mergetd::test::TowerField::kFirstBench;
constexpr int kSell = mergetd::test::TowerField::kSellZone;

TEST_F(BuildFlowInputTest, AFingerCarriesTowersToMoveMergeSwapAndSell) {
    struct Case {
        const char* name;
        const char* onTarget;  // a tower of the target area first, or none
        int targetLevel;
        int target;
        // what stands on the target afterwards, and on the home slot
        const char* after;
        int afterLevel;
        bool homeEmpty;
    } cases[] = {
        {"move onto a free pad", nullptr, 0, 2, "MachineGunTower", 0, true},
        {"merge onto an equal tower", "MachineGunTower", 0, 3, "MachineGunTower", 1, true},
        {"swap with another level", "MachineGunTower", 2, 4, "MachineGunTower", 0, false},
        {"a swap with another kind", "CannonTower", 0, 5, "MachineGunTower", 0, false},
    };
    int home = kBench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(field.Place("MachineGunTower", home, 0), nullptr);
        if (c.onTarget) ASSERT_NE(field.Place(c.onTarget, c.target, c.targetLevel), nullptr);
        RunFrames(1);
        Drag(home, c.target);
        EXPECT_EQ(field.ui->state(), State::Normal);
        Towers::Tower* there = field.At(c.target);
        ASSERT_NE(there, nullptr);
        EXPECT_EQ(there->towerName, c.after);
        EXPECT_EQ(there->currentNewLevel, c.afterLevel);
        EXPECT_EQ(field.At(home) == nullptr, c.homeEmpty);
        ++home;
    }

    // The sell zone pays for the tower and takes it away.
    ASSERT_NE(field.Place("MachineGunTower", home, 0), nullptr);
    RunFrames(1);
    const int gold = field.Gold();
    Drag(home, kSell);
    EXPECT_EQ(field.At(home), nullptr);
    EXPECT_GT(field.Gold(), gold);
    EXPECT_EQ(field.ui->state(), State::Normal);
}

TEST_F(BuildFlowInputTest, ADropOffEveryAreaPutsTheTowerBack) {
    Towers::Tower* t = field.Place("MachineGunTower", kBench, 0);
    RunFrames(1);
    // Over a free pad first (the ghost could be dropped there), then off onto the world.
    const glm::vec2 a = At(kBench), pad = At(2), off = At(2) + glm::vec2(0, 25);
    in().PushTouchDown(0, a);
    RunFrames(1);
    for (int i = 1; i <= 6; ++i) {
        in().PushTouchMove(0, a + (pad - a) * (i / 6.0f));
        RunFrames(1);
    }
    EXPECT_TRUE(field.ui->m_GhostPlacementPossible);
    in().PushTouchMove(0, off);
    RunFrames(1);
    EXPECT_FALSE(field.ui->m_GhostPlacementPossible);
    in().PushTouchUp(0, off);
    RunFrames(2);
    EXPECT_EQ(field.At(2), nullptr);
    EXPECT_EQ(field.At(kBench), t);
    EXPECT_EQ(field.ui->state(), State::Normal);
}

TEST_F(BuildFlowInputTest, EscapeClosesTheDialogShownLastBeforeItPauses) {
    in().PushMouseMove({270, 480});
    RunFrames(1);
    auto* first = engine->CreateEntity("First")->AddComponent<TowerDefense::UI::Modal>();
    auto* second = engine->CreateEntity("Second")->AddComponent<TowerDefense::UI::Modal>();
    RunFrames(1);
    EXPECT_TRUE(engine->paused());
    Key(engine::Key::Escape);
    EXPECT_FALSE(second->isShown());
    EXPECT_TRUE(first->isShown());
    Key(engine::Key::Escape);
    EXPECT_FALSE(first->isShown());
    EXPECT_EQ(field.ui->state(), State::Normal);  // no pause menu over what was closed
    EXPECT_FALSE(engine->paused());
    Key(engine::Key::Escape);
    EXPECT_EQ(field.ui->state(), State::Paused);
}

// The tower hub is such a dialog too: Escape closes it instead of opening the pause menu
// over it.
TEST_F(BuildFlowInputTest, EscapeClosesTheTowerHubRatherThanPausingOverIt) {
    in().PushMouseMove({270, 480});
    RunFrames(1);
    auto* hub = engine->CreateEntity("Hub")->AddComponent<TowerDefense::UI::newTowerUI>();
    RunFrames(1);
    EXPECT_EQ(TowerDefense::UI::Modal::Topmost(), hub);
    EXPECT_TRUE(engine->paused());
    Key(engine::Key::Escape);
    EXPECT_FALSE(hub->isShown());
    EXPECT_EQ(field.ui->state(), State::Normal);
    EXPECT_FALSE(engine->paused());
}

TEST_F(BuildFlowInputTest, EscapeCancelsABuildAndPausesFromNormal) {
    in().PushMouseMove({270, 480});
    RunFrames(1);
    ASSERT_TRUE(mouse->enabled());
    // Number key 1: the first tower of the library follows the cursor for purchase.
    Key(engine::Key::Alpha1);
    EXPECT_EQ(field.ui->state(), State::Building);
    Key(engine::Key::Escape);
    EXPECT_EQ(field.ui->state(), State::Normal);
    Key(engine::Key::Escape);
    EXPECT_EQ(field.ui->state(), State::Paused);
    // Paused, the scheme is off and stays off whatever the input does.
    EXPECT_FALSE(mouse->enabled());
    in().PushTouchDown(3, {100, 100});
    RunFrames(1);
    EXPECT_FALSE(touch->enabled());
    in().PushTouchUp(3, {100, 100});
    RunFrames(1);
    field.ui->Unpause();
    RunFrames(1);
    EXPECT_TRUE(mouse->enabled() || touch->enabled());
}

TEST_F(BuildFlowInputTest, NumberKeysBeyondTheLibraryDoNothing) {
    // Two entries the fresh profile can buy (a key picks only a tower the player can buy).
    Towers::TowerLibrary two;
    two.Add((*field.level->towerLibrary)[0]);
    two.Add((*field.level->towerLibrary)[0]);
    const Towers::TowerLibrary* shipped = field.level->towerLibrary;
    field.level->towerLibrary = &two;
    in().PushMouseMove({270, 480});
    RunFrames(1);
    Key(engine::Key::Alpha3);
    EXPECT_EQ(field.ui->state(), State::Normal);
    Key(engine::Key::Alpha2);
    EXPECT_EQ(field.ui->state(), State::Building);
    field.level->towerLibrary = shipped;
}

TEST_F(BuildFlowInputTest, TheMouseDragsAndClicksTowersToo) {
    field.Place("MachineGunTower", kBench, 0);
    field.Place("MachineGunTower", kBench + 1, 0);
    RunFrames(1);
    // Press on the tower, glide, release: carried and dropped.
    in().PushMouseMove(At(kBench));
    RunFrames(1);
    in().PushMouseButton(0, true);
    RunFrames(1);
    for (int i = 1; i <= 6; ++i) {
        in().PushMouseMove(At(kBench) + (At(2) - At(kBench)) * (i / 6.0f));
        RunFrames(1);
    }
    in().PushMouseButton(0, false);
    RunFrames(2);
    ASSERT_NE(field.At(2), nullptr);
    EXPECT_EQ(field.At(kBench), nullptr);
    // Click to pick up, click again elsewhere to drop: onto the equal tower, a merge.
    in().PushMouseMove(At(kBench + 1));
    RunFrames(1);
    in().PushMouseButton(0, true);
    RunFrames(1);
    in().PushMouseButton(0, false);
    RunFrames(1);
    EXPECT_EQ(field.ui->state(), State::Moveing);
    in().PushMouseMove(At(2));
    RunFrames(1);
    in().PushMouseButton(0, true);
    RunFrames(1);
    in().PushMouseButton(0, false);
    RunFrames(2);
    ASSERT_NE(field.At(2), nullptr);
    EXPECT_EQ(field.At(2)->currentNewLevel, 1);
    EXPECT_EQ(field.ui->state(), State::Normal);
}

}  // namespace
