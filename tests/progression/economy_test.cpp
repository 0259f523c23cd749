// City and job levels, the shop's boxes, reward tables and draws, fixed rewards, boosts,
// offline income, the switches, the guide and the trusted wall time.
#include <gtest/gtest.h>

#include <climits>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_level.h"
#include "towers/TowerLibrary.h"
#include "ui/level/GameUI.h"
#include "ui/meta/MainUI.h"

using TowerDefense::Game::ParseRandomRewardData;
using TowerDefense::Game::RandomRewardData;
using TowerDefense::Game::RewardData;
using TowerDefense::Level::LevelManager;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::TowerLibrary;

namespace {

// Runs the economy rules end to end against a real engine, saved preferences and a wall clock that
// the tests move by hand. A typical test starts a manager, puts resources or reward tables
// straight into its public fields, calls one rule, then compares memory with what reached the
// preferences. Rules about elapsed time are checked by moving the clock and often restarting the
// engine, because loading is where stamps are evaluated. Saved values and the clock carry over a
// restart, while manager pointers do not. The last test needs no engine and checks only time
// formatting.
constexpr std::int64_t kDay = 24 * 3600;

// Gives the tests a library of two towers and a way to start or restart the manager. Reward draws
// look tower names up in this library, so a fragment for another name is refused.
class EconomyTest : public mergetd::test::EngineTest {
protected:
    // The base setup runs first, before the tower templates are made and the library is filled
    // from their prototype components.
    void SetUp() override {
        EngineTest::SetUp();
        machineGun = mergetd::test::MakeTowerTemplate("MachineGunTower", "机枪塔");
        cannon = mergetd::test::MakeTowerTemplate("CannonTower", "加农炮塔");
        library.configurations = {machineGun->GetPrototypeComponent<Tower>(),
                                  cannon->GetPrototypeComponent<Tower>()};
    }

    // The level manager (held in a long intro) with the library, then the profile.
    GameManager* Start() { return mergetd::test::StartProfileLevel(*engine, library, 100000); }
    // Replaces the engine and loads the profile again, so a GameManager pointer obtained earlier
    // must not be used afterwards. That is why tests assign the result back to gm.
    GameManager* Restart() {
        mergetd::test::RestartEngine(engine);
        return Start();
    }
    engine::PreferencesStore& prefs() { return engine::Prefs(); }
    // Gold is kept by the level's currency rather than by GameManager, so rewards have to be
    // measured there, usually as a difference from an earlier reading.
    int gold() const { return LevelManager::instance->currency->currentCurrency; }

    // A table whose entries have the given weights (fragments of MachineGunTower).
    static RandomRewardData Table(int id, std::vector<int> weights, int type = 0,
                                  const std::string& name = "MachineGunTower") {
        // Type 0 makes an entry a tower fragment and type 1 a badge, whose name is then its
        // numeric id. A weight of 1000 makes an entry certain, which lets tests count exact
        // rewards without fixing the random seed.
        RandomRewardData t;
        t.id = id;
        for (int w : weights) t.weightTowerRewardList.push_back({name, w, type});
        return t;
    }

