// The battle's tower widgets on the game's towers and layout: the range rings, the selected
// tower's panel, the side bar with its developer tools, and the keys of the battle.
#include <fstream>
#include <set>
#include <string>

#include "content/TowerPanels.h"
#include "input/InputController.h"
#include "input/KeyBindings.h"
#include "input/TowerDefenseInput.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "tests/support/fixture.h"
#include "tests/support/game_run.h"
#include "tests/support/tower_field.h"
#include "towers/Affectors.h"
#include "towers/Targetter.h"
#include "towers/TowerLevel.h"
#include "towers/TowerLibrary.h"
#include "ui/common/Widgets.h"
#include "ui/level/BuildSidebar.h"
#include "ui/level/GameSpeedControl.h"
#include "ui/level/RadiusVisualizerController.h"
#include "ui/level/TowerUI.h"

using namespace TowerDefense;
using State = UI::GameUI::State;

namespace {

// Sets up a running battle for each test: field and widgets are built first, then field.Start()
// and two frames let them wake, and only then are the three widget pointers taken. Tests act
// through field.ui or a named widget, then usually run a frame before reading the result, to give
// the widgets an update.
class TowerPanelsTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(540, 960);
        engine::Fonts::SetCurrent(nullptr);
        // The flag is set before the panels are built: with it off, the side bar has no
        // DevClearSave widget at all.
        UI::BuildSidebar::EnableDeveloperTools(developerTools);
        engine->CreateEntity("Input")->AddComponent<Core::Input::InputController>();
        field.Build(100);
        engine::Entity& e = field.ui->entity();
        // Straight down over Level1's layout, every area in view.
        e.transform().SetPosition({0, 120, -4});
        e.transform().LookAt({0, 0, -3});
        camera = e.AddComponent<engine::Camera>();
        camera->fieldOfView = 50;
        e.AddComponent<Input::TowerDefenseKeyboardMouseInput>();
        e.AddComponent<UI::GameSpeedControl>();
        content::BuildTowerPanels(*field.ui);
        field.Start();
        RunFrames(2);
        rings = field.ui->radiusVisualizerController.get();
        panel = field.ui->towerUI.get();
        sidebar = engine->FindObjectOfType<UI::BuildSidebar>();
    }
    void TearDown() override {
        // EnableDeveloperTools is a static switch that outlives this fixture, so it is turned off
        // again here, or a later test in the same process could start with the tools on.
        UI::BuildSidebar::EnableDeveloperTools(false);
        engine->SetGameSpeed(1);
        EngineTest::TearDown();
    }
    // Follows the tower's current level to the sphere whose radius its ring shows, so a test can
    // change the reach directly. It holds only for a tower whose first radius visualizer is an
    // AttackAffector with a sphere as its targetter's collider.
    engine::SphereCollider* RangeOf(Towers::Tower* t) {
        auto* attack = dynamic_cast<Affectors::AttackAffector*>(
            t->currentTowerLevel->GetRadiusVisualizers().at(0));
        return dynamic_cast<engine::SphereCollider*>(attack->towerTargetter->attachedCollider.get());
    }
    engine::Entity* Ring(int i) { return rings->m_RadiusVisualizers.at(static_cast<size_t>(i)).get(); }
    // Takes the first entity with this name and ignores later ones, or returns null when there is
    // none. Inactive entities are searched as well, which the checks on hidden buttons such as
    // TowerUpgrade rely on.
    engine::Entity* Widget(const std::string& name) {
        engine::Entity* found = nullptr;
        engine->ForEachEntity([&](engine::Entity& e) {
            if (!found && e.name == name) found = &e;
        });
        return found;
    }
    engine::Button* ButtonNamed(const std::string& name) {
        engine::Entity* e = Widget(name);
        return e ? e->GetComponent<engine::Button>() : nullptr;
    }
    std::string TextOf(const std::string& name) {
        engine::Entity* e = Widget(name);
        const engine::Label* l = e ? e->GetComponentInChildren<engine::Label>() : nullptr;
        return l ? l->text : "<none>";
    }
    // Press and release each get a frame of their own, so the game sees the key go down and is
    // ready for the same key again afterwards.
    void Key(engine::Key k) {
        auto& in = engine->Service<engine::InputSystem>();
        in.PushKey(k, true);
        RunFrames(1);
        in.PushKey(k, false);
        RunFrames(1);
    }

    // SetUp reads this once, so a derived fixture has to set it before calling the base SetUp.
    bool developerTools = false;
    mergetd::test::TowerField field;
    engine::Camera* camera = nullptr;
    UI::RadiusVisualizerController* rings = nullptr;
    UI::TowerUI* panel = nullptr;
    UI::BuildSidebar* sidebar = nullptr;
};

