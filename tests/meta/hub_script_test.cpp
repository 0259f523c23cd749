#include <fstream>

#include "tests/support/game_run.h"

namespace {

// The whole road in the game itself: the main screen's tower button opens the hub, a card its
// upgrade screen, and a promotion its result; the game stands still while the hub is open.
TEST(HubScript, TheTowerButtonOpensTheHubWhereAPromotionIsMadeWhileTheGameStandsStill) {
    mergetd::test::TempDir dir;
    const std::string script =
        "5.0 tap widget:Menu防御塔\n"
        "5.5 label widget:TotalStarLevel0\n"
        "6.0 tap widget:TowerItemMachineGunTower\n"
        "6.5 label widget:TowerUP/Panel/ScoreNow\n"
        "7.0 label widget:TowerUP/Panel/Promote\n"
        "7.5 tap widget:TowerUP/Panel/Promote\n"
        "8.0 label widget:TowerUPShow/Panel/Level\n"
        "8.5 tap widget:TowerUPShow/Panel/Ok\n"
        "9.0 tap widget:TowerUP/Panel/Close\n"
        "9.5 label widget:TotalStarLevel0\n"
        "10.0 tap widget:newTowerUI/Close\n";
    const mergetd::test::HeadlessRun run =
        mergetd::test::RunScript(script, "--start-level 1 --grant-fragments --seconds 14", dir);
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> labels;
    std::vector<double> times;
    double lastT = 0;
    for (const auto& l : run.lines) {
        if (l.contains("t")) lastT = std::max(lastT, l["t"].get<double>());
        if (l["event"] != "label") continue;
        labels.push_back(l["text"].get<std::string>());
        times.push_back(l["t"].get<double>());
    }
    const std::vector<std::string> expected = {"总星数：0", "450", "升星", "1", "总星数：1"};
    EXPECT_EQ(labels, expected);
    ASSERT_EQ(times.size(), expected.size());
    for (double t : times) EXPECT_EQ(t, times.front());  // paused the whole time
    EXPECT_GT(lastT, times.front() + 1.0);               // and running again once closed
}

}  // namespace