    // Members are destroyed in reverse order, so the library declared after the templates goes
    // away before the prototypes it was filled from.
    std::unique_ptr<engine::Template> machineGun, cannon;
    TowerLibrary library;
};

// Both costs must be met together: 250 materials and 3 badges leave 50 and 0, while 199 materials
// or 2 badges alone block the upgrade and leave both balances untouched.
TEST_F(EconomyTest, CityUpgradeNeedsTwoHundredMaterialsAndThreeBadges) {
    struct Case {
        int materials, badges;
        bool upgraded;
        int materialsAfter, badgesAfter;
    } cases[] = {{250, 3, true, 50, 0}, {199, 3, false, 199, 3}, {250, 2, false, 250, 2}};
    for (const Case& c : cases) {
        // Clearing the preferences puts each case back at city level 1. Without it, the level
        // saved by the successful first case would be loaded by the refused ones.
        prefs().DeleteAll();
        GameManager* gm = Start();
        gm->m_UrbanMaterials = c.materials;
        gm->m_PrestigeBadge = c.badges;
        int raised = 0;
        auto sub = gm->UpdataCityLevel.Subscribe([&] { ++raised; });
        int writes = 0;
        prefs().SetWriteObserver([&](const std::string&) { ++writes; });
        gm->AddLevelCity();
        // The observer holds a reference to the local counter, so it is removed before the counter
        // goes out of scope. Removing it here also keeps later writes out of the count.
        prefs().SetWriteObserver(nullptr);
        EXPECT_EQ(gm->m_CityLevel, c.upgraded ? 2 : 1) << c.materials << "/" << c.badges;
        EXPECT_EQ(gm->m_UrbanMaterials, c.materialsAfter);
        EXPECT_EQ(gm->m_PrestigeBadge, c.badgesAfter);
        EXPECT_EQ(raised, c.upgraded ? 1 : 0);
        EXPECT_EQ(writes, c.upgraded ? 3 : 0);  // a refused upgrade writes nothing
        if (c.upgraded) EXPECT_EQ(prefs().GetInt("m_CityLevel"), 2);
        // The manager is removed before the next case starts its own, so two managers do not share
        // the preferences.
        engine->Destroy(&gm->entity());
        RunFrames(1);
    }
}

// Materials and job fragments are plentiful here, so the only thing that can refuse the raise is
// the number of posts. With none available, the level stays at its starting 7.
TEST_F(EconomyTest, JobLevelStopsAtTheNumberOfPlacementPosts) {
    GameManager* gm = Start();
    gm->m_UrbanMaterials = 1000;
    gm->mJobFragments = 10;
    EXPECT_FALSE(gm->IsAddJobLevel());  // no build flow: no posts to open
    EXPECT_TRUE(gm->isJobLevelMax());
    gm->AddJobLevel();
    EXPECT_EQ(gm->mJobLevel, 7);
}

// Each opening pays 50 masonry and uses one of five charges, so five openings give 250. A sixth
// call is refused inside masonryBox itself, not just by the IsmasonryBox query.
TEST_F(EconomyTest, MasonryBoxOpensFiveTimesFiveMinutesApartAndRefillsAfterADay) {
    GameManager* gm = Start();
    ASSERT_TRUE(gm->IsmasonryBox());
    gm->masonryBox();
    wallClock->Advance(4 * 60 + 59);
    EXPECT_FALSE(gm->IsmasonryBox());
    wallClock->Advance(2);  // 5:01
    EXPECT_TRUE(gm->IsmasonryBox());
    // One box is already open, so four more use up the charges. Each step waits 301 seconds, one
    // more than the five-minute cool-down.
    for (int i = 0; i < 4; ++i) {
        gm->masonryBox();
        wallClock->Advance(301);
    }
    EXPECT_EQ(gm->masonry, 250);
    EXPECT_EQ(gm->masonryboxNum, 0);
    EXPECT_FALSE(gm->IsmasonryBox());
    gm->masonryBox();
    EXPECT_EQ(gm->masonry, 250);

    // Even counted from the first opening, 5 x 301 + 23 x 3600 = 84305 seconds have passed, short
    // of the 86400 in a day, so the charges stay at 0. Two more hours take it past the day. The
    // refill is checked after a restart because it happens on load.
    wallClock->Advance(23 * 3600);
    gm = Restart();
    EXPECT_EQ(gm->masonryboxNum, 0);
    wallClock->Advance(2 * 3600);
    gm = Restart();
    EXPECT_EQ(gm->masonryboxNum, 5);
    EXPECT_EQ(prefs().GetInt("masonryboxNum"), 5);
    EXPECT_TRUE(gm->IsmasonryBox());  // a returning player need not wait out a cool-down
    EXPECT_EQ(prefs().GetInt("masonry"), 250);
}

// issupBox answers 1 for a free opening, 2 for one that can be paid for and 0 for neither. The
// free state takes precedence, and supBox charges only when it does not apply.
TEST_F(EconomyTest, SupplyBoxIsFreeEveryThreeDaysAndOtherwiseCostsFiveHundred) {
    GameManager* gm = Start();
    gm->RandomRewardDataDictionary[7] = Table(7, {1000});
    EXPECT_EQ(gm->issupBox(), 1);
    gm->supBox(7);
    EXPECT_EQ(gm->issupBox(), 0);  // no masonry
    gm->masonry = 600;
    EXPECT_EQ(gm->issupBox(), 2);
    gm->supBox(7);
    // The free opening cost nothing and the second took 500 of the 600. Both drew the certain
    // entry, which is why two fragments are expected below.
    EXPECT_EQ(gm->masonry, 100);
    EXPECT_EQ(prefs().GetInt("masonry"), 100);
    EXPECT_EQ(gm->TowerFragmentsDictionary["TowerFragmentsDictionaryMachineGunTower"], 2);
    wallClock->Advance(3 * kDay + 1);
    // Only 100 masonry remains, so a 1 here can come only from the elapsed three days and not from
    // being able to pay.
    EXPECT_EQ(gm->issupBox(), 1);
}

TEST_F(EconomyTest, PaidBoxesChargeBeforeTheyDraw) {
    GameManager* gm = Start();
    gm->RandomRewardDataDictionary[7] = Table(7, {1000});
    gm->masonry = 200;
    // The draw's writes see the charge already made: nothing is ever granted unpaid.
    int masonryWhenGranted = -1;
    // The observer reads the saved masonry at the moment the fragment is written. Checking the
    // balance after the call would not reveal the order, and a charge held only in memory at that
    // point would still read 200.
    prefs().SetWriteObserver([&](const std::string& key) {
        if (key == "TowerFragmentsDictionaryMachineGunTower")
            masonryWhenGranted = prefs().GetInt("masonry", -1);
    });
    gm->FYBox(7);
    prefs().SetWriteObserver(nullptr);
    EXPECT_EQ(masonryWhenGranted, 0);
    EXPECT_EQ(gm->masonry, 0);
    EXPECT_FALSE(gm->isFYBox());
}

// An entry wins when a number from 0 to 999 is less than or equal to its weight. The comparison is
// inclusive, so weight 500 wins 501 times in 1000, weight 0 wins once in 1000, and a negative
// weight is needed to rule an entry out.
TEST_F(EconomyTest, EachEntryIsDrawnWithItsWeightInThousandths) {
    GameManager* gm = Start();
    gm->RandomRewardDataDictionary[1] = Table(1, {1000, 0, -1, 500});
    engine::Random::Seed(12345);
    int won[4] = {0, 0, 0, 0};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        gm->TowerFragmentsDictionary["TowerFragmentsDictionaryMachineGunTower"] = 0;
        gm->RewardClear();
        // Four independent entries of the same tower: count by position through a log of
        // which positions were drawn, reconstructed from the random stream.
        engine::Random::Seed(1000 + i);
        // Predicts the outcome by taking the same numbers RandomReward will take, then seeding
        // again to rewind the stream. This holds only while the method uses one number per entry,
        // in list order, with nothing drawn in between.
        const int r0 = engine::Random::Range(0, 1000), r1 = engine::Random::Range(0, 1000),
                  r2 = engine::Random::Range(0, 1000), r3 = engine::Random::Range(0, 1000);
        engine::Random::Seed(1000 + i);
        gm->RandomReward(1, false, false);
        const int expected = (r0 <= 1000) + (r1 <= 0) + (r2 <= -1) + (r3 <= 500);
        // Every winning entry adds its own line even when the tower repeats, so the list size
        // equals the number of wins. Merging lines by tower would break this count.
        ASSERT_EQ(static_cast<int>(gm->RewardDataList.size()), expected);
        won[0] += r0 <= 1000;
        won[1] += r1 <= 0;
        won[2] += r2 <= -1;
        won[3] += r3 <= 500;
    }
    EXPECT_EQ(won[0], draws);
    EXPECT_LT(won[1], 80);  // about 20 in 20000
    EXPECT_EQ(won[2], 0);
    EXPECT_NEAR(won[3] / static_cast<double>(draws), 0.501, 0.02);
    EXPECT_EQ(gm->RandomRewardDataDictionaryId, 1);
}

