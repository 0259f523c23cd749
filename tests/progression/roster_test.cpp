/*
 * Plays several runs on one profile and checks what carries over from one to the next: placed
 * towers, fragments, science stars and the chosen model of a type. Placing a tower stores a record
 * and lists its id; the next run rebuilds the towers from that list under new ids. Other tests
 * check the arithmetic on that data, from star costs to damage, which is a value paired with a
 * magnitude. The preferences store is what links two runs, so tests write to it directly to plant
 * damaged records.
 */
#include <gtest/gtest.h>

#include "content/Towers.h"
#include "platform/core/clock.h"
#include "health/Damager.h"
#include "platform/persistence/persistence.h"
#include "progression/TowerMagnitudes.h"
#include "tests/support/fixture.h"
#include "tests/support/tower_field.h"
#include "towers/Affectors.h"
#include "towers/TowerLevel.h"
#include "towers/TowerLibrary.h"

using mergetd::test::TowerField;
using TowerDefense::Game::MagnitudeRow;
using TowerDefense::Game::TowerMagnitudeGrids;
using TowerDefense::Towers::Tower;

namespace {

// No run is started in SetUp. Each test calls NextRun itself before it touches the field, and
// again wherever it wants a restart.
class RosterTest : public mergetd::test::EngineTest {
protected:
    engine::PreferencesStore& prefs() { return engine::Prefs(); }

    // A new run on the same profile: the old scene and profile go, a fresh field loads it.
    void NextRun() {
        // The profile is destroyed by hand and does not depend on the scene change, so the next
        // field has to load from the store and cannot find old values in memory. The check covers
        // a test's first call, when no profile exists yet.
        if (GameManager::instanceExists())
            engine->DestroyImmediate(&GameManager::instance->entity());
        // A counter in the name gives every run a scene of its own, so no name is registered
        // twice.
        engine->RegisterScene("Field" + std::to_string(++m_Runs), [](engine::Scene&) {});
        engine->LoadScene("Field" + std::to_string(m_Runs));
        // One frame lets the scene change go through before the new field is built. The field is
        // then replaced as a whole, because it refers to objects of the old scene; Tower pointers
        // from an earlier run are dead from here on.
        RunFrames(1);
        field = TowerField();
        field.Build();
        field.Start();
    }

    TowerField field;
    int m_Runs = 0;
};

// Covers two placed towers and one on the bench, with levels 5, 2 and 0, so that a restore that
// ignores level, area or type shows up.
TEST_F(RosterTest, SavedTowersComeBackOnTheirAreasAtTheirLevels) {
    NextRun();
    field.Place("MachineGunTower", 0, 5);
    field.Place("CannonTower", 3, 2);
    field.Place("MachineGunTower", TowerField::kFirstBench + 1, 0);
    EXPECT_EQ(field.Standing().size(), 3u);

    NextRun();
    ASSERT_EQ(field.Standing().size(), 3u);
    ASSERT_NE(field.At(0), nullptr);
    EXPECT_EQ(field.At(0)->towerName, "MachineGunTower");
    EXPECT_EQ(field.At(0)->currentNewLevel, 5);
    EXPECT_EQ(field.At(3)->towerName, "CannonTower");
    EXPECT_EQ(field.At(3)->currentNewLevel, 2);
    EXPECT_EQ(field.At(TowerField::kFirstBench + 1)->currentNewLevel, 0);
    // The list names the new ids only; the old records are gone.
    int records = 0;
    for (const auto& e : prefs().Entries())
        if (e.key.rfind("TowerDataDictionary", 0) == 0) ++records;
    // Restored towers get new ids and new records. If the old ones stayed, there would be six
    // here, and the number would grow with each run.
    EXPECT_EQ(records, 3);
    const std::string list = prefs().GetString("TowerDataString");
    for (Tower* t : field.Standing())
        EXPECT_NE(list.find(std::to_string(t->towerInstanceID())), std::string::npos);
}

// Each planted record is wrong in one respect, and the areas 4 and 5 it names are otherwise free,
// so a rejection can be traced to that one cause.
TEST_F(RosterTest, DamagedRecordsAreSkippedWithOneWarningEachAndTheOthersRestored) {
    NextRun();
    field.Place("MachineGunTower", 0, 1);
    field.Place("MachineGunTower", 1, 2);
    field.Place("MachineGunTower", 2, 3);
    std::string list = prefs().GetString("TowerDataString");
    prefs().SetString("TowerDataDictionary900001", "MachineGunTower,1");      // does not parse
    prefs().SetString("TowerDataDictionary900002", "MachineGunTower,99,1");   // no such area
    prefs().SetString("TowerDataDictionary900003", "MachineGunTower,-4,1");   // negative index
    prefs().SetString("TowerDataDictionary900004", "NoSuchTower,4,1");        // unknown name
    prefs().SetString("TowerDataDictionary900005", "MachineGunTower,18,1");   // the sell zone
    // The level starts with a valid number but ends in a letter. Reading just the leading digits
    // would accept it, so the whole field has to be a number.
    prefs().SetString("TowerDataDictionary900006", "MachineGunTower,5,2147483647x");
    prefs().SetString("TowerDataString",
                      list + ",900001,900002,900003,900004,900005,900006,seven");
    // Clearing the log here limits the count below to warnings from the next run.
    log->Clear();

    NextRun();
    EXPECT_EQ(field.Standing().size(), 3u);
    EXPECT_EQ(field.At(2)->currentNewLevel, 3);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "Saved tower"), 6);
}