class DeveloperToolsTest : public TowerPanelsTest {
protected:
    void SetUp() override {
        developerTools = true;
        TowerPanelsTest::SetUp();
    }
};

constexpr int kBench = mergetd::test::TowerField::kFirstBench;

TEST_F(TowerPanelsTest, ASelectedTowerShowsItsRangeRingWhichFollowsItsReach) {
    ASSERT_NE(rings, nullptr);
    Towers::Tower* t = field.Place("MachineGunTower", 0, 0);
    RunFrames(1);
    field.ui->SelectTower(t);
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    EXPECT_FLOAT_EQ(rings->shownRadius(0), 9.0f);
    ASSERT_TRUE(Ring(0)->activeSelf());
    // The scale is the diameter, twice the radius: 9 gives 18 here, and 13.5 gives 27 below.
    EXPECT_FLOAT_EQ(Ring(0)->transform().localScale().x, 18.0f);
    EXPECT_NEAR(Ring(0)->transform().position().x, t->transform().position().x, 1e-4);
    EXPECT_NEAR(Ring(0)->transform().position().z, t->transform().position().z, 1e-4);
    // A wider reach (what a range buff gives) widens the shown ring in the next frame.
    RangeOf(t)->radius = 13.5f;
    RunFrames(1);
    EXPECT_FLOAT_EQ(rings->shownRadius(0), 13.5f);
    EXPECT_FLOAT_EQ(Ring(0)->transform().localScale().z, 27.0f);
    field.ui->DeselectTower();
    // No frame is run before this check: deselecting has to hide the ring at once.
    EXPECT_EQ(rings->shownCount(), 0);
    EXPECT_FALSE(Ring(0)->activeSelf());
}

TEST_F(TowerPanelsTest, CarriedAndBuildGhostsShowTheirRingAndItGoesWithThem) {
    Towers::Tower* t = field.Place("MachineGunTower", kBench, 0);
    RunFrames(1);
    field.ui->SetToMoveMode(t);
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    const engine::Transform& ghost = field.ui->m_CurrentTower->transform();
    field.ui->MoveGhostToArea(field.Area(3), {0, 0});
    // The ring is compared with wherever the ghost is after thirty frames, not with the area's
    // position, so the check holds even while the ghost is still gliding.
    RunFrames(30);
    EXPECT_NEAR(Ring(0)->transform().position().x, ghost.position().x, 1e-3);
    field.ui->CancelGhostPlacement(true);
    RunFrames(1);
    EXPECT_EQ(rings->shownCount(), 0);
    EXPECT_FALSE(Ring(0)->activeSelf());
    // A build ghost is a library prototype: it shows the reach its template was made with.
    field.ui->SetToBuildMode(const_cast<Towers::Tower*>(field.level->towerLibrary->Find("CannonTower")));
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    EXPECT_FLOAT_EQ(rings->shownRadius(0), 11.0f);
    field.ui->CancelGhostPlacement(false);
    RunFrames(1);
    EXPECT_EQ(rings->shownCount(), 0);
    // A tower sold while selected takes its ring and its panel along.
    field.ui->SelectTower(t);
    RunFrames(1);
    field.ui->SellSelectedTower();
    RunFrames(2);
    EXPECT_EQ(rings->shownCount(), 0);
    EXPECT_FALSE(panel->isShown());
    // The rings are made again when they were destroyed behind the controller's back.
    engine->Destroy(Ring(0));
    // Ring(0) is looked up anew at the end, so the controller must have put a live entity in the
    // same slot for the selection of the new tower.
    RunFrames(1);
    Towers::Tower* u = field.Place("CannonTower", 1, 0);
    RunFrames(1);
    field.ui->SelectTower(u);
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    EXPECT_TRUE(Ring(0)->activeSelf());
}