// With Profit at 2, a fragment reward becomes one line with amount 2, but a doubled badge becomes
// two separate badges under a single reward line. The second argument of RandomReward marks a box
// draw, for which a badge is not doubled.
TEST_F(EconomyTest, ProfitDoublesFragmentsAndALevelsBadgeButNotABoxsBadge) {
    GameManager* gm = Start();
    gm->Profit = 2;
    gm->RandomRewardDataDictionary[2] = Table(2, {1000});
    gm->RandomRewardDataDictionary[3] = Table(3, {1000}, 1, "60011");
    gm->RandomReward(2, false, false);
    EXPECT_EQ(gm->TowerFragmentsDictionary["TowerFragmentsDictionaryMachineGunTower"], 2);
    EXPECT_EQ(gm->RewardDataList, (std::vector<RewardData>{{"MachineGunTower", 2, 0}}));

    gm->RewardClear();
    gm->RandomReward(3, false, false);
    ASSERT_EQ(gm->TowerBadgeList.size(), 2u);
    EXPECT_EQ(gm->RewardDataList.size(), 1u);
    const auto& first = gm->TowerBadgeList.begin()->second;
    const auto& second = std::next(gm->TowerBadgeList.begin())->second;
    EXPECT_EQ(first.id, 60011);
    // The sub-id is rolled once and shared by both copies. The accepted values below are the
    // possible results of that roll, so the test does not depend on the seed.
    EXPECT_EQ(first.subId, second.subId);
    EXPECT_EQ(first.TowerLevelType, 100);
    EXPECT_TRUE(first.subId == 140021 || first.subId == 150021 || first.subId == 160021);
    EXPECT_EQ(prefs().GetInt("TowerBadgeNum"), 2);

    // A box draw adds one badge to the two already held despite the active profit, giving 3.
    gm->RandomReward(3, true, false);
    EXPECT_EQ(gm->TowerBadgeList.size(), 3u);
}