TEST_F(RosterTest, ATowerWhoseNameCannotBeSavedStandsUnsavedAndNothingThrows) {
    NextRun();
    Tower* t = field.Place("MachineGunTower", 0, 1);
    // The comma separates the fields of a record, so this name would be read back as two fields
    // and shift the rest. The tower was already saved under its proper name, and that record must
    // stay as it was.
    t->towerName = "Machine,Gun";
    EXPECT_NO_THROW(field.profile->AddTower(t));
    EXPECT_EQ(prefs().GetString("TowerDataDictionary" + std::to_string(t->towerInstanceID())),
              "MachineGunTower,0,1");
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "is not saved"), 1);
}

TEST_F(RosterTest, ResetForgetsTheRosterFragmentsAndScienceOfEveryLibraryTower) {
    NextRun();
    field.Place("MachineGunTower", 0, 1);
    field.profile->Debug_AddTowerFragments();
    // Makes sure the grant really unlocked the cannon; otherwise the locked cannon at the end
    // would prove nothing.
    ASSERT_TRUE(field.profile->GetUnlockTower("CannonTower"));
    field.profile->ClearSave(content::GameTowerLibrary());
    for (const Tower* t : *content::GameTowerLibrary()) {
        // The fallbacks -1 and "x" differ from the expected values, so a key that is missing fails
        // the check as well: the reset has to write these keys, not just remove them.
        EXPECT_EQ(prefs().GetInt(GameManager::FragmentKey(t->towerName), -1), 0) << t->towerName;
        EXPECT_EQ(prefs().GetString(GameManager::ScienceKey(t->towerName), "x"), "") << t->towerName;
    }
    EXPECT_EQ(prefs().GetString("TowerDataString", "x"), "");
    NextRun();
    EXPECT_TRUE(field.Standing().empty());
    EXPECT_TRUE(field.profile->GetUnlockTower("MachineGunTower"));
    EXPECT_FALSE(field.profile->GetUnlockTower("CannonTower"));
}

TEST_F(RosterTest, TheTestGrantPaysGoldThroughThePurse) {
    NextRun();
    const int gold = field.Gold();
    field.profile->Debug_AddTowerFragments();
    EXPECT_EQ(field.Gold(), gold + 10000);
    EXPECT_EQ(prefs().GetInt("m_GoldCoin"), gold + 10000);
    // A grant that changed the stored gold behind the purse's back would be lost here, since the
    // purse would write its own total: gold + 1 in place of gold + 10001.
    field.level->currency->AddCurrency(1, nullptr);  // the purse's next write keeps the grant
    EXPECT_EQ(prefs().GetInt("m_GoldCoin"), gold + 10001);
    // Fragments are kept and found under one key: the tower's name.
    EXPECT_EQ(field.profile->GetTowerFragments("MachineGunTower"), 100);
    EXPECT_EQ(prefs().GetInt("TowerFragmentsDictionaryMachineGunTower"), 100);
    NextRun();
    EXPECT_EQ(field.profile->GetTowerFragments("MachineGunTower"), 100);
}

