#include <fstream>

#include "tests/support/game_run.h"

namespace {

// The title menu played by a script on the null backend: its pages open and show their texts,
// Escape walks back, and on the title page it ends the session.
TEST(MenuScript, PagesOpenAndEscapeOnTheTitlePageEndsTheSession) {
    mergetd::test::TempDir dir;
    const auto script = dir.path() / "menu.script";
    std::ofstream(script) << "0.5 tap widget:Options\n"
                             "1.0 label widget:OptionsTitle\n"
                             "1.5 key Escape\n"
                             "2.0 tap widget:LevelSelect\n"
                             "2.5 label widget:LevelSelectButton/Title\n"
                             "3.0 key Escape\n"
                             "3.5 key Escape\n"
                             "6.0 label widget:GameTitle\n";
    const mergetd::test::HeadlessRun run =
        mergetd::test::RunHeadless("--scene MainMenu --input-script " + script.string(), dir);
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> labels;
    double endedAt = -1;
    for (const auto& l : run.lines) {
        if (l["event"] == "label") labels.push_back(l["text"].get<std::string>());
        if (l["event"] == "end") endedAt = l["t"].get<double>();
    }
    const std::vector<std::string> expected = {"选项", "第 1–50 关"};
    EXPECT_EQ(labels, expected);  // the last label never came: the game had quit
    EXPECT_GT(endedAt, 3.4);
    EXPECT_LT(endedAt, 4.0);
}

}  // namespace
