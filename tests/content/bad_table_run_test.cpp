// The game run headless on a damaged wave table: it plays on, and its report tells only
// outcomes that happened.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fixture.h"
#include "tests/support/game_run.h"

namespace {

// An assets folder whose wave table holds this text.
std::string Assets(const mergetd::test::TempDir& dir, const std::string& table) {
    const std::filesystem::path data = dir.path() / "assets" / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "levelwavedata.txt", std::ios::binary) << table;
    return (dir.path() / "assets").string();
}

const std::string kTwoRows =
    "id,name,AgentName1,AgentNum1,hp1,Magnitude1,speed1,RouteIndex1,AgentName2,AgentNum2,hp2,"
    "Magnitude2,speed2,RouteIndex2,delayToSpawn,isFixedReward,randomRewardId,lootDropped\r\n"
    "0,one,Walker,4,30,0,2.2,0,,0,0,0,0,0,1,0,-1,2\r\n"
    "1,two,Walker,4,35,0,2.23,0,,0,0,0,0,0,1,0,-1,2\r\n";

TEST(BadTableRun, TheLevelPastTheTableEndIsPlayedAndEveryWinReportedHappened) {
    mergetd::test::TempDir dir;
    const auto run = mergetd::test::RunHeadless(
        "--levels 3 --start-level 1 --demo-weapons --assets " + Assets(dir, kTwoRows), dir);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto& l = run.lines[i];
        SCOPED_TRACE(l.dump());
        EXPECT_EQ(l["level"], 1 + i);
        EXPECT_EQ(l["agents_spawned"], 4);  // levels 2 and 3 play row 1's four walkers
        if (l["outcome"] == "win") EXPECT_EQ(l["agents_killed"], 4);
        EXPECT_GT(l["game_seconds"].get<double>(), 4.0);
    }
}

TEST(BadTableRun, AnEmptyTableReportsNoOutcomeAndRunsToTheTimeLimit) {
    mergetd::test::TempDir dir;
    const auto run = mergetd::test::RunHeadless("--levels 1 --assets " + Assets(dir, ""), dir);
    EXPECT_EQ(WEXITSTATUS(run.status), 3);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["event"], "totals");
    EXPECT_EQ(run.lines[0]["levels"], 0);
    EXPECT_EQ(run.lines[0]["timed_out"], true);
}

}  // namespace

namespace {

TEST(BadTableRun, AWaveTableTooLargeToReadIsRefusedAndTheGamePlaysOn) {
    mergetd::test::TempDir dir;
    const std::string assets = Assets(dir, kTwoRows);
    // Sparse: it takes no disk, but reading it whole would take 65 MB and more for each byte
    // a damaged file could hold.
    std::filesystem::resize_file(dir.path() / "assets" / "data" / "levelwavedata.txt", 65u << 20);
    const auto out = mergetd::test::RunGame("--headless --seconds 5 --assets " + assets +
                                            " --data-dir " + (dir.path() / "data").string());
    EXPECT_EQ(WEXITSTATUS(out.status), 0);
    EXPECT_NE(out.output.find("more than the 67108864 a text resource may have"), std::string::npos)
        << out.output;
}

}  // namespace
