// The game's command line keeps, resets and prints the profile in --data-dir.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/persistence/device_id.h"
#include "platform/persistence/persistence.h"
#include "progression/EncryptedJsonSaver.h"
#include "tests/support/fixture.h"
#include "tests/support/game_run.h"
#include "tests/support/hex.h"

namespace {

using Result = mergetd::test::GameRun;
using mergetd::test::RunGame;

nlohmann::json Profile(const std::string& dataDir, const std::string& extra = "") {
    const Result r = RunGame("--print-profile " + extra + " --data-dir " + dataDir);
    EXPECT_EQ(r.status, 0) << r.output;
    // The JSON object is the line that starts with '{'.
    const size_t at =
        r.output.find("\n{") != std::string::npos ? r.output.find("\n{") + 1 : r.output.find('{');
    return nlohmann::json::parse(r.output.substr(at, r.output.find('\n', at) - at));
}

TEST(ProfileCommandLine, KeepsResetsAndPrintsTheProfile) {
    mergetd::test::TempDir dir;
    const std::string dataDir = dir.path().string();

    // The first scene is the loading screen (1.8 s), then the level's intro (2 s) and income.
    const Result first = RunGame("--headless --seconds 8 --start-level 3 --data-dir " + dataDir);
    ASSERT_EQ(first.status, 0) << first.output;
    const nlohmann::json after = Profile(dataDir);
    const int gold = after["preferences"]["m_GoldCoin"];
    EXPECT_GT(gold, 16);
    EXPECT_EQ(after["preferences"]["m_level"], 3);
    ASSERT_TRUE(after["save"].is_object());
    EXPECT_EQ(after["save"]["masterVolume"], 1.0);
    EXPECT_TRUE(after["save"]["completedLevels"].empty());

    // A second run starts from what the first one kept.
    const Result second = RunGame("--headless --seconds 3 --data-dir " + dataDir);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("gold " + std::to_string(gold)), std::string::npos)
        << second.output;
    EXPECT_GE(Profile(dataDir)["preferences"]["m_GoldCoin"].get<int>(), gold);

    // The reset keeps what ClearSave leaves alone.
    engine::OpenPersistence(dir.path());
    engine::Prefs().SetInt("masonry", 40);
    const std::string deviceId = engine::DeviceUniqueIdentifier();
    const auto salt = Core::Data::SaveFileSalt();
    engine::Bytes key = Core::Data::DeriveSaveFileKey(deviceId, salt);
    engine::ClosePersistence();
    const nlohmann::json reset = Profile(dataDir, "--reset-profile");
    EXPECT_EQ(reset["preferences"]["m_GoldCoin"], 16);
    EXPECT_EQ(reset["preferences"]["m_level"], 0);
    EXPECT_EQ(reset["preferences"]["mJobLevel"], 7);
    EXPECT_EQ(reset["preferences"]["masonry"], 40);
    // Asked for together, the level is set on the fresh profile, not wiped with the old one.
    const nlohmann::json resetAt = Profile(dataDir, "--reset-profile --start-level 12");
    EXPECT_EQ(resetAt["preferences"]["m_level"], 12);
    EXPECT_EQ(resetAt["preferences"]["m_GoldCoin"], 16);

    // Neither the device identifier nor the save key is ever shown.
    const std::string keyHex = mergetd::test::Hex(key);
    for (const Result& r : {first, second, RunGame("--print-profile --data-dir " + dataDir)}) {
        EXPECT_EQ(r.output.find(deviceId), std::string::npos);
        EXPECT_EQ(r.output.find(keyHex), std::string::npos);
    }
}

// The result screens opened by name play on the profile in --data-dir: their purse starts
// from the saved gold, which it writes back on every change, instead of wiping it.
TEST(ProfileCommandLine, TheResultScreensKeepTheSavedGold) {
    mergetd::test::TempDir dir;
    const std::string dataDir = dir.path().string();
    ASSERT_EQ(RunGame("--headless --seconds 8 --data-dir " + dataDir).status, 0);
    const int gold = Profile(dataDir)["preferences"]["m_GoldCoin"];
    ASSERT_GT(gold, 16);
    for (const char* scene : {"EndGameWin", "EndGameLose"}) {
        SCOPED_TRACE(scene);
        const Result r =
            RunGame(std::string("--headless --seconds 3 --scene ") + scene + " --data-dir " + dataDir);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_GE(Profile(dataDir)["preferences"]["m_GoldCoin"].get<int>(), gold);
    }
}

TEST(ProfileCommandLine, AnUnreadableSaveIsReportedByPrintAndLeftAlone) {
    mergetd::test::TempDir dir;
    const auto save = dir.path() / "save";
    {
        FILE* f = std::fopen(save.c_str(), "wb");
        std::fputs("not a save file at all, just text", f);
        std::fclose(f);
    }
    const nlohmann::json profile = Profile(dir.path().string());
    EXPECT_TRUE(profile["save"].is_null());
    EXPECT_TRUE(profile["saveError"].is_string());
    // Printing changes nothing: the file is still there, not kept aside or reset.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.path().filename().string().rfind("save", 0) == 0;
    EXPECT_EQ(files, 1);
}

}  // namespace