// Keys must stay unique and positive. A new badge normally takes twice the largest key, as in 1,
// 2, 4, 8, until doubling would no longer fit in an int.
TEST_F(EconomyTest, BadgeKeysDoubleWhileTheyFitAndThenTakeTheLargestPlusOne) {
    GameManager* gm = Start();
    gm->RandomRewardDataDictionary[3] = Table(3, {1000}, 1, "60011");
    for (int i = 0; i < 4; ++i) gm->RandomReward(3, true, false);
    std::vector<int> keys;
    for (const auto& [key, badge] : gm->TowerBadgeList) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 4, 8}));
    // The 32nd badge of the rule would overflow.
    gm->TowerBadgeList.clear();
    // Fills the list with the 31 powers of two from 1 to 2^30. Doubling 2^30 would exceed INT_MAX,
    // so the next badge must get 2^30 + 1 = 1073741825.
    for (int k = 0; k < 31; ++k) {
        TowerBadge b;
        b.id = 60011;
        b.index = 1 << k;
        if (k == 30) b.index = (1 << 30);
        gm->TowerBadgeList[b.index] = b;
    }
    gm->RandomReward(3, true, false);
    EXPECT_TRUE(gm->TowerBadgeList.count((1 << 30) + 1));
    for (const auto& [key, badge] : gm->TowerBadgeList) EXPECT_GT(key, 0);
}

// An unknown tower name is logged and skipped even though its entry wins the draw, so a mistyped
// table yields no reward line instead of stopping the game.
TEST_F(EconomyTest, AFragmentOfATowerOutsideTheLibraryAddsNoLine) {
    GameManager* gm = Start();
    gm->RandomRewardDataDictionary[4] = Table(4, {1000}, 0, "NoSuchTower");
    gm->RandomReward(4, false, false);
    EXPECT_TRUE(gm->RewardDataList.empty());
    EXPECT_TRUE(log->Contains("NoSuchTower"));
    EXPECT_FALSE(gm->UpdataRewardUi());
}

