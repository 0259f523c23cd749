/*
 * Plays through the build actions on a tower field: buying, merging, swapping, moving, selling,
 * automatic merging and pausing. SetUp builds and starts the field; tests then set levels or boost
 * time on the profile, act through the UI object, and check slots, gold and the standing towers.
 * Changing the job level takes effect on the slots through InitPlacementPostList, so that call
 * follows it. Tests that loop over cases call TearDown and SetUp themselves, so tower pointers
 * must not be carried from one case to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/persistence/persistence.h"
#include "tests/support/fixture.h"
#include "tests/support/tower_field.h"
#include "towers/TowerLibrary.h"

using mergetd::test::TowerField;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::Placement::TowePlacementStatus;
using TowerDefense::UI::GameUI;

namespace {

class BuildFlowTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        field.Build();
        field.Start();
    }
    int Count() const { return static_cast<int>(field.Standing().size()); }

    TowerField field;
};

// City level 3 gives a tower with level value 2, for 12 gold. The second purchase finds the first
// slot taken and goes to the next one.
TEST_F(BuildFlowTest, BuysIntoTheFirstFreeOpenBenchSlotAtCityLevelMinusOne) {
    field.profile->m_CityLevel = 3;
    const int gold = field.Gold();
    Tower* t = field.ui->purchaseTower();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->placementArea.get(), field.Area(TowerField::kFirstBench));
    EXPECT_EQ(t->currentNewLevel, 2);
    EXPECT_EQ(t->towerName, "MachineGunTower");  // the only type unlocked at first
    EXPECT_EQ(field.Gold(), gold - 12);
    EXPECT_EQ(field.ui->purchaseTower()->placementArea.get(), field.Area(TowerField::kFirstBench + 1));
}

TEST_F(BuildFlowTest, RefusedPurchasesChargeNothing) {
    struct Case {
        const char* name;
        std::function<void(TowerField&)> arrange;
    };
    // Each arrangement leaves one reason to refuse. Job level 1 opens a single bench slot, which
    // one purchase fills; the gold case adds 3 minus the current gold, a negative amount that
    // leaves 3.
    const Case cases[] = {
        {"bench full",
         [](TowerField& f) {
             while (f.ui->purchaseTower()) {
             }
         }},
        {"only closed slots free",
         [](TowerField& f) {
             f.profile->mJobLevel = 1;
             f.ui->InitPlacementPostList();
             f.ui->purchaseTower();
         }},
        {"too little gold",
         [](TowerField& f) { f.level->currency->AddCurrency(3 - f.Gold(), nullptr); }},
        {"nothing unlocked",
         [](TowerField& f) {
             for (auto& [key, science] : f.profile->TowerScienceDataDictionary)
                 science.isUnlock = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the SetUp the framework or the previous case ran, so the calls stay paired; the
        // framework's own TearDown closes the last case.
        TearDown();
        SetUp();
        c.arrange(field);
        // Taken after the arrangement, which may itself have bought towers and spent gold.
        const int gold = field.Gold();
        const int towers = Count();
        EXPECT_EQ(field.ui->purchaseTower(), nullptr);
        EXPECT_EQ(field.Gold(), gold);
        EXPECT_EQ(Count(), towers);
    }
}

TEST_F(BuildFlowTest, JobLevelOpensTheFirstBenchSlots) {
    field.profile->mJobLevel = 7;
    field.ui->InitPlacementPostList();
    for (int id = 0; id < 10; ++id) {
        auto* area = field.Area(TowerField::kFirstBench + id);
        // The id counts from the start of the bench, not over all the areas of the field.
        EXPECT_EQ(area->GetId(), id);
        EXPECT_EQ(area->GetTowePlacementStatus(),
                  id < 7 ? TowePlacementStatus::ready : TowePlacementStatus::Close);
        EXPECT_EQ(area->GetPlacementTile()->entity().activeSelf(), id >= 7) << "the closed cover";
    }
}

// Two towers of level 4 become one of level 5 in the target's slot, area 2. The source's slot must
// also accept a tower again, not just look empty.
TEST_F(BuildFlowTest, EqualTowersMergeIntoTheNextLevelOnTheTargetAndFreeTheSource) {
    Tower* source = field.Place("MachineGunTower", TowerField::kFirstBench, 4);
    Tower* target = field.Place("MachineGunTower", 2, 4);
    Tower* merged = field.ui->CombinationTower(source, target);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->currentNewLevel, 5);
    EXPECT_EQ(field.At(2), merged);
    EXPECT_EQ(field.At(TowerField::kFirstBench), nullptr);
    EXPECT_EQ(field.Area(TowerField::kFirstBench)->Fits({0, 0}, {1, 1}),
              TowerDefense::Towers::Placement::TowerFitStatus::Fits);
    EXPECT_EQ(Count(), 1);
    // Different levels or kinds do not merge, and nothing changes.
    Tower* other = field.Place("MachineGunTower", 3, 4);
    // Level 4 against level 5: refused with null, and both towers stay.
    EXPECT_EQ(field.ui->CombinationTower(other, merged), nullptr);
    EXPECT_EQ(Count(), 2);
}

TEST_F(BuildFlowTest, DifferentTowersSwapSlots) {
    Tower* carried = field.Place("MachineGunTower", TowerField::kFirstBench, 3);
    Tower* target = field.Place("MachineGunTower", 0, 1);
    // The swap is made from move mode, as when a tower is being carried, and must end that mode.
    field.ui->SetToMoveMode(carried);
    ASSERT_EQ(field.ui->state(), GameUI::State::Moveing);
    EXPECT_TRUE(field.ui->ExchangeTower(carried, target));
    EXPECT_EQ(field.ui->state(), GameUI::State::Normal);
    ASSERT_NE(field.At(0), nullptr);
    ASSERT_NE(field.At(TowerField::kFirstBench), nullptr);
    // Looked up by slot and level, not through the old pointers, so the test does not depend on
    // the swap keeping the same objects.
    EXPECT_EQ(field.At(0)->currentNewLevel, 3);
    EXPECT_EQ(field.At(TowerField::kFirstBench)->currentNewLevel, 1);
    EXPECT_EQ(Count(), 2);
}

TEST_F(BuildFlowTest, MovesToAFreeSlotButNotOntoAClosedOneOrATakenOne) {
    // Only the first bench slot is open now, so the next one stands for a closed target and the
    // first for a free one.
    field.profile->mJobLevel = 1;
    field.ui->InitPlacementPostList();
    Tower* t = field.Place("MachineGunTower", 0, 2);
    field.Place("MachineGunTower", 1, 5);
    EXPECT_EQ(field.ui->TranspositionTower(t, field.Area(TowerField::kFirstBench + 1)), nullptr);
    EXPECT_EQ(field.ui->TranspositionTower(t, field.Area(1)), nullptr);
    EXPECT_EQ(field.ui->TranspositionTower(t, field.Area(TowerField::kSellZone)), nullptr);
    // After three refusals, for a closed slot, a taken one and the sell zone, the tower is still
    // in its place.
    EXPECT_EQ(field.At(0), t);
    Tower* moved = field.ui->TranspositionTower(t, field.Area(TowerField::kFirstBench));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->currentNewLevel, 2);
    EXPECT_EQ(field.At(0), nullptr);
}

// The price follows the city level, not the tower: 2 * 4 = 8 gold for a tower of level 6.
TEST_F(BuildFlowTest, SellingPaysTwiceTheCityLevel) {
    field.profile->m_CityLevel = 4;
    Tower* t = field.Place("MachineGunTower", 0, 6);
    field.ui->SetToMoveMode(t);
    const int gold = field.Gold();
    field.ui->SellSelectedTower();
    EXPECT_EQ(field.Gold(), gold + 8);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(field.ui->state(), GameUI::State::Normal);
    EXPECT_FALSE(field.ui->mSell->activeSelf());
}

// Three bench towers and one on a pad, all of level 2. Without boost time nothing merges; with it
// one bench pair becomes a level 3, leaving the third bench tower and the pad's tower at 2.
TEST_F(BuildFlowTest, AutoMergeOnlyWhileTheBoostRunsAndOnePairPerCall) {
    for (int i = 0; i < 3; ++i) field.Place("MachineGunTower", TowerField::kFirstBench + i, 2);
    field.Place("MachineGunTower", 0, 2);  // on a pad: not idle
    field.profile->AutoTime = 0;
    field.ui->AutoCombination();
    RunSeconds(1);
    EXPECT_EQ(Count(), 4);
    field.profile->AutoTime = 60;
    field.ui->AutoCombination();
    // While the pair is flying, a second call finds only the third tower idle.
    field.ui->AutoCombination();
    // Long enough for the flight to end, after which the locks must be off again.
    RunSeconds(1);
    std::vector<int> levels;
    for (Tower* t : field.Standing()) levels.push_back(t->currentNewLevel);
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int>{2, 2, 3}));
    for (Tower* t : field.Standing()) EXPECT_FALSE(t->isbCombinationLock || t->isbNCombinationLock);
}

// Removes one partner while the merge is under way, once the target and once the source. The
// survivor must be left unlocked, at its old level and back in its own slot.
TEST_F(BuildFlowTest, PartnerRemovedMidMergeLeavesNoLockAndNoCrash) {
    for (bool removeTarget : {true, false}) {
        SCOPED_TRACE(removeTarget ? "target removed" : "source removed");
        TearDown();
        SetUp();
        Tower* a = field.Place("MachineGunTower", TowerField::kFirstBench, 1);
        Tower* b = field.Place("MachineGunTower", TowerField::kFirstBench + 1, 1);
        field.profile->AutoTime = 60;
        field.ui->AutoCombination();
        // The two ends carry different locks: isbCombinationLock on the source,
        // isbNCombinationLock on the target. A locked tower cannot be moved by hand either.
        ASSERT_TRUE(a->isbCombinationLock && b->isbNCombinationLock);
        EXPECT_EQ(field.ui->TranspositionTower(a, field.Area(0)), nullptr) << "locked";
        // Lets the merge get under way but not finish, so the removal falls in the middle of it.
        RunFrames(10);
        (removeTarget ? b : a)->Remove();
        Tower* survivor = removeTarget ? a : b;
        const int slot = TowerField::kFirstBench + (removeTarget ? 0 : 1);
        RunSeconds(1);
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(field.Standing()[0], survivor);
        EXPECT_FALSE(survivor->isbCombinationLock || survivor->isbNCombinationLock);
        EXPECT_EQ(survivor->currentNewLevel, 1);
        // A source taken off its slot for the flight must be set down again, so the height is
        // compared with the slot's.
        EXPECT_NEAR(survivor->transform().position().y, field.Area(slot)->areaTransform().position().y,
                    1e-4);
        field.profile->AutoTime = 0;
    }
}

TEST_F(BuildFlowTest, PauseHoldsTheGameAndUnpauseReleasesIt) {
    std::vector<std::pair<GameUI::State, GameUI::State>> seen;
    auto sub = field.ui->stateChanged.Subscribe(
        [&](GameUI::State from, GameUI::State to) { seen.emplace_back(from, to); });
    // The library hands out const towers while build mode takes a mutable pointer.
    field.ui->SetToBuildMode(const_cast<Tower*>(field.level->towerLibrary->Find("MachineGunTower")));
    field.ui->Pause();
    EXPECT_TRUE(engine->paused());
    field.ui->Pause();  // the same state again: no event
    field.ui->Unpause();
    EXPECT_FALSE(engine->paused());
    // Pausing while building gives two events: the build is dropped first, and the pause then
    // still names Building as the state it came from. The repeated Pause adds nothing, so there
    // are four in all.
    const std::vector<std::pair<GameUI::State, GameUI::State>> expected = {
        {GameUI::State::Normal, GameUI::State::Building},
        {GameUI::State::Building, GameUI::State::Normal},
        {GameUI::State::Building, GameUI::State::Paused},
        {GameUI::State::Paused, GameUI::State::Normal}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(field.ui->m_CurrentTower.get(), nullptr);
}

}  // namespace
