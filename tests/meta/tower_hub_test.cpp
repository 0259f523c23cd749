/*
 * Drives the tower hub and the screens it opens through real engine frames and simulated clicks,
 * then compares labels, button states and profile data with hand-worked values. Most tests follow
 * one path: write stars, fragments, materials or badges into the profile, open the hub, press a
 * card or slot, and read what the opened screen shows. The profile reached through gm is the
 * shared state, so a press that spends or equips something is checked there as well as on the
 * widgets. Profile values are written before the screen that reads them is opened. The last two
 * tests need no hub: one checks number formatting, the other the shipped badge table against the
 * icon list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "content/Icons.h"
#include "content/MetaSprites.h"
#include "content/Presentation.h"
#include "content/TowerHub.h"
#include "platform/core/engine.h"
#include "progression/GameManager.h"
#include "tests/support/tower_field.h"
#include "tests/ui/ui_fixture.h"
#include "ui/level/GameUI.h"
#include "ui/meta/BadgeScreens.h"
#include "ui/meta/TowerScreens.h"

using namespace TowerDefense::UI;
using mergetd::test::TowerField;
using TowerDefense::Game::TowerBadgeData;

namespace {

// The game's hub, built as the level builds it, over the game's towers and a fresh profile
// with a small badge table of its own.
class HubTest : public mergetd::test::UiTest {
protected:
    // The order matters: the base fixture comes first, the field then supplies the profile, and
    // the badge table is replaced before the hub is built over it. The single frame at the end
    // lets the new hub run once before a test touches it.
    void SetUp() override {
        UiTest::SetUp();
        content::RegisterPresentation();
        field.Build();
        gm = field.profile;
        auto& t = gm->TowerBadgeDataDictionary;
        t.clear();
        // Each family gets four consecutive ids, one per level, so 100021 to 100024 are levels 1
        // to 4. The first three rows need 100 experience and the last needs 0, which is how a top
        // level looks in this table.
        for (int lv = 0; lv < 4; ++lv) {
            t[10001 + lv] = Row(10001 + lv, 0, lv < 3 ? 100 : 0);     // UAV (attack)
            t[20001 + lv] = Row(20001 + lv, 1, lv < 3 ? 100 : 0);     // frost (attack)
            t[100021 + lv] = Row(100021 + lv, 9, lv < 3 ? 100 : 0);   // attack consolidation
            t[140021 + lv] = Row(140021 + lv, 13, 0);                 // secondary
        }
        hub = content::BuildTowerHub(*canvas, nullptr);
        RunFrames(1);
    }
    // Every row gives 60 experience when its badge is consumed, so two of them add 120. Name and
    // tip carry the id, which lets a label be traced to the row it came from.
    static TowerBadgeData Row(int id, int image, int exp) {
        TowerBadgeData r;
        r.id = id;
        r.Exp = exp;
        r.AddExp = 60;
        r.ImageIndex = image;
        r.name = "徽章" + std::to_string(id);
        r.tips = "说明" + std::to_string(id);
        return r;
    }
    // A new badge, unplaced unless a slot is given; its index.
    int Give(int id, int type = 100, int slot = 100, int exp = 0) {
        TowerBadge b;
        b.id = id;
        b.DecodeId();
        b.subId = 140021;
        b.Exp = exp;
        // One past the largest key in use, or 1 for an empty list. Badges given in sequence
        // therefore have rising indices, which the tests rely on when they expect list entries in
        // the order given.
        b.index = gm->TowerBadgeList.empty() ? 1 : gm->TowerBadgeList.rbegin()->first + 1;
        b.TowerLevelType = type;
        b.levelIndex = slot;
        gm->TowerBadgeList[b.index] = b;
        // A placed badge is recorded on both sides: the badge holds its type and slot, and the
        // lattice cell holds the badge's index. Type 100 means unplaced and has no cell to write.
        if (type != 100) gm->GetTowerBadgeLattice(type, slot)->TowerBadgeIndex = b.index;
        return b.index;
    }
    void Open() {
        hub->entity().SetActive(true);
        RunFrames(1);
    }
    // A click at the middle of the widget, through the input, as a player's finger does.
    void Press(const engine::Entity& widget) {
        RunFrames(1);  // laid out
        Click(widget.GetComponent<engine::UiRect>()->screenBox().center());
    }
    // The fatal assertion leaves only this helper, not the calling test, which carries on after
    // the failure is recorded.
    void Press(const engine::Component* widget) {
        ASSERT_NE(widget, nullptr);
        Press(widget->entity());
    }
    // Entities inactive in the hierarchy are skipped, so a name that exists only on a closed
    // screen gives null. The walk cannot be stopped early, hence the check that keeps the first
    // match.
    engine::Entity* Named(const std::string& name) const {
        engine::Entity* found = nullptr;
        engine->ForEachEntity([&](engine::Entity& e) {
            if (!found && e.name == name && e.activeInHierarchy()) found = &e;
        });
        return found;
    }
    TowerItem* Card(const std::string& subject) const {
        engine::Entity* e = Named("TowerItem" + subject);
        return e ? e->GetComponent<TowerItem>() : nullptr;
    }
    // Matches on the slot's own type and index rather than its position in the list. Gives null
    // when no slot fits.
    TowerBadgeLevelItemUi* Slot(int type, int index) const {
        for (const auto& ref : hub->m_TowerBadgeLevelItemUiList)
            if (ref && ref->TowerLevelType == type && ref->levelIndex == index) return ref.get();
        return nullptr;
    }
    // A reference into the profile, so assigning through it sets up the tower's state. The tower
    // name must be one the profile knows, since the pointer is dereferenced unchecked.
    TowerScienceData& Science(const std::string& tower) {
        return *gm->GetTowerScienceData(tower);
    }
    // Replaces the count instead of adding to it, so a test can call it again for each case.
    void Have(const std::string& tower, int fragments) {
        gm->TowerFragmentsDictionary[GameManager::FragmentKey(tower)] = fragments;
    }
    // A missing label reads as "?", which keeps it apart from a label that is present but empty
    // and turns a null into a failed comparison.
    static std::string Text(const engine::Ref<engine::Label>& l) { return l ? l->text : "?"; }
    static std::string Caption(const engine::Ref<engine::Button>& b) {
        const engine::Label* l = b ? ButtonLabel(*b) : nullptr;
        return l ? l->text : "?";
    }
    // Looks at the entity's own flag, not its parents', so a mark can count as shown while its
    // screen is closed. A null reference counts as not shown.
    static bool Shown(const engine::Ref<engine::Entity>& e) { return e && e->activeSelf(); }
    // Both accessors give the same class but separate instances: one serves the tower cards, the
    // other the city and post cards.
    TowerUP* TowerScreen() const { return field.ui->towerUP.get(); }
    TowerUP* CityScreen() const { return field.ui->CityUP.get(); }
    TowerBadgeUpUi& Panel() const { return *hub->m_TowerBadge; }

    TowerField field;
    GameManager* gm = nullptr;
    newTowerUI* hub = nullptr;
};

// Three stars and four fragments are chosen so that the card's label and its bar can be checked
// against the same ratio, 4 of 6.
TEST_F(HubTest, ShowsEveryTowerTypeWithItsStarsAndFragmentsAndPausesWithoutThePauseMenu) {
    Science("MachineGunTower").StarLevel = 3;
    Have("MachineGunTower", 4);
    // The build flow holds the upgrade screens from the first frame on, before any opening.
    EXPECT_NE(field.ui->towerUP.get(), nullptr);
    EXPECT_NE(field.ui->CityUP.get(), nullptr);
    Open();
    EXPECT_TRUE(hub->holdsPause());
    EXPECT_EQ(field.ui->state(), GameUI::State::Normal);  // the pause menu follows this state
    for (const char* name : {"MachineGunTower", "CannonTower", "FrostTower", "VenomTower", "StormTower"})
        EXPECT_NE(Card(name), nullptr) << name;
    TowerItem* gun = Card("MachineGunTower");
    EXPECT_EQ(Text(gun->m_name), "机枪塔");
    EXPECT_EQ(Text(gun->mLevel), "3");
    EXPECT_EQ(Text(gun->mTowerFragmentText), "4/6");
    EXPECT_NEAR(gun->mProgress->fraction(), 4.0f / 6.0f, 1e-5f);
    hub->CloseUi();
    EXPECT_FALSE(hub->holdsPause());
    EXPECT_FALSE(hub->entity().activeSelf());
}

// At three stars the price is 6 fragments and 900 materials. The cases sit on that edge: exactly 6
// and 900 is enough, while 5 fragments or 899 materials alone is refused. The two scores are those
// of three and four stars, 300 apart.
TEST_F(HubTest, TheTowerScreenShowsScoresAndCostsAndOffersThePromotionOnlyWhenBothAreOwned) {
    struct Case {
        int fragments, materials;
        bool offered;
    } cases[] = {{6, 900, true}, {5, 900, false}, {6, 899, false}, {50, 5000, true}};
    Open();
    for (const Case& c : cases) {
        Science("MachineGunTower").StarLevel = 3;
        Have("MachineGunTower", c.fragments);
        gm->m_UrbanMaterials = c.materials;
        Press(Card("MachineGunTower"));
        TowerUP* up = TowerScreen();
        ASSERT_TRUE(up && up->entity().activeInHierarchy());
        EXPECT_EQ(Text(up->m_score_now), "1350");
        EXPECT_EQ(Text(up->m_score_next), "1650");
        EXPECT_EQ(Text(up->mBelowTowerFragmentText), std::to_string(c.fragments) + "/6");
        EXPECT_EQ(Text(up->mUrbanMaterialsText), "900");
        EXPECT_EQ(up->mPromoteTowerScienceLevel_Btn->interactable, c.offered) << c.fragments;
        EXPECT_EQ(Shown(up->mIsLevel), c.offered);
        EXPECT_EQ(Caption(up->mPromoteTowerScienceLevel_Btn), c.offered ? "升星" : "材料不足");
        // Closed in each round so that the next press on the card opens the screen afresh with the
        // new amounts.
        up->Close();
    }
}

// Starting at four stars with 1000 materials, the promotion leaves 0, so this step costs exactly
// 1000.
TEST_F(HubTest, APromotionShowsTheStarReachedAndItsGain) {
    Science("MachineGunTower").StarLevel = 4;
    Have("MachineGunTower", 7);
    gm->m_UrbanMaterials = 1000;
    Open();
    Press(Card("MachineGunTower"));
    Press(TowerScreen()->mPromoteTowerScienceLevel_Btn.get());
    EXPECT_EQ(Science("MachineGunTower").StarLevel, 5);
    EXPECT_EQ(gm->m_UrbanMaterials, 0);
    TowerUPShow* show = TowerScreen()->mTowerUPShow.get();
    ASSERT_TRUE(show->entity().activeInHierarchy());
    // The expected figures come from the game's own star function instead of constants. The first
    // line shows the totals at five stars, the second the difference between five and four.
    int e5 = 0, m5 = 0, e4 = 0, m4 = 0;
    GameManager::GetStarLevel(0, 5, e5, m5);
    GameManager::GetStarLevel(0, 4, e4, m4);
    EXPECT_EQ(Text(show->mLevel), "5");
    EXPECT_EQ(Text(show->m_StarLevelText_now), std::to_string(m5) + ",星阶:" + std::to_string(e5));
    EXPECT_EQ(Text(show->m_StarLevelText__next),
              std::to_string(m5 - m4) + ",星阶:" + std::to_string(e5 - e4));
    // The hub's card and total follow.
    EXPECT_EQ(Text(Card("MachineGunTower")->mLevel), "5");
    EXPECT_EQ(Text(hub->m_TotalStarLevel0Text), "总星数：" + std::to_string(gm->GetTotalStarLevel(0)));
}

// Fragments and materials are plentiful, so the star limit of 40 is the only reason left for the
// button to be off.
TEST_F(HubTest, AtTheHighestStarThePromotionShowsAsAtMaximumAndIsDisabled) {
    Science("VenomTower").isUnlock = true;
    Science("VenomTower").StarLevel = 40;
    Have("VenomTower", 500);
    gm->m_UrbanMaterials = 1000000;
    Open();
    TowerItem* card = Card("VenomTower");
    EXPECT_TRUE(Shown(card->mIsStarMax));
    EXPECT_FALSE(Shown(card->mIsLevel));
    Press(card);
    TowerUP* up = TowerScreen();
    EXPECT_FALSE(up->mPromoteTowerScienceLevel_Btn->interactable);
    EXPECT_EQ(Caption(up->mPromoteTowerScienceLevel_Btn), "已满星");
    EXPECT_FALSE(Shown(up->mIsLevel));
    // The click goes through the input and lands on a disabled button, so neither the star nor the
    // 500 fragments may change.
    Press(up->mPromoteTowerScienceLevel_Btn.get());
    EXPECT_EQ(Science("VenomTower").StarLevel, 40);
    EXPECT_EQ(gm->GetTowerFragments("VenomTower"), 500);
}

// Both upgrades cost 3 pieces and 200 materials here. Having 3 and 200 passes; 199 materials, or
// fewer than 3 pieces, is reported as missing material.
TEST_F(HubTest, TheCityAndJobScreensTellWhatIsMissing) {
    struct Case {
        const char* subject;
        int pieces, materials;
        const char* ratio;
        const char* caption;
    } cases[] = {
        {"City", 2, 5000, "2/3", "材料不足"}, {"City", 3, 200, "3/3", "升星"},
        {"City", 3, 199, "3/3", "材料不足"},  {"post", 3, 200, "3/3", "升级"},
        {"post", 1, 200, "1/3", "材料不足"},
    };
    Open();
    for (const Case& c : cases) {
        // The city spends one counter and the post the other; setting both to the same number lets
        // one table of cases serve both.
        gm->m_PrestigeBadge = gm->mJobFragments = c.pieces;
        gm->m_UrbanMaterials = c.materials;
        // Held at a fixed level because the expected ratio depends on the price at that level.
        gm->mJobLevel = 2;
        Press(Card(c.subject));
        TowerUP* up = CityScreen();
        ASSERT_TRUE(up && up->entity().activeInHierarchy());
        EXPECT_EQ(Text(up->m_name), std::string(c.subject) == "City" ? "城市升级" : "岗位升级");
        EXPECT_EQ(Text(up->mTowerFragmentText), c.ratio);
        EXPECT_NEAR(up->mProgress->fraction(), c.pieces / 3.0f, 1e-5f);
        EXPECT_EQ(Caption(up->mPromoteTowerScienceLevel_Btn), c.caption) << c.subject << c.pieces;
        EXPECT_EQ(up->mPromoteTowerScienceLevel_Btn->interactable, std::string(c.caption) != "材料不足");
        up->Close();
    }
    // Upgrading the city from its screen.
    gm->m_PrestigeBadge = 3;
    gm->m_UrbanMaterials = 200;
    // Read before the press, so the check holds whatever level the fresh profile starts at.
    const int city = gm->m_CityLevel;
    Press(Card("City"));
    Press(CityScreen()->mPromoteTowerScienceLevel_Btn.get());
    EXPECT_EQ(gm->m_CityLevel, city + 1);
    EXPECT_EQ(Text(CityScreen()->mCityLextText), std::to_string(city + 1));
    EXPECT_EQ(Text(Card("City")->mLevel), std::to_string(city + 1));
}

// The machine gun and the storm tower are two models of type 0, and the fresh profile uses the
// first. Choosing the storm tower sets the choice for type 0 to 1, closes the screen and moves the
// selection mark from one card to the other.
TEST_F(HubTest, TheModelButtonIsOffForTheModelInUseAndSwitchesToAnotherAndCloses) {
    Science("StormTower").isUnlock = true;
    Open();
    Press(Card("MachineGunTower"));
    EXPECT_FALSE(TowerScreen()->mActivation_Btn->interactable);
    TowerScreen()->Close();
    Press(Card("StormTower"));
    ASSERT_TRUE(TowerScreen()->mActivation_Btn->interactable);
    Press(TowerScreen()->mActivation_Btn.get());
    EXPECT_EQ(gm->GetTowerChoiceId(0), 1);
    EXPECT_FALSE(TowerScreen()->entity().activeSelf());
    EXPECT_TRUE(Shown(Card("StormTower")->mSelection));
    EXPECT_FALSE(Shown(Card("MachineGunTower")->mSelection));
}

TEST_F(HubTest, SlotsOpenAtTenTwentyThirtyAndFortyStarsOfTheirType) {
    // Type 0 is the machine gun and the storm tower; each other type has one tower.
    struct Case {
        int type;
        const char* tower;
        int stars;
        bool open[4];
    } cases[] = {
        {0, "MachineGunTower", 9, {false, false, false, false}},
        {0, "MachineGunTower", 19, {true, false, false, false}},
        {0, "MachineGunTower", 20, {true, true, false, false}},
        {1, "CannonTower", 20, {true, true, false, false}},
        {2, "FrostTower", 35, {true, true, true, false}},
        {3, "VenomTower", 40, {true, true, true, true}},
    };
    // Slot j opens at 10 × (j + 1) stars: 19 stars open only slot 0, 20 open slots 0 and 1, and 35
    // open three. The total expected for type 0 equals the machine gun's stars alone, so the storm
    // tower must contribute none.
    for (const Case& c : cases) {
        Science(c.tower).StarLevel = c.stars;
        // The hub is still active from the previous case, and activating it again would change
        // nothing. Closing it first makes the opening a real one that picks up the new stars.
        hub->entity().SetActive(false);
        Open();
        EXPECT_EQ(hub->TotalStarLevelText(c.type)->text, "总星数：" + std::to_string(c.stars));
        for (int j = 0; j < 4; ++j) {
            TowerBadgeLevelItemUi* slot = Slot(c.type, j);
            EXPECT_EQ(slot->isOpen(), c.open[j]) << c.tower << " " << c.stars << " slot " << j;
            EXPECT_EQ(Shown(slot->m_islock), !c.open[j]);
            EXPECT_EQ(slot->m_Button->interactable, c.open[j]);
            EXPECT_EQ(Text(slot->m_Text), c.open[j] ? "已解锁" : "");
        }
    }
    // The types in use run from 0 to 3; a type on either side of that range has no open slot,
    // however large the second argument.
    EXPECT_FALSE(TowerBadgeLevelItemUi::IsOpen(4, 1000));
    EXPECT_FALSE(TowerBadgeLevelItemUi::IsOpen(-1, 1000));
}

// Ten stars open just the first slot. Pressing it while empty goes straight to the change panel,
// whereas a filled slot leads to the detail view first.
TEST_F(HubTest, AnEmptySlotOpensTheChangePanelListingOnlyUnplacedBadgesAndEquipsThePick) {
    Science("MachineGunTower").StarLevel = 10;
    const int first = Give(20001);
    const int second = Give(100021);
    const int placed = Give(100022, 3, 0);  // in another type's slot: never listed
    Open();
    Press(Slot(0, 0));
    TowerBadgeUpUi& panel = Panel();
    ASSERT_TRUE(panel.entity().activeInHierarchy());
    EXPECT_EQ(Text(panel.m_Tips), "更换徽章");
    EXPECT_FALSE(panel.m_Image->entity().activeSelf());
    EXPECT_FALSE(panel.m_Unload_Btn->interactable);
    ASSERT_EQ(panel.mScreenList.size(), 2u);
    // Unplaced badges are listed by rising index, so the first one given is also the one selected
    // at the start, and that is what the equip button places.
    EXPECT_EQ(panel.mScreenList[0].index, first);
    EXPECT_EQ(panel.mScreenList[1].index, second);
    EXPECT_EQ(panel.mSelectionIndex, 0);
    EXPECT_TRUE(panel.Entry(0)->m_isSelect);
    Press(panel.m_equipment.get());
    EXPECT_EQ(gm->GetTowerBadgeLattice(0, 0)->TowerBadgeIndex, first);
    // Rebuilt by the event: the badge now in the slot is shown and no longer listed.
    ASSERT_EQ(panel.mScreenList.size(), 1u);
    EXPECT_EQ(panel.mScreenList[0].index, second);
    EXPECT_TRUE(panel.m_Unload_Btn->interactable);
    EXPECT_EQ(Text(panel.m_LevelText), "LV.1");
    EXPECT_EQ(Text(panel.m_TypeText), "攻击类型");
    EXPECT_EQ(Text(Slot(0, 0)->m_Text), "LV.1");
    EXPECT_TRUE(Slot(0, 0)->m_Image->entity().activeSelf());
    for (const TowerBadge& b : panel.mScreenList) EXPECT_NE(b.index, placed);
    // Taking it out lists it again.
    Press(panel.m_Unload_Btn.get());
    // An index of -1 marks an empty cell. The badge taken out returns to the list, which holds two
    // entries again.
    EXPECT_EQ(gm->GetTowerBadgeLattice(0, 0)->TowerBadgeIndex, -1);
    EXPECT_EQ(panel.mScreenList.size(), 2u);
}

// Badges 20001 and 10001 are both of the attack kind, and 20 stars open the second slot, so the
// clash of kinds is the only ground for refusal.
TEST_F(HubTest, ASecondAttackBadgeOnATypeIsRefusedAndTheListStays) {
    Science("MachineGunTower").StarLevel = 20;
    Give(20001, 0, 0);
    const int uav = Give(10001);
    Open();
    // The arguments are type, slot and mode, where 0 changes the badge and 1 strengthens it.
    hub->OpenTowerBadgeUp(0, 1, 0);
    TowerBadgeUpUi& panel = Panel();
    ASSERT_EQ(panel.mScreenList.size(), 1u);
    Press(panel.m_equipment.get());
    // Both sides of the placement are checked: the cell stays empty and the badge keeps type 100,
    // so a refusal leaves no half-made link.
    EXPECT_EQ(gm->GetTowerBadgeLattice(0, 1)->TowerBadgeIndex, -1);
    EXPECT_EQ(gm->TowerBadgeList.at(uav).TowerLevelType, 100);
    ASSERT_EQ(panel.mScreenList.size(), 1u);
    EXPECT_FALSE(Text(panel.m_Hint).empty());
}

// The slot badge starts with 10 of the 100 experience it needs, and each badge consumed adds 60.
// Two picks make 130, which raises it to level 2 with 30 left over.
TEST_F(HubTest, StrengtheningPreviewsTheExperienceAndConsumesThePickedBadges) {
    Science("MachineGunTower").StarLevel = 10;
    const int slotBadge = Give(100021, 0, 0, 10);
    const int a = Give(10001), b = Give(20001), c = Give(100021);
    Open();
    Press(Slot(0, 0));
    TowermiddleUI* detail = hub->m_TowermiddleUI.get();
    ASSERT_TRUE(detail->entity().activeInHierarchy());
    EXPECT_EQ(Text(detail->m_TypeText), "属性类型");
    // The second tip belongs to the secondary row, found through the badge's subId and not its own
    // id.
    EXPECT_EQ(Text(detail->m_Tips2), "说明140021");
    detail->OnBtn_Strengthen();
    TowerBadgeUpUi& panel = Panel();
    EXPECT_EQ(Text(panel.m_Tips), "强化徽章");
    // Nothing is picked yet, so there is nothing to confirm.
    EXPECT_FALSE(panel.m_ok->interactable);
    EXPECT_EQ(Text(panel.m_progressText), "10/100");
    ASSERT_EQ(panel.mScreenList.size(), 3u);
    Press(panel.Entry(0));
    Press(panel.Entry(1));
    // The text shows the raw sum, 10 + 60 + 60, even past the requirement, while the bar stops at
    // full.
    EXPECT_EQ(Text(panel.m_progressText), "130/100");
    EXPECT_FLOAT_EQ(panel.m_progress->fraction(), 1.0f);
    EXPECT_TRUE(panel.m_ok->interactable);
    Press(panel.Entry(1));  // a second tap unpicks
    EXPECT_EQ(Text(panel.m_progressText), "70/100");
    Press(panel.Entry(1));
    Press(panel.m_ok.get());
    // Only the two picked badges leave the profile; the third, never picked, stays and is the one
    // entry left in the list.
    EXPECT_FALSE(gm->TowerBadgeList.count(a));
    EXPECT_FALSE(gm->TowerBadgeList.count(b));
    EXPECT_TRUE(gm->TowerBadgeList.count(c));
    EXPECT_EQ(gm->TowerBadgeList.at(slotBadge).level, 2);
    EXPECT_EQ(gm->TowerBadgeList.at(slotBadge).Exp, 30);
    EXPECT_EQ(Text(panel.m_progressText), "30/100");
    ASSERT_EQ(panel.mScreenList.size(), 1u);
    // The picks are cleared together with the badges, so no index of a consumed badge carries over
    // into the next strengthening.
    EXPECT_TRUE(panel.mAddScreenList.empty());
}

TEST_F(HubTest, ATopLevelBadgeReadsFullAndTakesNothing) {
    Science("MachineGunTower").StarLevel = 10;
    const int top = Give(100024, 0, 0, 0);  // its row needs 0: the bar must not divide by it
    const int food = Give(10001);
    Open();
    hub->OpenTowerBadgeUp(0, 0, 1);
    TowerBadgeUpUi& panel = Panel();
    EXPECT_EQ(Text(panel.m_progressText), "0/0");
    EXPECT_FLOAT_EQ(panel.m_progress->fraction(), 1.0f);
    // Picking a badge normally enables the confirm button; at the top level it has to stay off.
    Press(panel.Entry(0));
    EXPECT_FALSE(panel.m_ok->interactable);
    // Called directly to get past the disabled button: the method itself must refuse, keeping the
    // food badge and level 4 and giving a hint.
    panel.AddLevel();
    EXPECT_TRUE(gm->TowerBadgeList.count(food));
    EXPECT_EQ(gm->TowerBadgeList.at(top).level, 4);
    EXPECT_FALSE(Text(panel.m_Hint).empty());
}

// Two different gaps are covered: a row whose picture number lies outside the list, and a badge id
// that has no row. Both still show their level, since that comes from the badge and not from the
// table.
TEST_F(HubTest, APictureOutsideTheListAndABadgeWithoutARowShowNoPicture) {
    Science("MachineGunTower").StarLevel = 20;
    gm->TowerBadgeDataDictionary[20001].ImageIndex = 999;
    Give(20001, 0, 0);
    Give(90011, 0, 1);  // no row in the table
    // Left unplaced so that the strengthening list also contains an entry without a row.
    Give(90011);
    Open();
    EXPECT_FALSE(Slot(0, 0)->m_Image->entity().activeSelf());
    EXPECT_EQ(Text(Slot(0, 0)->m_Text), "LV.1");
    EXPECT_FALSE(Slot(0, 1)->m_Image->entity().activeSelf());
    EXPECT_EQ(Text(Slot(0, 1)->m_Text), "LV.1");
    // The detail view is filled by the first badge and closed, so that leftover text would show
    // when the second badge, which has no row, is opened.
    Press(Slot(0, 0));
    hub->m_TowermiddleUI->Close();
    Press(Slot(0, 1));
    TowermiddleUI* detail = hub->m_TowermiddleUI.get();
    EXPECT_TRUE(detail->entity().activeInHierarchy());
    EXPECT_EQ(Text(detail->m_nameText), "未知徽章");  // nothing left from the first badge
    EXPECT_EQ(Text(detail->m_Tips1), "");
    hub->OpenTowerBadgeUp(0, 1, 1);
    TowerBadgeUpUi& panel = Panel();
    EXPECT_EQ(Text(panel.m_nameText), "未知徽章");
    EXPECT_EQ(Text(panel.m_progressText), "0/0");
    // Without a row the requirement is 0, and dividing 0 by 0 would give NaN.
    EXPECT_FALSE(std::isnan(panel.m_progress->fraction()));
    ASSERT_EQ(panel.mScreenList.size(), 1u);
    EXPECT_EQ(Text(panel.Entry(0)->m_LevelText), "");
    EXPECT_EQ(field.ui->BadgeSprite(-1), "");
    EXPECT_EQ(field.ui->BadgeSprite(999), "");
}

// A requirement of 0 or less counts as met and gives a full bar, an excess such as 9 of 3 is cut
// to 1, and NaN becomes an empty bar.
TEST(TowerScreenFormat, BarsAndScores) {
    EXPECT_FLOAT_EQ(TowerScreen::Fraction(5, 0), 1.0f);
    EXPECT_FLOAT_EQ(TowerScreen::Fraction(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(TowerScreen::Fraction(2, 3), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(TowerScreen::Fraction(9, 3), 1.0f);
    EXPECT_FLOAT_EQ(TowerScreen::Fraction(std::nan(""), 3), 0.0f);
    // For type 0 the score is 450 plus 300 per star: 1350 at three and 1650 at four. Index 7 with
    // one star gives 750, the same as type 0 would.
    struct Case {
        int typeIndex, stars, score;
    } scores[] = {{0, 3, 1350}, {0, 4, 1650}, {1, 0, 650}, {2, 1, 1600}, {3, 2, 3600}, {7, 1, 750}};
    for (const Case& c : scores) EXPECT_EQ(TowerScreen::ModelScore(c.typeIndex, c.stars), c.score);
    // Whole numbers lose their decimal part, while a real fraction is kept.
    EXPECT_EQ(TowerScreen::Plain(2.5f), "2.5");
    EXPECT_EQ(TowerScreen::Plain(9.0f), "9");
}

}  // namespace

namespace {

TEST(MetaSprites, EveryBadgePictureTheShippedTableNamesIsAnIcon) {
    // The path is built from the source directory, so the test does not depend on where it is
    // started.
    std::ifstream in(std::string(MERGETD_SOURCE_DIR) + "/assets/data/towerbadgedata.txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::map<int, TowerBadgeData> rows;
    TowerDefense::Game::ParseTowerBadgeData(text.str(), rows);
    // With no rows the loop below would check nothing and pass, so an unreadable or unparsed table
    // has to stop the test here.
    ASSERT_FALSE(rows.empty());
    std::set<std::string> icons;
    for (const content::IconRow& row : content::IconTable()) icons.insert(row.name);
    const auto& pictures = content::BadgeSpriteNames();
    for (const auto& [id, row] : rows) {
        // Fatal because the next line uses this number as an index into the picture list. The name
        // found there must in turn be in the icon table, or the badge would have no picture to
        // draw.
        ASSERT_LT(row.ImageIndex, static_cast<int>(pictures.size())) << id;
        EXPECT_TRUE(icons.count(pictures[static_cast<size_t>(row.ImageIndex)])) << id;
    }
}

}  // namespace
