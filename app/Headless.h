#pragma once
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Options.h"

namespace engine {
class Engine;
}

namespace app {

// The run's report: each event is one printed line and, with --report, one JSON line.
class Report {
public:
    explicit Report(const std::string& file);
    bool ok() const { return m_Ok; }
    void Emit(const std::string& line, nlohmann::json record);

private:
    std::ofstream m_File;
    bool m_Ok = true;
    bool m_ToFile = false;
};

class LevelWatcher;
// Reports the level manager's scene, state and gold changes, whichever level is current.
LevelWatcher* WatchLevels(Report& report, engine::Engine& eng);

int RunHeadless(const Options& options);
// --levels N: plays from the saved level number for N level outcomes, reporting each.
int RunLevels(const Options& options, Report& report, engine::Engine& eng);
// Reports each level number's outcome (win or loss) as it happens, from here on.
void TrackLevelOutcomes(Report& report, engine::Engine& eng);

}  // namespace app