// ---------------------------------------------------------------- science

TEST(TowerMagnitudes, RowsOfTheGrids) {
    // A row is a pair of magnitude and value, where one step of magnitude stands for a factor of
    // 1000. Level row 34 is {0, 970739}; row 35 moves to {1, 1456}, about 1.5 times as much, so
    // the values stay short.
    const TowerMagnitudeGrids& g = TowerDefense::Game::MagnitudeGrids();
    const std::vector<MagnitudeRow> firstLevels = {{0, 1}, {0, 2},  {0, 3},  {0, 4},  {0, 5}, {0, 7},
                                                   {0, 11}, {0, 17}, {0, 25}, {0, 38}, {0, 57}};
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(g.Level(n), firstLevels[n]) << "level row " << n;
    struct Row {
        int grid;  // -1: the level grid, else the star grid of that model
        int n;
        MagnitudeRow expected;
    };
    for (const Row& r : std::vector<Row>{{-1, 34, {0, 970739}}, {-1, 35, {1, 1456}},
                                         {-1, 52, {2, 1434}},   {-1, 86, {4, 1392}},
                                         {-1, 99, {4, 271040}}, {0, 10, {0, 11}},
                                         {0, 20, {0, 86}},      {0, 39, {0, 6018}},
                                         {1, 39, {0, 500026}},  {2, 38, {1, 1355}},
                                         {2, 39, {1, 1964}},    {3, 19, {1, 2071}},
                                         {3, 39, {3, 9227}}}) {
        const MagnitudeRow got = r.grid < 0 ? g.Level(r.n) : g.Star(r.grid, r.n);
        EXPECT_EQ(got, r.expected) << "grid " << r.grid << " row " << r.n;
    }
    // Past the ends: the last row, never a read beyond it.
    EXPECT_EQ(g.Level(100), g.Level(99));
    EXPECT_EQ(g.Level(198), g.Level(99));
    EXPECT_EQ(g.Star(3, 40), g.Star(3, 39));
    EXPECT_EQ(g.Star(4, 1), (MagnitudeRow{0, 0}));
}

