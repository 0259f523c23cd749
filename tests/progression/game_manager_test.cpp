// The profile's start-up load, its clamps and timers, its save operations and ClearSave.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/audio/audio.h"
#include "platform/persistence/device_id.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/persistence.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_level.h"
#include "towers/TowerLibrary.h"

using TowerDefense::Game::GameDataStore;
using TowerDefense::Level::LevelManager;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::TowerLibrary;

namespace {

// Each test seeds the preferences store, starts a profile, then checks up to three separate
// places: the live GameManager fields, the preference keys and the encrypted file "save". The
// order matters, because a value written after Start stays unseen until LoadGameData runs again or
// Restart builds a new profile.
class GameManagerTest : public mergetd::test::EngineTest {
protected:
    // The two templates become the whole tower library of these tests, machine gun first.
    // Per-tower loops in the profile follow this order, and the ClearSave test relies on it when
    // it lists the expected keys.
    void SetUp() override {
        EngineTest::SetUp();
        machineGun = mergetd::test::MakeTowerTemplate("MachineGunTower", "机枪塔", 0, 1);
        cannon = mergetd::test::MakeTowerTemplate("CannonTower", "加农炮", 1, 1);
        // The library holds pointers into the templates' prototypes and owns nothing, so both
        // templates have to stay alive for as long as any profile uses it, across Restart too.
        library.configurations = {machineGun->GetPrototypeComponent<Tower>(),
                                  cannon->GetPrototypeComponent<Tower>()};
    }

    // A level scene's heart: the level manager (held in its intro) with the library, then
    // the profile, whose creation loads everything.
    GameManager* Start() { return mergetd::test::StartProfileLevel(*engine, library, 1000); }

    // A later run: a fresh engine on the same data directory.
    GameManager* Restart() {
        // Objects of the previous engine are gone after this call. A test that restarts must
        // replace its old GameManager pointer with the returned one, as in "gm = Restart()".
        mergetd::test::RestartEngine(engine);
        return Start();
    }

    engine::PreferencesStore& prefs() { return engine::Prefs(); }
    // Gives a timestamp in the form the profile stores: whole UTC seconds as decimal text, counted
    // back from the fixture's wall clock. A negative argument gives a time in the future, which
    // the boost test uses to imitate a clock that was set back.
    std::string Ago(std::int64_t seconds) {
        return std::to_string(wallClock->UtcNowSeconds() - seconds);
    }

