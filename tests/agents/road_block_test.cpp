// The shipped level: a tower on either road pad closes its road, so the boss row's Brute
// coming down that road stops and breaks it instead of walking round.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/persistence/persistence.h"
#include "tests/support/fixture.h"
#include "tests/support/game_run.h"

namespace {

TEST(RoadBlock, ATowerOnEitherRoadPadIsBrokenByTheBruteOfItsRoad) {
    // Level 9's Brute comes down the west road (pad 0), level 19's down the east one (pad 1).
    for (const auto& [level, pad] : {std::pair{9, 0}, std::pair{19, 1}}) {
        SCOPED_TRACE("level " + std::to_string(level));
        mergetd::test::TempDir dir;
        const auto data = dir.path() / "data";
        std::filesystem::create_directories(data);
        engine::OpenPersistence(data);
        engine::Prefs().SetInt("m_level", level);
        engine::Prefs().SetString("TowerDataDictionary1", "MachineGunTower," + std::to_string(pad) + ",0");
        engine::Prefs().SetString("TowerDataString", "1");
        engine::ClosePersistence();
        // A script that does nothing: the session report names every attacker's state.
        const auto script = dir.path() / "idle.script";
        std::ofstream(script) << "30 label Pause\n";
        const auto run = mergetd::test::RunHeadless(
            "--seconds 30 --input-script " + script.string(), dir);
        ASSERT_EQ(run.status, 0);
        bool blocked = false, attacking = false;
        for (const auto& line : run.lines) {
            if (line["event"] != "agent" || line["agent"] != "Brute") continue;
            blocked = blocked || line["to"] == "OnPartialPath";
            attacking = attacking || line["to"] == "Attacking";
        }
        EXPECT_TRUE(blocked);
        EXPECT_TRUE(attacking);
    }
}

}  // namespace
