/*
 * Checks how badge rows are parsed from text and how badges move through a profile: collected, put
 * in a slot, levelled, saved, applied to a tower and fired. The parser tests work on text alone,
 * while the others share a fixture whose profile has a small hand-made table, so expected numbers
 * follow from the rows written there. A badge and its slot name each other, and the tests check
 * both sides after a change. For damage, a badge is equipped first, the tower's base damage is set
 * back to 500, and UpdateTowerBadgeBuff then applies the badges before a trigger is asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "agents/AgentEffects.h"
#include "health/Damageable.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/TowerBadgeData.h"
#include "tests/support/fixture.h"
#include "towers/Tower.h"

using TowerDefense::Game::ParseTowerBadgeData;
using TowerDefense::Game::TowerBadgeData;
using TowerDefense::Towers::Tower;

namespace {

// A profile with a small badge table of its own and one tower of type 2 on the roster.
class BadgeTest : public mergetd::test::EngineTest {
protected:
    // The base set-up must come first, because the entities are created through its engine. The
    // tower's damage is a pair, 500 in units of magnitude 2, and the amounts expected from
    // triggers are worked out from it. AddTower puts the tower on the roster, and triggers name it
    // by its instance ID.
    void SetUp() override {
        EngineTest::SetUp();
        MakeProfile();
        tower = engine->CreateEntity("tower")->AddComponent<Tower>();
        tower->towerName = "MachineGunTower";
        tower->TypeLevel = 2;
        tower->SimplifyDamage = 500;
        tower->SimplifyMagnitude = 2;
        profile->AddTower(tower);
    }
    // Kept apart from SetUp so a test can destroy the profile and build a second one from what was
    // saved. It points the profile member at the new component but does not put the tower back on
    // the roster.
    void MakeProfile() {
        profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        auto& t = profile->TowerBadgeDataDictionary;
        // Drops any rows already there, so that only the ones below count.
        t.clear();
        // UAV attack badge levels 1-4, a skill badge, attack consolidation 1-4, a secondary.
        for (int lv = 0; lv < 4; ++lv) {
            // Levels 1 to 3 need 100 experience each for the next level, and level 4 has 0. Every
            // row is worth 60 as food, so two badges give 120: one level and 20 left over.
            t[10001 + lv] = Row(10001 + lv, 1, 50, 0, lv < 3 ? 100 : 0, 60);
            t[100021 + lv] = Row(100021 + lv, 10, 0, 0, lv < 3 ? 100 : 0, 60);
            // The secondary rows are all zero, so a badge's second attribute leaves the damage
            // unchanged until a test replaces the row.
            t[140021 + lv] = Row(140021 + lv, 0, 0, 0, 0, 0);
        }
        t[60011] = Row(60011, 80, 20, 0, 100, 60);
        t[20001] = Row(20001, 100, 50, 2, 100, 60);
    }
    static TowerBadgeData Row(int id, float p1, float p2, float p3, int exp, int addExp) {
        TowerBadgeData r;
        r.id = id;
        r.Promote1 = p1;
        r.Promote2 = p2;
        r.Promote3 = p3;
        r.Exp = exp;
        r.AddExp = addExp;
        return r;
    }
    // A new unplaced badge in the collection; its index.
    int Give(int id, int subId = 140021) {
        TowerBadge b;
        b.id = id;
        // Level, type and subtype are derived from the id, so this has to follow the assignment of
        // the id.
        b.DecodeId();
        b.subId = subId;
        // One above the highest key in use, or 1 for an empty collection: keys 1, 2 and 5 give 6.
        // Gaps left by consumed badges are not filled.
        b.index = profile->TowerBadgeList.empty() ? 1 : profile->TowerBadgeList.rbegin()->first + 1;
        profile->TowerBadgeList[b.index] = b;
        // Saved at once, so the badge is also there for a profile created later in the same test.
        profile->SaveTowerBadgeList();
        return b.index;
    }
    // Refers to the entry in the collection itself, so it shows later changes but must not be used
    // once that badge is consumed. A missing index throws.
    const TowerBadge& Badge(int index) { return profile->TowerBadgeList.at(index); }
    int SlotIndex(int t, int j) { return profile->GetTowerBadgeLattice(t, j)->TowerBadgeIndex; }

    GameManager* profile = nullptr;
    Tower* tower = nullptr;
};

TEST(BadgeTable, ParsesRowsOfNineFieldsAndSkipsTheRestWithLineAndField) {
    engine::LogCapture log;
    std::map<int, TowerBadgeData> rows;
    ParseTowerBadgeData(
        "id,p1,p2,p3,exp,add,img,name,tips\n"
        "10001,5,30,0,100,50,0,无人机,追加伤害\r\n"
        "10002,5,30,0,100,50,0,too,many,fields\r"
        "10003,5,30\n"
        "10004,5abc,30,0,100,50,0,junk,x\n"
        "10005,5,30,0,-1,50,0,negative exp,x\n"
        "10006,5,30,0,100,50,0,ok,x\n"
        "10001,7,30,0,100,50,0,replaced,x\n"
        "10007,5,30,0,100,50,0,after the last break,x",
        rows);
    // Only 10001 and 10006 remain. The later 10001 row replaces the earlier one, and 10007 is
    // dropped because no line break ends it.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(10001).name, "replaced");
    EXPECT_FLOAT_EQ(rows.at(10001).Promote1, 7);
    EXPECT_TRUE(rows.count(10006));
    EXPECT_TRUE(log.Contains("data/towerbadgedata line 3: more than 9 fields"));
    EXPECT_TRUE(log.Contains("line 4: only 3 fields"));
    EXPECT_TRUE(log.Contains("line 5: field 2 (Promote1) '5abc'"));
    EXPECT_TRUE(log.Contains("line 6: field 5 (Exp) '-1'"));
}

TEST(BadgeTable, NumbersAreWholeDecimalCellsAndADamagedFileLogsAFewLinesOnly) {
    using namespace std::string_literals;
    // Blanks around a number, a leading sign and an exponent are accepted, but hex, inf, nan and
    // 1e7 are not. The s suffix keeps all three characters of the cell with the zero byte; as a
    // plain C string it would end after the 4 and read as valid.
    const std::pair<std::string, bool> cases[] = {
        {"5", true},      {" +2.5 ", true},  {"-3e2", true}, {"0x10", false},
        {"inf", false},   {"nan", false},    {"++1", false}, {"1e7", false},
        {"4\0x"s, false}, {"", false},       {"1.5.2", false}};
    for (const auto& [cell, reads] : cases) {
        std::map<int, TowerBadgeData> rows;
        engine::LogCapture log;
        ParseTowerBadgeData("header\n10001," + cell + ",0,0,1,1,0,n,t\n", rows);
        EXPECT_EQ(rows.size(), reads ? 1u : 0u) << cell;
    }

    // Ten thousand bad rows, each with a long cell: twenty warnings, cut short, and a count.
    std::string text = "header\n";
    for (int i = 0; i < 10000; ++i) text += "1," + std::string(5000, 'x') + ",0,0,1,1,0,n,t\n";
    // A good row after all the bad ones shows that parsing goes on when the warnings stop.
    text += "10001,5,0,0,1,1,0,n,t\n";
    engine::LogCapture log;
    std::map<int, TowerBadgeData> rows;
    ParseTowerBadgeData(text, rows);
    EXPECT_EQ(rows.size(), 1u);
    // Twenty warnings and one closing count make 21 lines, and 10000 - 20 leaves the 9980 rows it
    // reports.
    EXPECT_EQ(log.lines().size(), 21u);
    EXPECT_TRUE(log.Contains("9980 more rows skipped"));
    for (const auto& line : log.lines()) EXPECT_LT(line.text.size(), 200u);
}

TEST(BadgeTable, TheShippedTableCoversEveryBadgeARewardCanCreateAndEveryLevelUp) {
    std::ifstream in(std::string(MERGETD_SOURCE_DIR) + "/assets/data/towerbadgedata.txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::map<int, TowerBadgeData> rows;
    ParseTowerBadgeData(text.str(), rows);
    std::ifstream rewards(std::string(MERGETD_SOURCE_DIR) + "/assets/data/randomrewarddata.txt",
                          std::ios::binary);
    std::stringstream rewardText;
    rewardText << rewards.rdbuf();
    std::map<int, TowerDefense::Game::RandomRewardData> tables;
    TowerDefense::Game::ParseRandomRewardData(rewardText.str(), tables);
    // These three attribute ids are checked whatever the reward tables hold. The size check below
    // then proves that at least one badge came from the rewards, so an empty or unread reward file
    // fails.
    std::vector<int> ids = {140021, 150021, 160021};
    for (const auto& [id, table] : tables)
        for (const auto& entry : table.weightTowerRewardList)
            if (entry.type == 1) ids.push_back(std::stoi(entry.name));
    ASSERT_GT(ids.size(), 3u);
    for (int id : ids) {
        TowerBadge b;
        b.id = id;
        b.DecodeId();
        EXPECT_EQ(b.level, 1) << id;
        // The subtype must lie in the range belonging to its type. The comparisons rely on the
        // declaration order of the enumerators, so reordering them changes what passes.
        const bool mainEffectMatchesType =
            (b.type == TowerBadgeTpye::attack && b.subType >= TowerBadgeSubTpye::UAV &&
             b.subType <= TowerBadgeSubTpye::Inspire) ||
            (b.type == TowerBadgeTpye::Skill && b.subType >= TowerBadgeSubTpye::PreciseStrike &&
             b.subType <= TowerBadgeSubTpye::AirConsolidation) ||
            (b.type == TowerBadgeTpye::attribute &&
             b.subType >= TowerBadgeSubTpye::AttackConsolidation);
        EXPECT_TRUE(mainEffectMatchesType) << id;
        // A level-up adds one to the id, so a level 1 badge needs the four rows from id to id + 3.
        for (int lv = 0; lv < 4; ++lv) {
            ASSERT_TRUE(rows.count(id + lv)) << id + lv;
            EXPECT_FALSE(rows.at(id + lv).name.empty());
            EXPECT_FALSE(rows.at(id + lv).tips.empty());
        }
    }
}

TEST_F(BadgeTest, OneAttackBadgePerTypeAndEquippingIntoAnOccupiedSlotReturnsTheOldOne) {
    const int first = Give(10001), second = Give(10001), skill = Give(60011);
    int events = 0;
    auto sub = profile->UpdataEquipmentBadge.Subscribe([&] { ++events; });

    profile->EquipmentBadge(0, 2, first);
    EXPECT_EQ(SlotIndex(0, 2), first);
    EXPECT_EQ(Badge(first).TowerLevelType, 0);
    EXPECT_EQ(Badge(first).levelIndex, 2);

    profile->EquipmentBadge(0, 0, second);  // a second attack badge on type 0: refused
    EXPECT_EQ(SlotIndex(0, 0), -1);
    EXPECT_EQ(Badge(second).TowerLevelType, 100);
    // Still one event: the refused badge raised none.
    EXPECT_EQ(events, 1);

    profile->EquipmentBadge(0, 0, skill);  // a skill badge beside it is fine
    EXPECT_EQ(SlotIndex(0, 0), skill);
    profile->EquipmentBadge(0, 2, second);  // into the attack badge's own slot: replaces it
    EXPECT_EQ(SlotIndex(0, 2), second);
    // 100 in both fields marks a badge as unplaced, so the displaced one can be equipped again.
    EXPECT_EQ(Badge(first).TowerLevelType, 100);
    EXPECT_EQ(Badge(first).levelIndex, 100);
    profile->EquipmentBadge(1, 0, second);  // already placed: refused
    EXPECT_EQ(SlotIndex(1, 0), -1);

    profile->UnsealBadge(0, 0);
    EXPECT_EQ(SlotIndex(0, 0), -1);
    EXPECT_EQ(Badge(skill).TowerLevelType, 100);
    const int before = events;
    profile->UnsealBadge(0, 0);  // empty: nothing happens
    EXPECT_EQ(events, before);
}

TEST_F(BadgeTest, ASlotNamingAMissingBadgeIsEmptyForEquipUnsealAndBuff) {
    // No badge has this index, so the slot points at nothing.
    profile->GetTowerBadgeLattice(2, 1)->TowerBadgeIndex = 4242;
    profile->UnsealBadge(2, 1);
    profile->UpdateTowerBadgeBuff(tower);
    EXPECT_FLOAT_EQ(tower->SimplifyDamage, 500);
    const int badge = Give(10001);
    profile->EquipmentBadge(2, 1, badge);
    EXPECT_EQ(SlotIndex(2, 1), badge);
}

TEST_F(BadgeTest, FourAttackConsolidationBadgesMultiplyTheDamageFourTimes) {
    for (int j = 0; j < 4; ++j) profile->EquipmentBadge(2, j, Give(100021));
    // Equipping already refreshes the tower, so the base is set again to have the bonuses applied
    // exactly once.
    tower->SimplifyDamage = 500;
    profile->UpdateTowerBadgeBuff(tower);
    // Each badge's Promote1 of 10 is a factor of 1.1, and the factors multiply instead of adding
    // up: 500 * 1.4641 = 732.05, not 700.
    EXPECT_NEAR(tower->SimplifyDamage, 500 * std::pow(1.1, 4), 1e-2);

    // Attack and skill badges set the tower's fields and add their secondary attribute.
    TowerDefense::Game::TowerBadgeData sub = Row(140021, 20, 0, 0, 0, 0);
    profile->TowerBadgeDataDictionary[140021] = sub;
    profile->UnsealBadge(2, 0);
    profile->UnsealBadge(2, 1);
    profile->EquipmentBadge(2, 0, Give(10001));
    profile->EquipmentBadge(2, 1, Give(60011));
    tower->SimplifyDamage = 500;
    profile->UpdateTowerBadgeBuff(tower);
    EXPECT_EQ(tower->m_AttacksubType, TowerBadgeSubTpye::UAV);
    EXPECT_FLOAT_EQ(tower->AttackTriggerProbability, 1);
    EXPECT_FLOAT_EQ(tower->AttackPromote2, 50);
    EXPECT_EQ(tower->m_SkillType, TowerBadgeSubTpye::PreciseStrike);
    EXPECT_FLOAT_EQ(tower->SkillPromote1, 80);
    // The two consolidation badges left in slots 2 and 3 give 1.1 each, and the secondaries of the
    // attack and skill badges give 1.2 each: 500 * 1.21 * 1.44 = 871.2. The consolidation badges
    // carry the same secondary id, but it adds nothing for them.
    EXPECT_NEAR(tower->SimplifyDamage, 500 * 1.1 * 1.1 * 1.2 * 1.2, 1e-2);
}

TEST_F(BadgeTest, LevellingConsumesOnlyUnplacedFoodAndStopsAtTheTopLevel) {
    const int target = Give(10001);
    profile->EquipmentBadge(2, 0, target);
    const int food1 = Give(100021), food2 = Give(100021);
    const int placed = Give(60011);
    profile->EquipmentBadge(2, 1, placed);
    int events = 0;
    auto sub = profile->UpdataAddLevelBadge.Subscribe([&] { ++events; });

    // The list offers a placed badge and the target itself too, and neither may be eaten. The two
    // loose ones give 60 + 60 = 120, of which 100 pays for level 2, and the secondary id rises
    // with the main one.
    profile->TowerBadgeAddLevel(2, 0, {Badge(food1), Badge(food2), Badge(placed), Badge(target)});
    EXPECT_EQ(Badge(target).id, 10002);
    EXPECT_EQ(Badge(target).level, 2);
    EXPECT_EQ(Badge(target).subId, 140022);
    EXPECT_EQ(Badge(target).Exp, 20);
    EXPECT_FALSE(profile->TowerBadgeList.count(food1));
    EXPECT_FALSE(profile->TowerBadgeList.count(food2));
    EXPECT_TRUE(profile->TowerBadgeList.count(placed));  // placed badges are not food
    EXPECT_EQ(events, 1);

    // Fed far too much: stops at level 4 with the surplus kept, then takes nothing more.
    std::vector<TowerBadge> feast;
    for (int i = 0; i < 10; ++i) feast.push_back(Badge(Give(100021)));
    profile->TowerBadgeAddLevel(2, 0, feast);
    EXPECT_EQ(Badge(target).level, 4);
    EXPECT_EQ(Badge(target).id, 10004);
    // Ten badges add 600 to the 20 kept, and the steps to levels 3 and 4 cost 100 each, which
    // leaves 420.
    EXPECT_EQ(Badge(target).Exp, 20 + 600 - 100 - 100);
    const int spare = Give(100021);
    profile->TowerBadgeAddLevel(2, 0, {Badge(spare)});
    EXPECT_TRUE(profile->TowerBadgeList.count(spare));
    // The refused feeding at the top level raises no event and keeps the spare badge.
    EXPECT_EQ(events, 2);
}

TEST_F(BadgeTest, AnAttackBadgeWithPromoteOneFiresOnDrawsZeroAndOneOnly) {
    profile->EquipmentBadge(2, 0, Give(10001));  // Promote1 1, Promote2 50 % of the damage
    tower->SimplifyDamage = 500;  // the refresh after equipping recomputed it without a library
    tower->SimplifyMagnitude = 2;
    profile->UpdateTowerBadgeBuff(tower);
    int fired = 0, quiet = 0;
    for (int seed = 0; seed < 400; ++seed) {
        engine::Random::Seed(seed);
        const int r = engine::Random::Range(0, 100);
        // Seeding again with the same value makes the trigger's own draw equal to the r just read.
        // This holds only while that draw is the first one the trigger makes and uses the same
        // range.
        engine::Random::Seed(seed);
        // Start values that differ from the expected results, so the checks on typeLevel and crit
        // show that the call writes them even when nothing fires.
        int magnitude = -1, typeLevel = -1;
        bool crit = true;
        const float v = profile->TowerBadgeBuffTrigger(tower->towerInstanceID(), 2, magnitude,
                                                       typeLevel, crit, nullptr);
        EXPECT_EQ(typeLevel, 2);
        EXPECT_FALSE(crit);
        // The bound is inclusive, so a Promote1 of 1 fires on two draws, 0 and 1. The damage is
        // then 50 % of 500 = 250.
        if (r <= 1) {
            EXPECT_FLOAT_EQ(v, 250) << seed;
            EXPECT_EQ(magnitude, 2);
            ++fired;
        } else {
            EXPECT_FLOAT_EQ(v, 0) << seed;
            ++quiet;
        }
    }
    EXPECT_GT(fired, 0);
    EXPECT_GT(quiet, 0);
    EXPECT_EQ(profile->BadgeEffectsFired[static_cast<int>(TowerBadgeSubTpye::UAV)], fired);
}

TEST_F(BadgeTest, TheExtraDamageIsReportedInTheEnemysMagnitude) {
    // Replaced before equipping, because the tower takes its trigger chance from the row when the
    // buff is applied.
    profile->TowerBadgeDataDictionary[10001] = Row(10001, 100, 50, 0, 100, 60);  // always
    profile->EquipmentBadge(2, 0, Give(10001));
    tower->SimplifyDamage = 500;
    tower->SimplifyMagnitude = 2;
    profile->UpdateTowerBadgeBuff(tower);
    // Half of 500 is 250, and the boost makes it 500.
    profile->ActTime = 30;  // the attack boost doubles it: 500 of the tower's units
    struct Case {
        int enemyMagnitude;
        float amount;
        int magnitude;
    };
    // One magnitude is a factor of 1000: 500 at magnitude 2 is 0.5 at 3 and 500000 at 1. For an
    // enemy two magnitudes away in either direction the amount is 0 and the tower's own magnitude
    // is reported.
    for (const Case& c :
         {Case{2, 500, 2}, Case{3, 0.5f, 3}, Case{1, 500000, 1}, Case{4, 0, 2}, Case{0, 0, 2}}) {
        int magnitude = -1, typeLevel = 0;
        bool crit = false;
        EXPECT_FLOAT_EQ(profile->TowerBadgeBuffTrigger(tower->towerInstanceID(), c.enemyMagnitude,
                                                       magnitude, typeLevel, crit, nullptr),
                        c.amount)
            << c.enemyMagnitude;
        EXPECT_EQ(magnitude, c.magnitude) << c.enemyMagnitude;
    }
    int magnitude = 0, typeLevel = 0;
    bool crit = false;
    // An ID that is not on the roster yields no damage.
    EXPECT_EQ(profile->TowerBadgeBuffTrigger(tower->towerInstanceID() + 99, 2, magnitude, typeLevel,
                                             crit, nullptr),
              0);
}

TEST_F(BadgeTest, AfterARestartEverySlotsBadgeStillNamesItsSlot) {
    const int a = Give(10001), b = Give(100021), c = Give(100021);
    profile->EquipmentBadge(0, 3, a);
    profile->EquipmentBadge(3, 0, b);
    // The profile pointer is stale from here until MakeProfile sets it again. Everything checked
    // afterwards must come from the saved data.
    engine->DestroyImmediate(&profile->entity());
    MakeProfile();
    ASSERT_EQ(profile->TowerBadgeList.size(), 3u);
    EXPECT_EQ(SlotIndex(0, 3), a);
    EXPECT_EQ(SlotIndex(3, 0), b);
    EXPECT_EQ(Badge(a).TowerLevelType, 0);
    EXPECT_EQ(Badge(a).levelIndex, 3);
    EXPECT_EQ(Badge(b).TowerLevelType, 3);
    EXPECT_EQ(Badge(c).TowerLevelType, 100);
}

}  // namespace
