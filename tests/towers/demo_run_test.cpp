// The game played headless with the demonstration weapons: agents are shot, die and pay loot,
// levels are won and the level number advances and is saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

using mergetd::test::RunGame;

TEST(DemoWeapons, TwentyLevelsFromLevelZeroAreWonAndTheLevelNumberAdvances) {
    mergetd::test::TempDir dir;
    const std::string report = (dir.path() / "report.jsonl").string();
    const auto run = RunGame(
        "--headless --levels 20 --demo-weapons --start-level 0 --seed 7 "
        "--data-dir " +
        (dir.path() / "data").string() + " --report " + report);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream in(report);
    std::vector<nlohmann::json> levels;
    nlohmann::json totals;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        if (j["event"] == "banner") continue;  // what the interface showed, not an outcome
        (j["event"] == "totals" ? totals : levels.emplace_back()) = j;
    }
    ASSERT_EQ(levels.size(), 20u);
    int wins = 0, highest = 0;
    for (const auto& l : levels) {
        if (l["outcome"] == "win") {
            ++wins;
            EXPECT_EQ(l["agents_killed"], l["agents_spawned"]) << l.dump();
            EXPECT_GT(l["loot"].get<int>(), 0) << l.dump();
        }
        highest = std::max(highest, l["level"].get<int>());
    }
    EXPECT_GE(wins, 10) << run.output;
    EXPECT_GE(highest, 10);
    EXPECT_EQ(totals["wins"], wins);
    EXPECT_GT(totals["saved_level"].get<int>(), 0);
    EXPECT_GT(totals["loot"].get<int>(), 0);
    EXPECT_GT(totals["saved_gold"].get<int>(), 16);
}

}  // namespace