TEST_F(RosterTest, StarCostsAndPromotionRefusals) {
    NextRun();
    GameManager& gm = *field.profile;
    struct Cost {
        int type, star, fragments, materials;
    };
    for (const Cost& c : std::vector<Cost>{{0, 0, 3, 600}, {2, 10, 12, 8250}, {3, 5, 8, 1100},
                                           {1, 1, 3, 1200}, {4, 2, 4, 3700}}) {
        // The cost depends on the type and star in this record alone. The function is static and
        // returns both amounts through its first two parameters, so no profile state is involved.
        TowerScienceData data;
        data.TypeLevel = c.type;
        data.StarLevel = c.star;
        int fragments = 0, materials = 0;
        GameManager::GetTowerFragment(fragments, materials, data);
        EXPECT_EQ(fragments, c.fragments) << "type " << c.type << " star " << c.star;
        EXPECT_EQ(materials, c.materials) << "type " << c.type << " star " << c.star;
    }

    int events = 0;
    auto sub = gm.UpdataTowerLevel.Subscribe([&] { ++events; });
    // Materials and fragments are far more than needed, so a refusal below can come only from the
    // lock, the star limit or the unknown name.
    gm.m_UrbanMaterials = 1000000;
    gm.TowerFragmentsDictionary[GameManager::FragmentKey("MachineGunTower")] = 1000;
    gm.TowerFragmentsDictionary[GameManager::FragmentKey("CannonTower")] = 1000;
    // Locked: refused.
    EXPECT_FALSE(gm.PromoteTowerScienceLevel("CannonTower"));
    // Star 39 to 40, then no further.
    gm.GetTowerScienceData("MachineGunTower")->StarLevel = 39;
    EXPECT_TRUE(gm.PromoteTowerScienceLevel("MachineGunTower"));
    EXPECT_EQ(gm.GetTowerScienceStarLevel("MachineGunTower"), 40);
    EXPECT_EQ(events, 1);
    // Taken after the successful promotion has been paid for. The refused calls must leave both
    // amounts and the event count as they are.
    const int materials = gm.m_UrbanMaterials;
    const int fragments = gm.GetTowerFragments("MachineGunTower");
    EXPECT_FALSE(gm.PromoteTowerScienceLevel("MachineGunTower"));
    EXPECT_FALSE(gm.PromoteTowerScienceLevel("NoSuchTower"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(gm.m_UrbanMaterials, materials);
    EXPECT_EQ(gm.GetTowerFragments("MachineGunTower"), fragments);
    // At star 40 the damage uses star row 39.
    Tower* t = field.Place("MachineGunTower", 0, 0);
    EXPECT_EQ(t->m_TowerScienceStarLevel, 40);
    // The shot's damage of 10 is multiplied by 1 from level row 0 and by 6018 from star row 39,
    // which gives 60180.
    EXPECT_FLOAT_EQ(t->SimplifyDamage, 10.0f * 6018);
}

TEST_F(RosterTest, UnlockingCostsOneFragmentAndOpensTheTypeForBuying) {
    NextRun();
    GameManager& gm = *field.profile;
    EXPECT_EQ(gm.GetDegreeUnlock(), 1);
    // Three fragments show that unlocking takes exactly one and leaves two. The cannon further
    // down has just one, which must already be enough.
    gm.TowerFragmentsDictionary[GameManager::FragmentKey("FrostTower")] = 3;
    gm.InitUnlockTowerScience();
    EXPECT_TRUE(gm.GetUnlockTower("FrostTower"));
    EXPECT_EQ(gm.GetTowerFragments("FrostTower"), 2);
    EXPECT_EQ(gm.UnlockTowerList, "FrostTower");
    EXPECT_EQ(gm.GetDegreeUnlock(), 2);
    gm.TowerFragmentsDictionary[GameManager::FragmentKey("CannonTower")] = 1;
    gm.InitUnlockTowerScience();
    EXPECT_EQ(gm.GetDegreeUnlock(), 3);
}

TEST_F(RosterTest, DamagePairsFromLevelStarsAndModel) {
    NextRun();
    struct Case {
        int level, star, model;
        float levelDamage;
        float value;
        int magnitude;
    };
    // Second row: 50 x 1456 x 9227 = 671725600 with magnitude 1 + 3 = 4. That is too large to
    // keep, so it is divided by 1000 to 671725 and the magnitude becomes 5. Fractions are dropped:
    // 10.7 gives 10, and 10 x 271040 at magnitude 4 gives 2710 at 5. Model 7 has no star grid,
    // hence 0.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 10.7f, 10, 0},
                                           {35, 39, 3, 50, 671725, 5},
                                           {150, 0, 0, 10, 2710, 5},  // past the grid: its last row
                                           {2, 0, 7, 10, 0, 0}}) {
        Tower* t = field.Place("MachineGunTower", 0, c.level);
        // Model and stars are set on the tower after placing, so the calculation must read them
        // from the tower at the time of the call.
        t->TypeIndex = c.model;
        t->m_TowerScienceStarLevel = c.star;
        auto* attack = dynamic_cast<TowerDefense::Affectors::AttackAffector*>(
            t->currentTowerLevel->Affectors()[0].get());
        ASSERT_NE(attack, nullptr);
        auto* shot = attack->projectile->GetPrototypeComponent<Core::Health::Damager>();
        // The damage sits on the projectile's prototype, which is shared and not owned by this
        // tower. It is put back right after the call, before any check, so that later cases start
        // from the authored value.
        const float authored = shot->damage;
        shot->damage = c.levelDamage;
        float value = -1;
        int magnitude = -1;
        field.profile->TowerDamageSimplif(t, value, magnitude);
        shot->damage = authored;
        EXPECT_FLOAT_EQ(value, c.value) << "level " << c.level << " star " << c.star;
        EXPECT_EQ(magnitude, c.magnitude) << "level " << c.level << " star " << c.star;
        // Every case uses area 0; removing the tower and running a frame clears it for the next
        // one.
        t->Remove();
        RunFrames(1);
    }
}

}  // namespace