    // Declared before the library so that members are destroyed in the right order: the library
    // with its pointers goes first, the templates after it.
    std::unique_ptr<engine::Template> machineGun, cannon;
    TowerLibrary library;
};

TEST_F(GameManagerTest, FirstStartWithAnEmptyStoreGivesEveryDefaultAndASaveFile) {
    GameManager* gm = Start();
    EXPECT_EQ(gm->m_GoldCoin, 16);
    EXPECT_EQ(LevelManager::instance->currency->currentCurrency, 16);
    EXPECT_EQ(gm->m_CityLevel, 1);
    EXPECT_EQ(gm->mJobLevel, 7);
    EXPECT_EQ(gm->m_level, 0);
    EXPECT_EQ(gm->masonryboxNum, 5);
    EXPECT_EQ(gm->XDBoxNum, 5);
    EXPECT_EQ(gm->Profit, 1);
    EXPECT_TRUE(gm->isMusicActivate && gm->isSoundActivate && gm->isActText && gm->isHFps);
    // Four towers by four slots. The size checks are assertions, so a missing tower or slot stops
    // the test here and cannot slip past as a loop that runs too few times. A slot without a badge
    // holds -1.
    ASSERT_EQ(gm->TowerBadgeLatticeDictionary.size(), 4u);
    for (const auto& [t, slots] : gm->TowerBadgeLatticeDictionary) {
        ASSERT_EQ(slots.size(), 4u);
        for (const auto& [j, slot] : slots) EXPECT_EQ(slot.TowerBadgeIndex, -1);
    }
    // Science entries are keyed by the dictionary's own name followed by the tower's name. On a
    // new profile the machine gun is the unlocked one of the two, which leaves the player
    // something to build with.
    const auto& mg = gm->TowerScienceDataDictionary.at("TowerScienceDataDictionaryMachineGunTower");
    EXPECT_TRUE(mg.isUnlock);
    EXPECT_EQ(mg.StarLevel, 0);
    EXPECT_EQ(mg.name, "机枪塔");
    const auto& cannonScience =
        gm->TowerScienceDataDictionary.at("TowerScienceDataDictionaryCannonTower");
    EXPECT_FALSE(cannonScience.isUnlock);
    EXPECT_EQ(cannonScience.StarLevel, 0);
    EXPECT_EQ(cannonScience.TypeLevel, 1);
    EXPECT_EQ(gm->TowerFragmentsDictionary.at("TowerFragmentsDictionaryCannonTower"), 0);
    EXPECT_EQ(gm->TowerChoiceDataDictionary.size(), 4u);
    // Box counts of a never-opened box are 5 in memory only.
    EXPECT_FALSE(prefs().HasKey("masonryboxNum"));
    EXPECT_FALSE(prefs().HasKey("XDBoxNum"));
    // The load reports the level it read, 0 here, and must do so once: a second line would mean
    // that creating the profile ran the load twice.
    EXPECT_EQ(log->Count("加载关卡=0"), 1);

    // Reading through a separate saver into a separate store proves that the first start wrote a
    // readable file, and did not merely set defaults in memory.
    GameDataStore saved;
    ASSERT_TRUE(Core::Data::EncryptedJsonSaver<GameDataStore>("save").Load(saved));
    EXPECT_EQ(saved.masterVolume, 1);
    EXPECT_EQ(saved.sfxVolume, 1);
    EXPECT_EQ(saved.musicVolume, 1);
    EXPECT_TRUE(saved.completedLevels.empty());
    EXPECT_EQ(log->Count("Failed to load data, resetting"), 0);
}

// One profile is reloaded for every row, so LoadGameData must be repeatable and must overwrite
// what the previous row left in the field. Keys set by earlier rows stay in the store, which is
// harmless because a row looks at its own field alone.
TEST_F(GameManagerTest, LoadClampsStoredScalars) {
    // No level: the purse would fold the loaded gold into its own total.
    GameManager* gm = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
    struct Case {
        const char* key;
        int stored;
        // A pointer to member lets the table name the field each key loads into, so that one loop
        // can cover them all.
        int GameManager::*field;
        int expected;
    };
    // An out-of-range value falls back to the default, not to the nearest legal value. Gold of -5
    // becomes 16 while a stored 0 is a legal empty purse and stays 0. Job level 0 becomes 7 but 1
    // is kept; city level 0 or -3 becomes 1.
    const Case cases[] = {
        {"m_GoldCoin", -5, &GameManager::m_GoldCoin, 16},
        {"m_GoldCoin", 0, &GameManager::m_GoldCoin, 0},
        {"mJobLevel", 0, &GameManager::mJobLevel, 7},
        {"mJobLevel", 1, &GameManager::mJobLevel, 1},
        {"m_CityLevel", 1, &GameManager::m_CityLevel, 1},
        {"m_CityLevel", 0, &GameManager::m_CityLevel, 1},
        {"m_CityLevel", -3, &GameManager::m_CityLevel, 1},
        {"m_CityLevel", 2, &GameManager::m_CityLevel, 2},
        {"m_level", -1, &GameManager::m_level, 0},
        {"m_UrbanMaterials", -9, &GameManager::m_UrbanMaterials, 0},
        {"mJobFragments", 12, &GameManager::mJobFragments, 12},
    };
    for (const Case& c : cases) {
        prefs().SetInt(c.key, c.stored);
        gm->LoadGameData();
        EXPECT_EQ(gm->*c.field, c.expected) << c.key << " stored " << c.stored;
    }
    // A value of the wrong kind reads as absent.
    prefs().SetString("m_GoldCoin", "lots");
    gm->LoadGameData();
    EXPECT_EQ(gm->m_GoldCoin, 16);
}

// Three timers follow one rule: remaining = stored seconds minus the seconds since the stored
// timestamp, never below 0 and never above the stored amount. The value and its timestamp belong
// together, so each step sets both before it loads.
TEST_F(GameManagerTest, BoostsAreReducedByTheTimeSinceTheyWereLastWritten) {
    GameManager* gm = Start();
    prefs().SetInt("my_Profit", 2);
    prefs().SetFloat("my_ProfitTime", 1800);
    // 2000 seconds have passed against 1800 left, so the boost has run out: the time becomes 0,
    // not -200, and the multiplier in memory drops back to 1.
    prefs().SetString("ProfitTimeString", Ago(2000));
    gm->LoadGameData();
    EXPECT_EQ(gm->ProfitTime, 0);
    EXPECT_EQ(gm->Profit, 1);
    EXPECT_EQ(prefs().GetFloat("my_ProfitTime", -1), 0);
    EXPECT_EQ(prefs().GetInt("my_Profit"), 2);  // the multiplier is reset in memory only

    prefs().SetFloat("my_ProfitTime", 1800);
    // 600 of the 1800 seconds are used up, which leaves 1200. The stored multiplier of 2 applies
    // again because the earlier expiry did not overwrite its key.
    prefs().SetString("ProfitTimeString", Ago(600));
    gm->LoadGameData();
    EXPECT_EQ(gm->ProfitTime, 1200);
    EXPECT_EQ(gm->Profit, 2);
    // The load writes what is left and when: a second start straight after takes nothing.
    EXPECT_EQ(gm->ProfitTimeString, Ago(0));
    EXPECT_EQ(prefs().GetString("ProfitTimeString"), Ago(0));
    // Had the first load kept the old timestamp, this one would take another 600 seconds from the
    // 1200 and leave 600.
    gm->LoadGameData();
    EXPECT_EQ(gm->ProfitTime, 1200);

    // A wall clock set back must not lengthen a boost.
    prefs().SetFloat("my_ActTime", 1800);
    // The timestamp lies 600 seconds ahead, so the elapsed time is -600. Subtracting it as it is
    // would turn 1800 into 2400; it has to count as zero.
    prefs().SetString("ActTimeString", Ago(-600));
    prefs().SetFloat("AutoTime", 300);
    prefs().SetString("AutoTimeString", Ago(100));
    gm->LoadGameData();
    EXPECT_EQ(gm->ActTime, 1800);
    EXPECT_EQ(gm->AutoTime, 200);
    EXPECT_EQ(prefs().GetFloat("AutoTime"), 200);
}

// Checks both sides of the threshold: 59 seconds away schedules nothing, 60 seconds does. The
// reward is a delayed call and not part of the load, so the test first asks whether it is pending
// and then lets time run.
TEST_F(GameManagerTest, OfflineIncomeIsScheduledFromSixtySecondsAway) {
    prefs().SetString("OffLineTime", Ago(59));
    GameManager* gm = Start();
    EXPECT_FALSE(engine->IsInvoking(gm, "OffLineReward"));

    prefs().SetString("OffLineTime", Ago(60));
    gm = Restart();
    EXPECT_TRUE(engine->IsInvoking(gm, "OffLineReward"));
    // Starting at -1 tells "the event never fired" apart from "it fired with 0 coins".
    int granted = -1;
    auto sub1 = gm->OpenOffLineReward.Subscribe([&](int gold) { granted = gold; });
    const int before = LevelManager::instance->currency->currentCurrency;
    // Just over one second of game time is enough for the pending call to run.
    RunSeconds(1.1);
    // City level 1: 60 s x 4 x 0.08 = 19.2 coins.
    EXPECT_EQ(granted, 19);
    EXPECT_EQ(LevelManager::instance->currency->currentCurrency, before + 19);
    // Paying out moves the stored time to now, so the same absence cannot be paid for twice.
    EXPECT_EQ(prefs().GetString("OffLineTime"), std::to_string(wallClock->UtcNowSeconds()));
}

// The two boxes lie on either side of a day of 86400 seconds. The first was stamped 82800 seconds
// ago and keeps its count of 2 and its timestamp; the second, at 90000 seconds, is refilled to 5
// and gets both keys rewritten.
TEST_F(GameManagerTest, DailyBoxesRefillAfterADay) {
    prefs().SetInt("masonryboxNum", 2);
    prefs().SetString("masonryBoxTime", Ago(23 * 3600));
    prefs().SetInt("XDBoxNum", 1);
    prefs().SetString("XDBoxTime", Ago(25 * 3600));
    GameManager* gm = Start();
    EXPECT_EQ(gm->masonryboxNum, 2);
    EXPECT_EQ(prefs().GetString("masonryBoxTime"), Ago(23 * 3600));
    EXPECT_EQ(gm->XDBoxNum, 5);
    EXPECT_EQ(prefs().GetInt("XDBoxNum"), 5);
    EXPECT_EQ(prefs().GetString("XDBoxTime"), Ago(0));

    // "0" means never opened: 5, and nothing is written.
    prefs().SetInt("masonryboxNum", 1);
    prefs().SetString("masonryBoxTime", "0");
    std::vector<std::string> writes;
    // The observer sees the name of each key as it is written, which catches a write that stores
    // an unchanged value. It refers to the local vector, so it is removed right after the load.
    prefs().SetWriteObserver([&](const std::string& key) { writes.push_back(key); });
    gm->LoadGameData();
    prefs().SetWriteObserver(nullptr);
    EXPECT_EQ(gm->masonryboxNum, 5);
    EXPECT_EQ(prefs().GetInt("masonryboxNum"), 1);
    for (const auto& key : writes) EXPECT_EQ(key.find("masonry"), std::string::npos) << key;
}

// A record has six parts joined by "-": id, subId, TowerLevelType, levelIndex, Exp and index. The
// list is keyed by the last part, so "60011-150021-0-2-30-7" is found under 7 although it was
// stored as entry 0.
TEST_F(GameManagerTest, BadgeEntriesLoadOrAreSkipped) {
    prefs().SetInt("TowerBadgeNum", 3);
    prefs().SetString("TowerBadge0", "60011-150021-0-2-30-7");
    prefs().SetString("TowerBadge1", "60011-150021-0-2-30-8--1");  // a seventh part
    // TowerBadge2 is absent.
    GameManager* gm = Start();
    // Of the three announced entries one loads. The seven-part record and the absent one are
    // passed over without ending the loop or leaving blank badges behind.
    ASSERT_EQ(gm->TowerBadgeList.size(), 1u);
    const TowerBadge& badge = gm->TowerBadgeList.at(7);
    EXPECT_EQ(badge.index, 7);
    EXPECT_EQ(badge.id, 60011);
    EXPECT_EQ(badge.subType, TowerBadgeSubTpye::PreciseStrike);
    EXPECT_EQ(badge.type, TowerBadgeTpye::Skill);
    EXPECT_EQ(badge.level, 1);
    EXPECT_EQ(badge.subId, 150021);
    EXPECT_EQ(badge.TowerLevelType, 0);
    EXPECT_EQ(badge.levelIndex, 2);
    EXPECT_EQ(badge.Exp, 30);

    // A damaged count only bounds the stored entries; beyond it nothing loads.
    prefs().SetInt("TowerBadgeNum", INT_MAX);
    prefs().SetString("TowerBadge2", "60011-150021-0-3-30-9");
    prefs().SetString("TowerBadge02", "60011-150021-0-3-30-10");  // not a key it forms
    gm->LoadGameData();
    EXPECT_EQ(gm->TowerBadgeList.size(), 2u);
    EXPECT_EQ(gm->TowerBadgeList.count(9), 1u);
    // A count of 2 covers entries 0 and 1 alone, so badge 9 in entry 2 drops out. This also shows
    // that a load replaces the list and does not add to it.
    prefs().SetInt("TowerBadgeNum", 2);
    gm->LoadGameData();
    EXPECT_EQ(gm->TowerBadgeList.size(), 1u);

    // Saving writes the collection back in the same format.
    gm->SaveTowerBadgeList();
    // Entries are numbered by position at save time, not by the badge's own index: badge 7 goes to
    // entry 0 and the count falls from 2 to 1.
    EXPECT_EQ(prefs().GetInt("TowerBadgeNum"), 1);
    EXPECT_EQ(prefs().GetString("TowerBadge0"), "60011-150021-0-2-30-7");
}

TEST_F(GameManagerTest, CompleteLevelKeepsTheLargerStarCountAndRefusesUnknownLevels) {
    // The first string of an entry is the id that the calls below use. The profile keeps a plain
    // pointer to this list, so it has to outlive those calls.
    Core::Game::LevelList levels(
        {{"level1", "第一关", "", "Level1"}, {"level2", "第二关", "", "Level2"}});
    GameManager* gm = Start();
    gm->levelList = &levels;
    // The second result is worse than the first, and the stored count must stay at 2 instead of
    // dropping to 1.
    gm->CompleteLevel("level1", 2);
    gm->CompleteLevel("level1", 1);
    EXPECT_EQ(gm->GetStarsForLevel("level1"), 2);
    EXPECT_TRUE(gm->IsLevelCompleted("level1"));
    EXPECT_FALSE(gm->IsLevelCompleted("level2"));
    gm->CompleteLevel("bonus", 3);
    EXPECT_EQ(log->Count("[GAME] Cannot complete level with id = bonus. Not in level list"), 1);
    EXPECT_EQ(gm->GetStarsForLevel("bonus"), 0);
    EXPECT_FALSE(gm->IsLevelCompleted("bonus"));
    EXPECT_EQ(
        log->Count("[GAME] Cannot check if level with id = bonus is completed. Not in level list"),
        2);

    // The file is read back without any explicit save call, so CompleteLevel itself has to write
    // it. The refused level must not appear there either.
    GameDataStore saved;
    ASSERT_TRUE(Core::Data::EncryptedJsonSaver<GameDataStore>("save").Load(saved));
    ASSERT_EQ(saved.completedLevels.size(), 1u);
    EXPECT_EQ(saved.completedLevels[0], TowerDefense::Game::LevelSaveData("level1", 2));
}

TEST_F(GameManagerTest, AFailedSaveIsLoggedAndLeavesTheFile) {
    Core::Game::LevelList levels({{"level1", "第一关", "", "Level1"}});
    GameManager* gm = Start();
    gm->levelList = &levels;
    // The bytes from before the failure are the reference: a save that emptied or partly overwrote
    // the file before failing would change them.
    const auto before = engine::PosixFileOperations().ReadAll(dataDir / "save", SIZE_MAX);
    // Only Write fails; the other operations are the real ones. The save therefore gets as far as
    // it would on a full disk before the exception reaches it.
    struct FullDisk : engine::PosixFileOperations {
        void Write(Handle, std::span<const std::uint8_t>) override {
            throw engine::FileError("cannot write: No space left on device", ENOSPC);
        }
    };
    engine::SetFileOperations(std::make_shared<FullDisk>());
    gm->CompleteLevel("level1", 3);
    // Passing null brings back the normal file operations, so the later save can reach the disk.
    engine::SetFileOperations(nullptr);
    EXPECT_EQ(log->Count("[GAME] Failed to save data: cannot write: No space left on device"), 1);
    EXPECT_EQ(engine::PosixFileOperations().ReadAll(dataDir / "save", SIZE_MAX), before);
    EXPECT_EQ(gm->GetStarsForLevel("level1"), 3);  // play goes on with it in memory
    // The star count does not rise this time, yet the save still has to happen. If an unchanged
    // count skipped it, the result from the failed attempt would never get to the file.
    gm->CompleteLevel("level1", 3);                // and the next save succeeds
    GameDataStore saved;
    ASSERT_TRUE(Core::Data::EncryptedJsonSaver<GameDataStore>("save").Load(saved));
    EXPECT_EQ(saved.GetNumberOfStarForLevel("level1"), 3);
}

TEST_F(GameManagerTest, VolumesGoToTheMixerInDecibelsAndToTheSaveFile) {
    // A volume of 0 has no finite logarithm, so it maps to a fixed floor of -80 dB; full volume
    // maps to 0 dB.
    EXPECT_FLOAT_EQ(GameManager::LogarithmicDbTransform(0), -80);
    EXPECT_NEAR(GameManager::LogarithmicDbTransform(1), 0, 1e-4);
    GameManager* gm = Start();
    const auto before = engine::PosixFileOperations().ReadAll(dataDir / "save", SIZE_MAX);
    gm->SetVolumes(0.5f, 0.2f, 0.1f, true);  // no mixer: nothing at all
    EXPECT_EQ(engine::PosixFileOperations().ReadAll(dataDir / "save", SIZE_MAX), before);

    engine::AudioMixer mixer;
    // The mixer is addressed by parameter name, so the names must be set before SetVolumes is
    // called.
    gm->gameMixer = &mixer;
    gm->masterVolumeParameter = "MasterVolume";
    gm->musicVolumeParameter = "MusicVolume";
    // The arguments are master, sound effects and music, in that order. The value sent to the
    // mixer is limited to 1, so 1.5 gives 0 dB, while the store and the file keep 1.5.
    gm->SetVolumes(1.5f, 0.9f, 0.0f, true);
    float db = 1;
    ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
    EXPECT_NEAR(db, 0, 1e-4);  // clamped to 1
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -80);
    float master, sfx, music;
    gm->GetVolumes(master, sfx, music);
    EXPECT_EQ(master, 1.5f);  // stored unclamped
    GameDataStore saved;
    ASSERT_TRUE(Core::Data::EncryptedJsonSaver<GameDataStore>("save").Load(saved));
    EXPECT_EQ(saved.masterVolume, 1.5f);
    EXPECT_EQ(saved.sfxVolume, 0.9f);
    EXPECT_EQ(saved.musicVolume, 0.0f);
}

