#include <gtest/gtest.h>

#include <string>

#include "content/Presentation.h"
#include "content/TowerHub.h"
#include "progression/GameManager.h"
#include "tests/support/tower_field.h"
#include "tests/ui/ui_fixture.h"
#include "ui/level/GameUI.h"
#include "ui/meta/BadgeScreens.h"
#include "ui/meta/TowerScreens.h"

using namespace TowerDefense::UI;
using mergetd::test::TowerField;

namespace {

// The game's hub, built as the level builds it, over the game's towers and a fresh profile.
class HubTest : public mergetd::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        content::RegisterPresentation();
        field.Build();
        gm = field.profile;
        hub = content::BuildTowerHub(*canvas, nullptr);
        RunFrames(1);
    }
    void Open() {
        hub->entity().SetActive(true);
        RunFrames(1);
    }
    // A click at the middle of the widget, through the input, as a player's finger does.
    void Press(const engine::Entity& widget) {
        const engine::UiBox box = widget.GetComponent<engine::UiRect>()->screenBox();
        Click(box.center());
    }
    engine::Entity* Named(const std::string& name) const {
        engine::Entity* found = nullptr;
        engine->ForEachEntity([&](engine::Entity& e) {
            if (!found && e.name == name && e.activeInHierarchy()) found = &e;
        });
        return found;
    }
    TowerScienceData& Science(const std::string& tower) {
        return *gm->GetTowerScienceData(tower);
    }
    void Have(const std::string& tower, int fragments) {
        gm->TowerFragmentsDictionary[GameManager::FragmentKey(tower)] = fragments;
    }

    TowerField field;
    GameManager* gm = nullptr;
    newTowerUI* hub = nullptr;
};

TEST_F(HubTest, ATowerCardOpensItsUpgradeScreen) {
    Open();
    engine::Entity* card = Named("TowerItemMachineGunTower");
    ASSERT_NE(card, nullptr);
    Press(*card);
    TowerUP* up = field.ui->towerUP.get();
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->entity().activeInHierarchy());
    EXPECT_EQ(up->mTowerName, "MachineGunTower");
}

}  // namespace