namespace {

// One tower in the field, one on the bench and one of another type: the switch has to reach the
// first two and leave the cannon alone.
TEST_F(RosterTest, SwitchingAModelReplacesTheStandingTowersOfItsType) {
    NextRun();
    GameManager& gm = *field.profile;
    field.Place("MachineGunTower", 0, 4);
    field.Place("MachineGunTower", TowerField::kFirstBench, 2);
    field.Place("CannonTower", 1, 3);
    int events = 0;
    auto sub = gm.UpdataSwitchTower.Subscribe([&] { ++events; });
    // Choosing the current model again must do nothing. Without that check every tower of the type
    // would be rebuilt and listeners told of a change that did not happen.
    gm.SwitchTower("MachineGunTower");  // already the model in use
    EXPECT_EQ(events, 0);
    gm.SwitchTower("StormTower");
    EXPECT_EQ(events, 1);
    // The choice is an index into the models of tower type 0. It moves to 1 and is stored at once,
    // so it also holds in the next run.
    EXPECT_EQ(gm.GetTowerChoiceId(0), 1);
    EXPECT_EQ(prefs().GetInt("TowerChoiceDataDictionary0"), 1);
    ASSERT_NE(field.At(0), nullptr);
    EXPECT_EQ(field.At(0)->towerName, "StormTower");
    // The replacement takes over the area and the level, so the player loses no upgrades by
    // switching.
    EXPECT_EQ(field.At(0)->currentNewLevel, 4);
    EXPECT_EQ(field.At(TowerField::kFirstBench)->towerName, "StormTower");
    EXPECT_EQ(field.At(1)->towerName, "CannonTower");
    EXPECT_EQ(field.Standing().size(), 3u);
}

TEST(TowerLibraryTest, CopyToStaysInsideBothTheListAndTheArray) {
    TowerDefense::Towers::TowerLibrary library;
    // Declared before the towers, so it is destroyed after them.
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    Tower a, b, c;
    a.towerName = "A";
    b.towerName = "B";
    c.towerName = "C";
    library.Add(&a);
    library.Add(&b);
    library.Add(&c);
    std::vector<TowerDefense::Towers::TowerLibrary::Entry> pairs(4);
    // Start 2 in an array of 4 leaves two places, so C is left out and nothing is written past the
    // end. The places before the start stay untouched.
    library.CopyTo(pairs, 2);  // room for two of the three
    EXPECT_EQ(pairs[2].first, "A");
    EXPECT_EQ(pairs[3].first, "B");
    EXPECT_EQ(pairs[0].second, nullptr);
    std::vector<const Tower*> wide(8, nullptr);
    // Three entries from index 1 fill 1 to 3; index 4 keeps its null because copying stops at the
    // end of the list.
    library.CopyTo(wide, 1);  // more room than entries
    EXPECT_EQ(wide[1], &a);
    EXPECT_EQ(wide[3], &c);
    EXPECT_EQ(wide[4], nullptr);
    // Neither -1 nor 9 is a position in an array of 8. Both calls must return without writing or
    // throwing.
    library.CopyTo(wide, -1);
    library.CopyTo(wide, 9);
    library.OnAfterDeserialize();
    const Tower* found = nullptr;
    // Lookup by name still has to find the same object after the deserialization hook has run on a
    // library filled through Add.
    EXPECT_TRUE(library.TryGetValue("B", found));
    EXPECT_EQ(found, &b);
}

}  // namespace
