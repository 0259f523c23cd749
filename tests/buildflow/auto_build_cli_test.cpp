// The game played headless by the built-in build player: it builds through the build flow, the
// report says what it did, and a second run on the same profile gets the towers back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

using mergetd::test::ReadReport;
using mergetd::test::RunGame;

TEST(AutoBuild, BuildsWinsAndTheNextRunRestoresItsTowers) {
    mergetd::test::TempDir dir;
    const std::string data = (dir.path() / "data").string();
    const std::string first = (dir.path() / "first.jsonl").string();
    const auto run = RunGame("--headless --auto-build --levels 4 --seed 1 --data-dir " + data +
                             " --report " + first);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> actions;
    int wins = 0, towers = -1, best = -1, builds = 0;
    for (const auto& j : ReadReport(first)) {
        if (j["event"] == "build") {
            ++builds;
            actions.insert(j["action"].get<std::string>());
            EXPECT_TRUE(j.contains("tower") && j.contains("area") && j.contains("level") &&
                        j.contains("gold"))
                << j.dump();
        }
        if (j["event"] == "level" && j.contains("outcome")) {
            wins += j["outcome"] == "win";
            towers = j["towers"];
            best = j["best_level"];
        }
    }
    EXPECT_GT(builds, 5);
    EXPECT_TRUE(actions.count("buy") && actions.count("move") && actions.count("merge"));
    EXPECT_GE(wins, 3) << run.output;
    EXPECT_GE(best, 1);
    ASSERT_GT(towers, 0);

    const std::string second = (dir.path() / "second.jsonl").string();
    const auto again =
        RunGame("--headless --levels 1 --seed 2 --data-dir " + data + " --report " + second);
    ASSERT_EQ(again.status, 0) << again.output;
    int restored = -1;
    for (const auto& j : ReadReport(second))
        if (j["event"] == "restored") restored = j["count"];
    // The towers standing when the first run's last level ended, less any bought after it.
    EXPECT_GE(restored, towers);
    EXPECT_LE(restored, towers + 2);
}

}  // namespace
