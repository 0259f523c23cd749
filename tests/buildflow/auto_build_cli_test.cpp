// The game played headless by the built-in build player: it builds through the build flow, the
// report says what it did, and a second run on the same profile gets the towers back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace {

int RunGame(const std::string& args, std::string& output) {
    const std::string command = std::string(MERGETD_BINARY) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    return ::pclose(pipe);
}

std::vector<nlohmann::json> Read(const std::string& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(AutoBuild, BuildsWinsAndTheNextRunRestoresItsTowers) {
    mergetd::test::TempDir dir;
    const std::string data = (dir.path() / "data").string();
    const std::string first = (dir.path() / "first.jsonl").string();
    std::string output;
    ASSERT_EQ(RunGame("--headless --auto-build --levels 4 --seed 1 --data-dir " + data +
                          " --report " + first,
                      output),
              0)
        << output;
    std::set<std::string> actions;
    int wins = 0, towers = -1, best = -1, builds = 0;
    for (const auto& j : Read(first)) {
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
    EXPECT_GE(wins, 3) << output;
    EXPECT_GE(best, 1);
    ASSERT_GT(towers, 0);

    const std::string second = (dir.path() / "second.jsonl").string();
    output.clear();
    ASSERT_EQ(RunGame("--headless --levels 1 --seed 2 --data-dir " + data + " --report " + second,
                      output),
              0)
        << output;
    int restored = -1;
    for (const auto& j : Read(second))
        if (j["event"] == "restored") restored = j["count"];
    // The towers standing when the first run's last level ended, less any bought after it.
    EXPECT_GE(restored, towers);
    EXPECT_LE(restored, towers + 2);
}

}  // namespace