// Gold is 5 x level x profit in each row: 15, 20 and 100. Materials follow 10 x level x profit at
// levels 3 and 10, but level 4 pays 600 instead. Badges and job fragments equal the profit factor.
TEST_F(EconomyTest, FixedRewardOfALevel) {
    struct Case {
        int level, profit, gold, materials, badges, jobFragments, learning;
    } cases[] = {{3, 1, 15, 30, 1, 1, 0}, {4, 1, 20, 600, 1, 1, 1}, {10, 2, 100, 200, 2, 2, 6}};
    for (const Case& c : cases) {
        GameManager* gm = Start();
        gm->Profit = c.profit;
        const int before = gold();
        gm->RewardClear();
        gm->FixedReward(c.level);
        EXPECT_EQ(gold() - before, c.gold) << "level " << c.level;
        EXPECT_EQ(gm->m_UrbanMaterials, c.materials);
        EXPECT_EQ(gm->m_PrestigeBadge, c.badges);
        EXPECT_EQ(gm->mJobFragments, c.jobFragments);
        EXPECT_EQ(gm->m_LearningFragments, c.learning);
        EXPECT_EQ(gm->RewardDataList,
                  (std::vector<RewardData>{{"UrbanMaterials", c.materials, 0},
                                           {"City", c.profit, 0},
                                           {"post", c.profit, 0}}));
        // Headless there is no dialog: the level must go on by itself.
        EXPECT_FALSE(gm->UpdataRewardUi());
        gm = Restart();
    }
}

// A usable row has an id and nine name-weight fields and ends in a line break, which may be CRLF,
// LF or a lone CR. A short row is dropped whole, while a bad field costs only that entry. A
// repeated id replaces the earlier row.
TEST_F(EconomyTest, RewardTableTextIsReadWithItsWarnings) {
    std::map<int, RandomRewardData> tables;
    ParseRandomRewardData(
        "id,a,b,c,d,e,f,g,h,i\r\n"
        "1,MachineGunTower-700,CannonTower-400,A-1,B-2,C-3,D-4,10001-40,60011-40,100021-60\r\n"
        "2,X-1\n"                                                     // too few fields
        "3,T-5,-,T--1,T-x,-7,U-1,badge-3,0-1,140021-9\n"              // bad entries
        "1,CannonTower-999,A-1,B-1,C-1,D-1,E-1,1-1,2-1,3-1\r"         // replaces row 1
        "4,A-1,A-1,A-1,A-1,A-1,A-1,1-1,1-1,1-1",                      // no line break: lost
        tables);
    // Only ids 1 and 3 survive: the header makes no table, row 2 is too short and row 4 has no
    // line ending.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].weightTowerRewardList.front().name, "CannonTower");
    EXPECT_EQ(tables[1].weightTowerRewardList.front().weight1, 999);
    const auto& three = tables[3].weightTowerRewardList;
    // The rejected fields are an empty name and weight, a negative weight, a non-numeric weight, a
    // missing name, a badge whose name is not a number and a badge id of 0. Kept entries stay in
    // field order.
    ASSERT_EQ(three.size(), 3u);  // T-5, U-1 and 140021-9
    EXPECT_EQ(three[0].name, "T");
    EXPECT_EQ(three[2].type, 1);
    EXPECT_EQ(three[2].name, "140021");
    EXPECT_TRUE(log->Contains("data/randomrewarddata line 3"));
    EXPECT_TRUE(log->Contains("field 3 '-'"));
}

TEST_F(EconomyTest, TheShippedRewardTablesNameTowersAndBadgesTheGameHas) {
    GameManager* gm = Start();
    for (int id : {0, 1, 2, 3, 10, 11, 12}) {
        ASSERT_TRUE(gm->RandomRewardDataDictionary.count(id)) << id;
        const auto& entries = gm->RandomRewardDataDictionary[id].weightTowerRewardList;
        EXPECT_EQ(entries.size(), 9u) << id;
        for (const auto& e : entries) {
            // Badge names are turned into integers here, so a non-numeric name would throw and
            // fail the test as well.
            if (e.type == 1) EXPECT_GT(std::stoi(e.name), 10000) << id;
        }
    }
}

