#pragma once
#include <optional>
#include <string>

namespace app {

// Every command-line flag of the game. A new flag goes here and in the table in Options.cpp.
struct Options {
    bool headless = false;
    std::optional<double> seconds;
    std::optional<int> levels;
    std::string reportFile;
    std::string dataDir;
    std::string assetsDir;
    std::optional<unsigned long long> seed;
    std::string screenshotFile;
    std::optional<int> frames;
    std::string fontFile;
    std::string iconFontFile;
    std::optional<int> startLevel;
    int speed = 1;  // game frames per shown frame: 1, 2 or 4
    std::string scene;  // start in this registered scene instead of the first one
    int windowWidth = 540, windowHeight = 960;  // --size WxH
    std::string recordFile;
    std::string replayFile;
    std::string inputScript;
    std::string ads = "sim";        // rewarded videos: sim, instant or fail
    long long clockOffset = 0;      // seconds added to the wall clock
    bool demoWeapons = false;
    bool autoBuild = false;
    bool grantFragments = false;
    bool developer = false;  // the developer's buttons in the battle (off for players)
    bool resetProfile = false;
    bool printProfile = false;
    bool verbose = false;
    bool help = false;
};

// Parses argv. On a bad flag or value returns false and fills error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
std::string Usage();

}  // namespace app