TEST_F(GameManagerTest, ASaveFromAnotherDeviceIsKeptAsideAndReplacedAtStart) {
    // A save written under one device identifier cannot be read under another. The override is in
    // place only while the foreign file is written and is lifted before the profile starts.
    engine::OverrideDeviceUniqueIdentifier(std::string("ffffffffffffffffffffffffffffffff"));
    GameDataStore other;
    other.CompleteLevel("level1", 3);
    Core::Data::EncryptedJsonSaver<GameDataStore>("save").Save(other);
    engine::OverrideDeviceUniqueIdentifier(std::nullopt);
    GameManager* gm = Start();
    EXPECT_EQ(log->Count("Failed to load data, resetting"), 1);
    EXPECT_TRUE(gm->dataStore().completedLevels.empty());
    int kept = 0;
    // Counts files whose name begins with the prefix: rfind with position 0 can match at the start
    // alone, and each match adds 1. The rest of the name is left open.
    for (const auto& e : std::filesystem::directory_iterator(dataDir))
        kept += e.path().filename().string().rfind("save.unreadable-", 0) == 0;
    EXPECT_EQ(kept, 1);
    GameDataStore fresh;
    ASSERT_TRUE(Core::Data::EncryptedJsonSaver<GameDataStore>("save").Load(fresh));
    EXPECT_TRUE(fresh.completedLevels.empty());
}