// A second activation adds its duration to the remaining time, 3600 + 3600 = 7200, but keeps the
// first stamp and leaves the multiplier at 2 instead of raising it to 4.
TEST_F(EconomyTest, TwoProfitActivationsGiveTwoHoursWithTheFirstStamp) {
    GameManager* gm = Start();
    gm->ActivationProfit(3600);
    const std::string stamp = gm->ProfitTimeString;
    gm->ActivationProfit(3600);
    EXPECT_EQ(gm->ProfitTime, 7200);
    EXPECT_EQ(gm->ProfitTimeString, stamp);
    EXPECT_EQ(gm->Profit, 2);
    EXPECT_EQ(prefs().GetInt("my_Profit"), 2);
    EXPECT_EQ(prefs().GetFloat("my_ProfitTime"), 7200);
}

// Elapsed time is counted from the last save, not from activation. Saved at 3000 and loaded 2
// seconds later, the boost has 2998 left; counting from activation would take off the first 600
// seconds twice and give 2398.
TEST_F(EconomyTest, ABoostSavedAtThreeThousandSecondsKeepsThemOverARestart) {
    GameManager* gm = Start();
    gm->ActivationActTime(3600);
    wallClock->Advance(600);
    gm->ActTime = 3000;  // the main screen counted 600 s down
    gm->SaveActTime();
    wallClock->Advance(2);
    gm = Restart();
    EXPECT_NEAR(gm->ActTime, 2998, 1);
    // Restarting with no time passed must not charge the same 2 seconds again, so loading has to
    // move the stamp forward along with the remaining time.
    gm = Restart();
    EXPECT_NEAR(gm->ActTime, 2998, 1);
    // Closed for ten minutes: ten minutes less.
    wallClock->Advance(600);
    gm = Restart();
    EXPECT_NEAR(gm->ActTime, 2398, 1);
}

// City level 3 earns 0.96 gold a second, so 600 seconds give 576. Two days are capped at eight
// hours: 28800 x 0.96 = 27648.
TEST_F(EconomyTest, OfflineIncomeForTenMinutesAndForTwoDaysDoubledOnce) {
    struct Case {
        std::int64_t away;
        int expected;
    } cases[] = {{600, 576}, {2 * kDay, 27648}};
    for (const Case& c : cases) {
        GameManager* gm = Start();
        gm->m_CityLevel = 3;
        gm->SaveOffLineTime();
        wallClock->Advance(c.away);
        int shown = -1;
        auto sub = gm->OpenOffLineReward.Subscribe([&](int g) { shown = g; });
        const int before = gold();
        gm->OffLineReward();
        EXPECT_EQ(gold() - before, c.expected);
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(prefs().GetString("OffLineTime"), std::to_string(wallClock->UtcNowSeconds()));
        // The bonus pays twice the income on top of the amount already granted, making three times
        // in total. It can be claimed once per settlement, so the repeated call adds nothing.
        gm->OffLineReward2B();
        EXPECT_EQ(gold() - before, 3 * c.expected);
        gm->OffLineReward2B();
        EXPECT_EQ(gold() - before, 3 * c.expected);
        gm->OffLineReward();  // settled: nothing more for the same absence
        EXPECT_EQ(gold() - before, 3 * c.expected);
        gm = Restart();
    }
}

// An hour at this level is worth about 11.5 billion gold, far beyond INT_MAX. Both the income and
// its addition to the balance must clamp, and the bonus must leave a full balance where it is.
TEST_F(EconomyTest, OfflineIncomeOfAHugeCityLevelSaturatesInsteadOfTurningNegative) {
    GameManager* gm = Start();
    LevelManager::instance->currency->SetCurrency(5000 - gold());
    gm->m_CityLevel = 10000000;
    gm->SaveOffLineTime();
    wallClock->Advance(3600);
    gm->OffLineReward();
    EXPECT_EQ(gold(), INT_MAX);
    gm->OffLineReward2B();
    EXPECT_EQ(gold(), INT_MAX);
    EXPECT_EQ(prefs().GetInt("m_GoldCoin"), INT_MAX);
}

