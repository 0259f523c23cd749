#pragma once
#include <string>

#include "app/Headless.h"
#include "app/Options.h"

namespace engine {
class Engine;
}
namespace TowerDefense::Towers {
class Tower;
}
namespace TowerDefense::Towers::Placement {
class IPlacementArea;
}

namespace app {

// The reporters every played session shares (window, replay, input script), so that a
// recorded window session and its replay print the same lines: the level watcher, the
// level outcomes and one line per gesture, build action and attacker state change.
void AttachSessionReport(Report& report, engine::Engine& eng);
// One build action's line ("buy", "move", "merge", "swap", "sell"), with the gold after it.
void EmitBuildLine(Report& report, const std::string& action,
                   const TowerDefense::Towers::Tower& tower,
                   const TowerDefense::Towers::Placement::IPlacementArea* area);
// The closing line of a session.
void EmitSessionEnd(Report& report, engine::Engine& eng);

// --replay FILE without a window: plays the recorded session at its recorded steps.
int RunReplayHeadless(const Options& options);
// --input-script FILE (headless): timed gestures at named places through the real
// gesture path.
int RunInputScript(const Options& options);

}  // namespace app