namespace {

// A damaged store never locks the player out: each start, the reset included, keeps it aside
// under a dated name and plays on with a fresh one.
TEST(ProfileCommandLine, ADamagedStoreIsKeptAsideAndPlayAndResetGoOn) {
    struct Case {
        const char* name;
        const char* args;
    };
    for (const Case& c : {Case{"a run", "--headless --seconds 3"},
                          Case{"a reset", "--reset-profile --headless --seconds 1"}}) {
        SCOPED_TRACE(c.name);
        mergetd::test::TempDir dir;
        const auto store = dir.path() / "prefs.sqlite";
        {
            FILE* f = std::fopen(store.c_str(), "wb");
            for (int i = 0; i < 3000; ++i) std::fputc((i * 7919) & 0xff, f);
            std::fclose(f);
        }
        const Result r = RunGame(std::string(c.args) + " --data-dir " + dir.path().string());
        EXPECT_EQ(r.status, 0) << r.output;
        int warnings = 0;
        for (size_t at = r.output.find("was damaged"); at != std::string::npos;
             at = r.output.find("was damaged", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 1) << r.output;
        int kept = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            kept += e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0;
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(Profile(dir.path().string())["preferences"]["m_GoldCoin"].is_number(), true);
    }
}

TEST(ProfileCommandLine, PrintingCreatesNothingWhereThereIsNoProfile) {
    mergetd::test::TempDir dir;
    const auto absent = dir.path() / "no" / "profile";
    const nlohmann::json profile = Profile(absent.string());
    EXPECT_TRUE(profile["preferences"].empty());
    EXPECT_TRUE(profile["save"].is_null());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

}  // namespace

// A profile with a frost badge in the machine gun's first slot and one badge in the bag: the
// print shows both with their slots and the science keys, and a run's level lines count the
// frost effects that fired (and nothing for a badge that is not equipped).
TEST(ProfileCommandLine, PrintsBadgesSlotsAndScienceAndLevelLinesCountTheBadgeEffectsFired) {
    mergetd::test::TempDir dir;
    const std::string dataDir = (dir.path() / "data").string();
    std::filesystem::create_directories(dataDir);
    engine::OpenPersistence(dataDir);
    engine::Prefs().SetInt("TowerBadgeNum", 2);
    engine::Prefs().SetString("TowerBadge0", "20004-170024-0-0-0-1");  // frost Lv.4, placed
    engine::Prefs().SetString("TowerBadge1", "10001-140021-100-100-0-2");  // UAV Lv.1, unplaced
    engine::Prefs().SetInt("TowerBadgeLatticeName00", 1);
    // A locked type with stars: shown, and no change to what the player can buy.
    engine::Prefs().SetString("TowerScienceDataDictionaryStormTower", "0,5");
    engine::ClosePersistence();

    const nlohmann::json before = Profile(dataDir)["economy"];
    EXPECT_EQ(before["badges"], 2);
    ASSERT_EQ(before["badgeList"].size(), 2u);
    EXPECT_EQ(before["badgeList"][0]["id"], 20004);
    EXPECT_EQ(before["badgeList"][0]["towerType"], 0);
    EXPECT_EQ(before["badgeList"][0]["slot"], 0);
    EXPECT_EQ(before["badgeList"][1]["towerType"], 100);
    EXPECT_EQ(before["badgeSlots"]["0"], nlohmann::json::parse("[1, -1, -1, -1]"));
    EXPECT_EQ(before["badgeSlots"]["1"], nlohmann::json::parse("[-1, -1, -1, -1]"));
    EXPECT_EQ(before["science"]["TowerScienceDataDictionaryStormTower"], "0,5");

    // Only the machine gun is unlocked, so every tower the player buys carries the frost badge.
    const auto run = mergetd::test::RunHeadless("--auto-build --levels 4", dir);
    ASSERT_EQ(run.status, 0);
    int levels = 0, frost = 0;
    for (const auto& line : run.lines) {
        if (line["event"] != "level") continue;
        ++levels;
        ASSERT_TRUE(line["badge_effects"].is_object()) << line;
        for (const auto& [name, count] : line["badge_effects"].items()) {
            EXPECT_EQ(name, "Frost") << line;
            frost += count.get<int>();
        }
    }
    EXPECT_EQ(levels, 4);
    EXPECT_GT(frost, 0);
    // Playing keeps the badges where they were.
    EXPECT_EQ(Profile(dataDir)["economy"]["badgeSlots"], before["badgeSlots"]);
}