// The profile remembers the latest time it has seen. Moving the clock ahead uses up that span, so
// refills, offline income and boost time are not granted again until the clock passes the
// remembered mark.
TEST_F(EconomyTest, AClockMovedForwardTwoDaysAndBackPaysNothingTwice) {
    GameManager* gm = Start();
    gm->m_CityLevel = 1;
    for (int i = 0; i < 5; ++i) {
        gm->masonryBox();
        wallClock->Advance(301);
    }
    gm->ActivationProfit(3600);
    gm->SaveOffLineTime();
    const std::int64_t real = wallClock->UtcNowSeconds();

    wallClock->Set(real + 2 * kDay);
    gm = Restart();
    RunSeconds(1.5);  // the offline settlement
    EXPECT_EQ(gm->masonryboxNum, 5);
    EXPECT_EQ(gm->ProfitTime, 0);
    const int goldAfterJump = gold();
    EXPECT_EQ(goldAfterJump, 16 + 9216);  // eight hours of city level 1
    // Opening the refilled box five times moves the mark to 1505 seconds past the two-day jump.
    // The remaining steps depend on that distance.
    for (int i = 0; i < 5; ++i) {
        gm->masonryBox();
        wallClock->Advance(301);
    }
    gm->ActivationActTime(3600);
    gm->SaveOffLineTime();

    // Back to the real time, and then the two days pass for real.
    wallClock->Set(real);
    gm = Restart();
    RunSeconds(1.5);
    EXPECT_EQ(gm->ActTime, 3600);  // going back does not lengthen it either
    wallClock->Set(real + 2 * kDay);
    gm = Restart();
    RunSeconds(1.5);
    EXPECT_EQ(gm->masonryboxNum, 0);  // those days refilled the box already
    EXPECT_EQ(gold(), goldAfterJump);   // and paid their offline income
    EXPECT_EQ(gm->ActTime, 3600);  // the mark is not passed yet: no time counts
    // The first 1505 seconds only bring the clock up to the mark. The other 600 count, so the
    // boost drops from 3600 to 3000.
    wallClock->Advance(1505 + 600);
    gm = Restart();
    EXPECT_NEAR(gm->ActTime, 3000, 1);  // only the time past the mark counts
}

// A saved stamp later than the current clock is pulled back to now on load. The wait is then at
// most one normal cool-down, whether the stamp was 30 days ahead or the clock was set back a day.
TEST_F(EconomyTest, AStampInTheFutureDoesNotLockABox) {
    // The preferences are filled before Start because the stamp is corrected while the profile
    // loads.
    prefs().SetString("masonryBoxTime", std::to_string(wallClock->UtcNowSeconds() + 30 * kDay));
    prefs().SetInt("masonryboxNum", 3);
    GameManager* gm = Start();
    EXPECT_EQ(gm->masonryBoxTime, std::to_string(wallClock->UtcNowSeconds()));
    wallClock->Advance(301);
    EXPECT_TRUE(gm->IsmasonryBox());
    // A box opened, then the clock set back a day: the cool-down still ends in five minutes.
    gm->masonryBox();
    wallClock->Advance(-kDay);
    gm = Restart();
    EXPECT_FALSE(gm->IsmasonryBox());
    wallClock->Advance(301);
    EXPECT_TRUE(gm->IsmasonryBox());
}

// The second call asks for the state already set and must not write again. Music and effects are
// separate, so muting one leaves the effects volume at 0.9.
TEST_F(EconomyTest, MusicOffWritesOnceAndMutesTheMixer) {
    GameManager* gm = Start();
    engine::AudioMixer mixer;
    mixer.AddGroup("Music");
    mixer.AddGroup("SFX");
    mixer.Expose("MusicVolume", "Music");
    mixer.Expose("SFXVolume", "SFX");
    gm->gameMixer = &mixer;
    gm->musicVolumeParameter = "MusicVolume";
    gm->sfxVolumeParameter = "SFXVolume";
    int writes = 0;
    prefs().SetWriteObserver([&](const std::string& key) { writes += key == "isMusicActivate"; });
    gm->ControlMusicSwitch(false);
    gm->ControlMusicSwitch(false);
    prefs().SetWriteObserver(nullptr);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(prefs().GetInt("isMusicActivate", 1), 0);
    float db = 0;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_LE(db, -80.0f);  // -100 asked; the mixer's floor is silence
    EXPECT_EQ(mixer.Gain("Music"), 0.0f);
    EXPECT_GT(mixer.Gain("SFX"), 0.8f);
    EXPECT_EQ(gm->dataStore().musicVolume, 0.0f);
    EXPECT_FLOAT_EQ(gm->dataStore().sfxVolume, 0.9f);
}