TEST_F(TowerPanelsTest, ARangeBadgeWidensTheRingOfAStandingTowerAndOfABuildGhostAlike) {
    // A range badge of the machine gun's type, Promote1 5: five percent further.
    ASSERT_NE(field.profile->GetTowerBadgeData(130021), nullptr);
    // DecodeId works from the id, so the id is set first. The index is both the key in
    // TowerBadgeList and what EquipmentBadge gets to find the badge, so the two have to agree.
    TowerBadge badge;
    badge.id = 130021;
    badge.DecodeId();
    badge.index = 1;
    field.profile->TowerBadgeList[badge.index] = badge;
    field.profile->EquipmentBadge(0, 0, badge.index);
    // A guard for the numbers below: a plain reach of 9.0 times 1.05 gives the 9.45 expected of
    // both the standing tower and the ghost.
    ASSERT_FLOAT_EQ(field.profile->RangeBuffFactor(0), 1.05f);
    Towers::Tower* t = field.Place("MachineGunTower", 0, 0);
    RunFrames(1);
    field.ui->SelectTower(t);
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    EXPECT_NEAR(rings->shownRadius(0), 9.45f, 1e-4);
    field.ui->DeselectTower();
    field.ui->SetToBuildMode(const_cast<Towers::Tower*>(field.level->towerLibrary->Find("MachineGunTower")));
    RunFrames(1);
    ASSERT_EQ(rings->shownCount(), 1);
    EXPECT_NEAR(rings->shownRadius(0), 9.45f, 1e-4);
    field.ui->CancelGhostPlacement(false);
    // Another type's ghost keeps its own reach.
    field.ui->SetToBuildMode(const_cast<Towers::Tower*>(field.level->towerLibrary->Find("CannonTower")));
    RunFrames(1);
    EXPECT_FLOAT_EQ(rings->shownRadius(0), 11.0f);
}

TEST_F(TowerPanelsTest, ThePanelShowsTheTowerAndSellsOnlyAfterTheConfirmation) {
    ASSERT_NE(panel, nullptr);
    Towers::Tower* t = field.Place("MachineGunTower", 0, 2);
    RunFrames(1);
    EXPECT_FALSE(panel->isShown());
    field.ui->SelectTower(t);
    RunFrames(1);
    ASSERT_TRUE(panel->isShown());
    EXPECT_EQ(TextOf("TowerName"), "机枪塔");
    // Levels count from zero in the code and from one on the panel: Place was given 2, and the
    // label reads 3.
    EXPECT_EQ(TextOf("TowerLevelText"), "等级 3");
    EXPECT_EQ(TextOf("TowerRange"), "射程 9.0");
    EXPECT_EQ(TextOf("TowerHealth"), "生命 120/120");
    EXPECT_EQ(TextOf("TowerSell"), "出售 +2");
    // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
    // damage figure open.
    EXPECT_EQ(TextOf("TowerDps").rfind("每秒伤害 ", 0), 0u);
    // One level entity: nothing to upgrade to, so no upgrade button.
    EXPECT_FALSE(Widget("TowerUpgrade")->activeSelf());
    // Beside the tower, not over it, and inside the screen.
    const engine::UiBox box = panel->panelRectTransform->screenBox();
    // The point is projected by the same camera into screen pixels, so it can be compared with the
    // panel's box. Only the tower's origin must stay clear of the panel, not its whole model.
    const glm::vec3 at = camera->WorldToScreenPoint(t->transform().position());
    EXPECT_FALSE(box.Contains({at.x, at.y}));
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.width, 540);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.y + box.height, 960);

    const int gold = field.Gold();
    ButtonNamed("TowerSell")->Press();
    RunFrames(1);
    EXPECT_EQ(field.At(0), t) << "one press only asks";
    EXPECT_EQ(field.Gold(), gold);
    EXPECT_TRUE(Widget("TowerSellConfirm")->activeSelf());
    EXPECT_FALSE(Widget("TowerSell")->activeSelf());
    ButtonNamed("TowerSellConfirm")->Press();
    RunFrames(2);
    EXPECT_EQ(field.At(0), nullptr);
    EXPECT_EQ(field.Gold(), gold + 2);
    EXPECT_FALSE(panel->isShown());

    // Showing again starts from the first step; closing or the end of the game hides it.
    Towers::Tower* u = field.Place("CannonTower", 1, 0);
    RunFrames(1);
    field.ui->SelectTower(u);
    RunFrames(1);
    EXPECT_TRUE(Widget("TowerSell")->activeSelf());
    EXPECT_FALSE(Widget("TowerSellConfirm")->activeSelf());
    ButtonNamed("TowerClose")->Press();
    RunFrames(1);
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(field.ui->isTowerSelected());
    field.ui->SelectTower(u);
    field.ui->GameOver();
    RunFrames(1);
    EXPECT_FALSE(panel->isShown());
}

