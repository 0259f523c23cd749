#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

// The title menu played by a script on the null backend: its pages open and show their texts,
// Escape walks back, and on the title page it ends the session.
TEST(MenuScript, PagesOpenAndEscapeOnTheTitlePageEndsTheSession) {
    mergetd::test::TempDir dir;
    const std::string script =
        "0.5 tap widget:Options\n"
        "1.0 label widget:OptionsTitle\n"
        "1.5 key Escape\n"
        "2.0 tap widget:LevelSelect\n"
        "2.5 label widget:LevelSelectButton/Title\n"
        "3.0 key Escape\n"
        "3.5 key Escape\n"
        "6.0 label widget:GameTitle\n";
    const mergetd::test::HeadlessRun run =
        mergetd::test::RunScript(script, "--scene MainMenu", dir);
    ASSERT_EQ(run.status, 0);
    double endedAt = -1;
    for (const auto& l : run.lines)
        if (l["event"] == "end") endedAt = l["t"].get<double>();
    const std::vector<std::string> expected = {"选项", "第 1–50 关"};
    EXPECT_EQ(mergetd::test::Labels(run),
              expected);  // the last label never came: the game had quit
    EXPECT_GT(endedAt, 3.4);
    EXPECT_LT(endedAt, 4.0);
}

// Leaving a paused level for the level selection and starting again from the title page: the
// level that comes back runs (its pause went with the level that held it).
TEST(MenuScript, APausedLevelLeftForTheMenuComesBackRunning) {
    mergetd::test::TempDir dir;
    const std::string script =
        "5 tap widget:Pause\n"
        "6 tap widget:LevelSelect\n"
        "6.5 tap widget:LevelSelectConfirm\n"
        "7.5 label widget:LevelSelectTitle\n"
        "8 tap widget:LevelSelectBack\n"
        "8.5 tap widget:Start\n"
        "14 label widget:Gold/Amount\n"
        "18 label widget:Gold/Amount\n";
    const mergetd::test::HeadlessRun run = mergetd::test::RunScript(script, "--start-level 1", dir);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> labels = mergetd::test::Labels(run);
    std::string lastScene;
    for (const auto& l : run.lines)
        if (l["event"] == "end") lastScene = l["scene"].get<std::string>();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0], "选择关卡");
    EXPECT_EQ(lastScene, "Level1");
    EXPECT_GT(std::stoi(labels[2]), std::stoi(labels[1]));  // the income runs: not paused
}

}  // namespace