// Follows the guide through its level-start cases. Missing steps must never leave a level waiting
// or paused, since no card would then be there to let the player continue.
TEST_F(EconomyTest, GuideStepsAtLevelStart) {
    // Level 0 with no step registered: the level still starts.
    GameManager* gm = Start();
    gm->GuideLevelStart();
    EXPECT_NE(LevelManager::instance->levelState, TowerDefense::Level::LevelState::Intro);

    // Level 0 with the steps: step 0 opens, two seconds later step 1; the level waits.
    gm = Restart();
    std::vector<engine::Entity*> steps;
    // Cards begin inactive so that an active one proves the guide opened it. Each is registered
    // under the same number that it carries as its index.
    for (int k = 0; k < 13; ++k) {
        steps.push_back(engine->CreateEntity("Guide" + std::to_string(k)));
        steps.back()->SetActive(false);
        guideData d;
        d.index = k;
        d.obj = steps.back();
        gm->m_guideDictionary[k] = d;
    }
    gm->GuideLevelStart();
    EXPECT_TRUE(steps[0]->activeSelf());
    EXPECT_EQ(LevelManager::instance->levelState, TowerDefense::Level::LevelState::Intro);
    RunSeconds(2.1);
    // Moving on to step 1 hides card 0, marks it done and saves that under its own key, so a
    // restart would not show it again.
    EXPECT_TRUE(gm->GetGuide(0));
    EXPECT_FALSE(steps[0]->activeSelf());
    EXPECT_TRUE(steps[1]->activeSelf());
    EXPECT_EQ(prefs().GetInt("m_guideList0"), 1);

    // A move before the merge opens the boost card while the drag card still shows: the later
    // card ends the earlier one, so only one card is on screen.
    EXPECT_TRUE(gm->OpenGuideList(3));
    EXPECT_TRUE(gm->OpenGuideList(5));
    EXPECT_FALSE(steps[1]->activeSelf());
    EXPECT_FALSE(steps[3]->activeSelf());
    EXPECT_TRUE(steps[5]->activeSelf());
    EXPECT_TRUE(gm->GetGuide(3));
    EXPECT_EQ(prefs().GetInt("m_guideList3"), 1);
    EXPECT_FALSE(gm->GetGuide(4));  // never shown, so not done
    gm->EndGuideList(5);

    // Level 5 with steps 6 and 7 done: step 8 opens, the level starts and pauses.
    auto* flow = engine->CreateEntity("GameUI")->AddComponent<TowerDefense::UI::GameUI>();
    RunFrames(1);
    gm->m_level = 5;
    gm->m_guideDictionary[6].isA = gm->m_guideDictionary[7].isA = true;
    gm->GuideLevelStart();
    EXPECT_TRUE(steps[8]->activeSelf());
    EXPECT_TRUE(flow->isPaused());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // The pause is lifted here so that the last check reflects only the level 10 call, not a pause
    // left over from level 5.
    flow->Unpause();

    // Level 10 without registered steps: no pause.
    gm->m_guideDictionary.clear();
    gm->m_level = 10;
    gm->GuideLevelStart();
    EXPECT_FALSE(flow->isPaused());
}

// Fractions are cut off, not rounded, so 59.99 stays at 59 seconds. Hours do not wrap at 24:
// 400000 seconds are 111 hours plus 400 seconds, shown as 111:06:40. Negative times show as zero.
TEST(MainUITime, GetTimeShowsHoursMinutesSeconds) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{0, "00:00:00"},       {59.99f, "00:00:59"},  {3600, "01:00:00"},
                 {400000, "111:06:40"}, {3725.9f, "01:02:05"}, {-3, "00:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(TowerDefense::UI::MainUI::GetTime(c.t), c.text) << c.t;
}

}  // namespace