TEST_F(TowerPanelsTest, TheSideBarListsTheLibraryAndBuysOnlyWhatThePlayerCanBuy) {
    ASSERT_NE(sidebar, nullptr);
    const auto buttons = sidebar->buttons();
    ASSERT_EQ(static_cast<int>(buttons.size()), field.level->towerLibrary->Count());
    int purchasable = 0;
    for (UI::TowerSpawnButton* b : buttons) {
        ASSERT_NE(Widget("Spawn" + b->m_Tower->towerName), nullptr);
        EXPECT_EQ(b->buyButton->interactable, b->purchasable()) << b->m_Tower->towerName;
        EXPECT_EQ(b->buttonText->text, "4");
        purchasable += b->purchasable();
    }
    // Both kinds have to occur, or the checks on locked and on open buttons would pass without
    // testing anything.
    ASSERT_GT(purchasable, 0);
    ASSERT_LT(purchasable, static_cast<int>(buttons.size())) << "a fresh profile has locked types";
    // Too little gold: nothing takes a press, with the invalid colour; enough again, it does.
    field.level->currency->TryPurchase(field.Gold() - 3);
    // All but 3 gold is now spent, one short of the price of 4. The single coin added further down
    // makes exactly 4, which tests the boundary, and the purchase then leaves 0.
    RunFrames(1);
    for (UI::TowerSpawnButton* b : buttons) {
        EXPECT_FALSE(b->buyButton->interactable);
        EXPECT_FLOAT_EQ(b->energyIcon->color.g, b->energyInvalidColor.g);
    }
    field.level->currency->AddCurrency(1, nullptr);
    RunFrames(1);
    UI::TowerSpawnButton* open = nullptr;
    for (UI::TowerSpawnButton* b : buttons) {
        EXPECT_EQ(b->buyButton->interactable, b->purchasable());
        if (b->purchasable() && !open) open = b;
    }
    ASSERT_NE(open, nullptr);
    open->buyButton->Press();
    RunFrames(1);
    EXPECT_NE(field.At(kBench), nullptr);
    EXPECT_EQ(field.Gold(), 0);
    // Dragged off, a locked tower is never carried to be bought.
    for (UI::TowerSpawnButton* b : buttons)
        if (!b->purchasable()) sidebar->OnButtonDraggedOff(b->m_Tower.get());
    EXPECT_EQ(field.ui->state(), State::Normal);
}

TEST_F(TowerPanelsTest, WithoutTheDeveloperFlagTheCheatsAndTheResetDoNothing) {
    EXPECT_EQ(Widget("DevClearSave"), nullptr);
    field.profile->SaveLeveIndex(7);
    const int gold = field.Gold();
    // The calls go straight to the handlers, past any button, so hiding the buttons is not enough
    // to pass: each handler has to hold back by itself.
    sidebar->AddCurrency(1000);
    sidebar->StartWaveButtonPressed();
    sidebar->Debug_AddTowerFragments();
    EXPECT_FALSE(sidebar->ClearSave());
    // Called twice because the reset needs two requests; a single refusal would look the same as
    // the first, asking step.
    EXPECT_FALSE(sidebar->ClearSave());
    EXPECT_FALSE(sidebar->clearSaveArmed());
    EXPECT_EQ(field.Gold(), gold);
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 7);
    EXPECT_EQ(engine::Prefs().GetInt("mJobFragments", 0), 0);
}

TEST_F(DeveloperToolsTest, TheResetAsksTwiceAndTheQuestionLapses) {
    ASSERT_NE(ButtonNamed("DevClearSave"), nullptr);
    field.profile->SaveLeveIndex(7);
    ButtonNamed("DevClearSave")->Press();
    EXPECT_TRUE(sidebar->clearSaveArmed());
    EXPECT_EQ(TextOf("DevClearSave"), "再按清档");
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 7) << "one press never wipes";
    // Another developer button in between lets the question lapse.
    ButtonNamed("DevAddGold")->Press();
    EXPECT_FALSE(sidebar->clearSaveArmed());
    EXPECT_EQ(TextOf("DevClearSave"), "清档");
    // So does waiting past the confirmation time: the next press asks again.
    ButtonNamed("DevClearSave")->Press();
    RunSeconds(sidebar->confirmSeconds + 0.5);
    EXPECT_FALSE(sidebar->clearSaveArmed());
    // This false means the call only armed the question again, which makes the call below the
    // second press in time.
    EXPECT_FALSE(sidebar->ClearSave());
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 7);
    // Two presses in time reset the profile.
    EXPECT_TRUE(sidebar->ClearSave());
    // A reset writes starting values rather than just removing keys: a missing key would read as
    // -1 in both lines.
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 0);
    EXPECT_EQ(engine::Prefs().GetInt("m_GoldCoin", -1), 16);
}

