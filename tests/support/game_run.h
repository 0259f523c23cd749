#pragma once
// Runs the game binary: with its output captured, or headless with its JSON-lines report.
// Header-only: the binary's path (MERGETD_BINARY) is defined for each test executable, not for
// the support library.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace mergetd::test {

struct GameRun {
    int status = -1;     // as from pclose
    std::string output;  // stdout and stderr
};

// `mergetd ARGS` (ARGS as a shell would split them).
inline GameRun RunGame(const std::string& args) {
    GameRun r;
    const std::string command = std::string(MERGETD_BINARY) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    r.status = ::pclose(pipe);
    return r;
}

// Every JSON line of a report file, in order.
inline std::vector<nlohmann::json> ReadReport(const std::string& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

struct HeadlessRun {
    int status = -1;
    std::vector<nlohmann::json> lines;
    // What the interface showed as it showed it ("banner" lines), kept apart from the lines
    // of outcomes and states.
    std::vector<nlohmann::json> banners;
};

// `mergetd --headless --seed 5 --data-dir DIR/data --report DIR/report.jsonl ARGS`.
inline HeadlessRun RunHeadless(const std::string& args, const TempDir& dir) {
    const std::string report = (dir.path() / "report.jsonl").string();
    const std::string command = std::string(MERGETD_BINARY) + " --headless --seed 5 --data-dir " +
                                (dir.path() / "data").string() + " --report " + report + " " +
                                args + " >/dev/null 2>&1";
    HeadlessRun run;
    run.status = std::system(command.c_str());
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        (j["event"] == "banner" ? run.banners : run.lines).push_back(std::move(j));
    }
    return run;
}

// A headless run that plays the given input script (one timed gesture, key or label read a
// line) with ARGS.
inline HeadlessRun RunScript(const std::string& script, const std::string& args,
                             const TempDir& dir) {
    const auto file = dir.path() / "input.script";
    std::ofstream(file) << script;
    return RunHeadless(args + " --input-script " + file.string(), dir);
}

// The texts the script's label reads reported, in order.
inline std::vector<std::string> Labels(const HeadlessRun& run) {
    std::vector<std::string> labels;
    for (const auto& l : run.lines)
        if (l["event"] == "label") labels.push_back(l["text"].get<std::string>());
    return labels;
}

}  // namespace mergetd::test