TEST_F(GameManagerTest, ClearSaveWritesItsKeysInOrderAndLeavesTheRestForTheNextStart) {
    prefs().SetInt("masonry", 40);
    prefs().SetInt("m_GoldCoin", 900);
    prefs().SetInt("m_CityLevel", 5);
    prefs().SetInt("TowerBadgeNum", 1);
    prefs().SetString("TowerBadge0", "60011-150021-0-2-30-7");
    prefs().SetFloat("my_ActTime", 900);
    prefs().SetString("ActTimeString", Ago(0));
    GameManager* gm = Start();
    // The two guide entries leave a gap, so the expected keys 0 and 3 show that the reset walks
    // the entries present and does not count from 0.
    gm->m_guideDictionary[0] = guideData{true, 0, {}};
    gm->m_guideDictionary[3] = guideData{false, 3, {}};
    TowerData placed;
    placed.id = 4242;
    placed.typeName = "CannonTower";
    placed.TowerPlacemenIndex = 2;
    placed.level = 3;
    gm->TowerDataDictionary[placed.id] = placed;
    // A roster record holds type name, placement index and level, separated by commas, under a key
    // ending in the tower's id. The same call adds the id to TowerDataString.
    gm->SaveTowerData(placed);
    EXPECT_EQ(prefs().GetString("TowerDataDictionary4242"), "CannonTower,2,3");
    EXPECT_EQ(prefs().GetString("TowerDataString"), "4242");

    std::vector<std::string> writes;
    prefs().SetWriteObserver([&](const std::string& key) { writes.push_back(key); });
    gm->ClearSave();
    prefs().SetWriteObserver(nullptr);
    // The order is fixed: plain values first, then fragments and science for each library tower,
    // then roster records and their list, badge slots, guide entries and tower choices. "masonry"
    // and "my_ActTime" are absent, which is why 40 and 900 survive the restart below.
    std::vector<std::string> expected = {"masonryboxNum",
                                         "masonryBoxTime",
                                         "XDBoxNum",
                                         "XDBoxTime",
                                         "AutoTime",
                                         "m_level",
                                         "m_GoldCoin",
                                         "m_UrbanMaterials",
                                         "m_PrestigeBadge",
                                         "m_LearningFragments",
                                         "mJobFragments",
                                         "m_CityLevel",
                                         "mJobLevel",
                                         "TowerBadgeNum",
                                         "TowerFragmentsDictionaryMachineGunTower",
                                         "TowerScienceDataDictionaryMachineGunTower",
                                         "TowerFragmentsDictionaryCannonTower",
                                         "TowerScienceDataDictionaryCannonTower",
                                         "TowerDataDictionary4242",
                                         "TowerDataString"};
    // Slot keys join both digits without a separator, from 00 to 33, the second digit changing
    // fastest.
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 4; ++j)
            expected.push_back("TowerBadgeLatticeName" + std::to_string(t) + std::to_string(j));
    expected.insert(expected.end(), {"m_guideList0", "m_guideList3", "TowerChoiceDataDictionary0",
                                     "TowerChoiceDataDictionary1", "TowerChoiceDataDictionary2",
                                     "TowerChoiceDataDictionary3"});
    EXPECT_EQ(writes, expected);
    // In memory the collections and the purse keep their values until the next start; the
    // roster alone is emptied with its saved list, so no saved tower comes back.
    EXPECT_EQ(gm->TowerBadgeList.size(), 1u);
    EXPECT_TRUE(gm->TowerDataDictionary.empty());
    EXPECT_EQ(LevelManager::instance->currency->currentCurrency, 900);
    EXPECT_EQ(prefs().GetString("TowerDataString"), "");
    EXPECT_FALSE(prefs().HasKey("TowerDataDictionary4242"));

    gm = Restart();
    // The purse still held 900 when the old engine went down, so 16 here also proves that nothing
    // wrote it back on the way out.
    EXPECT_EQ(gm->m_GoldCoin, 16);
    EXPECT_TRUE(gm->TowerBadgeList.empty());
    EXPECT_EQ(gm->m_CityLevel, 1);
    EXPECT_EQ(gm->mJobLevel, 7);
    EXPECT_EQ(gm->masonry, 40);
    EXPECT_EQ(gm->ActTime, 900);
    // The badge record itself stays in the store. The list is empty because the count was reset,
    // so no entry is looked up.
    EXPECT_EQ(prefs().GetString("TowerBadge0"), "60011-150021-0-2-30-7");
}

}  // namespace