TEST_F(TowerPanelsTest, EveryBattleKeyDoesOneThingAndSpeedKeysPickNoTower) {
    std::set<engine::Key> seen;
    for (const auto& binding : Core::Input::Keys::All())
        EXPECT_TRUE(seen.insert(binding.key).second)
            << "key " << static_cast<int>(binding.key) << " (" << binding.action << ") is bound twice";
    // The speed keys set the speed and leave the build flow alone ...
    Key(Core::Input::Keys::kSpeed2);
    EXPECT_EQ(engine->gameSpeed(), 2);
    EXPECT_EQ(field.ui->state(), State::Normal);
    Key(Core::Input::Keys::kSpeed4);
    EXPECT_EQ(engine->gameSpeed(), 4);
    Key(Core::Input::Keys::kSpeed1);
    EXPECT_EQ(engine->gameSpeed(), 1);
    // ... and a number key picks a tower the player can buy, leaving the speed alone.
    Key(Core::Input::Keys::TowerPick(0));
    // Pick 0 stands for the first library entry, which a fresh profile can buy, so Building shows
    // the key was taken. Back then cancels the ghost, which the locked keys below need to start
    // from Normal.
    EXPECT_EQ(field.ui->state(), State::Building);
    EXPECT_EQ(engine->gameSpeed(), 1);
    Key(Core::Input::Keys::kBack);
    EXPECT_EQ(field.ui->state(), State::Normal);
    // A locked tower's key does nothing.
    const auto* library = field.level->towerLibrary;
    for (int i = 0; i < library->Count(); ++i) {
        // Open types are skipped because their keys would enter Building and spoil the state for
        // the entries after them.
        if (UI::TowerSpawnButton::IsPurchasable(*(*library)[i], field.profile)) continue;
        Key(Core::Input::Keys::TowerPick(i));
        EXPECT_EQ(field.ui->state(), State::Normal) << (*library)[i]->towerName;
    }
}

// Headless, a script taps a tower to select it, reads its panel and sells it in two taps.
TEST(TowerPanelScript, ATapSelectsATowerItsPanelReadsAndSellsOnTheSecondTap) {
    mergetd::test::TempDir dir;
    // Each line is a time, a command and its arguments. The first sale tap comes before the label
    // is read at 8.5, because TowerSellConfirm appears only once TowerSell has been tapped.
    const std::string script =
        "5.0 tap buy\n"
        "6.0 drag bench:0 pad:4\n"
        "7.0 tap pad:4\n"
        "7.5 label widget:TowerName\n"
        "7.6 label widget:TowerRange\n"
        "8.0 tap widget:TowerSell\n"
        "8.5 label widget:TowerSellConfirm\n"
        "9.0 tap widget:TowerSellConfirm\n"
        // Dragged off the side bar, a tower is bought where it is dropped
        // (the finger drags the button, not the map under it).
        "10.0 drag widget:SpawnMachineGunTower pad:5\n";
    const mergetd::test::HeadlessRun run = mergetd::test::RunScript(script, "--start-level 1", dir);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> labels = mergetd::test::Labels(run);
    std::vector<std::string> actions;
    // Keeps the area of the latest build event; -1 remains when there was none. After the run it
    // belongs to the last buy, dropped on pad 5.
    int lastArea = -1;
    for (const auto& l : run.lines) {
        if (l["event"] == "build") {
            actions.push_back(l["action"].get<std::string>());
            lastArea = l["area"].get<int>();
        }
    }
    const std::vector<std::string> expectedLabels = {"机枪塔", "射程 9.0", "确认出售"};
    // These match the script's tap at 5.0, drag at 6.0, confirmation at 9.0 and drag at 10.0. The
    // taps at 7.0 and 8.0 add no entry, as selecting and asking are not build actions.
    const std::vector<std::string> expectedActions = {"buy", "move", "sell", "buy"};
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(actions, expectedActions);
    EXPECT_EQ(lastArea, 5);
}

}  // namespace
