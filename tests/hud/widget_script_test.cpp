#include <fstream>

#include "tests/support/game_run.h"

namespace {

// A scripted check presses widgets by name on the null backend and reads what they show.
TEST(WidgetScript, OpensThePauseMenuChangesASettingAndReadsTheLabels) {
    mergetd::test::TempDir dir;
    const std::string script =
        "5.0 tap widget:Pause\n"
        "5.5 label widget:PauseTitle\n"
        "6.0 tap widget:Settings\n"
        "6.5 label widget:RowActText/Switch\n"
        "7.0 tap widget:RowActText/Switch\n"
        "7.5 label widget:RowActText/Switch\n"
        "8.0 key Escape\n"
        "8.5 key Escape\n"
        "9.0 tap widget:Speed\n"
        "9.5 label widget:Speed\n";
    const mergetd::test::HeadlessRun run = mergetd::test::RunScript(script, "--start-level 1", dir);
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> labels;
    double pausedAt = -1;
    for (const auto& l : run.lines)
        if (l["event"] == "label") {
            labels.push_back(l["text"].get<std::string>());
            if (pausedAt < 0) pausedAt = l["t"].get<double>();
        }
    const std::vector<std::string> expected = {"第 2 关", "开启", "关闭", "2×"};
    EXPECT_EQ(labels, expected);
    // The game stood still while the menu was open, and ran again after it.
    double lastT = 0;
    for (const auto& l : run.lines)
        if (l["event"] == "label" && l["text"] == "关闭") EXPECT_EQ(l["t"].get<double>(), pausedAt);
    for (const auto& l : run.lines) lastT = std::max(lastT, l["t"].get<double>());
    EXPECT_GT(lastT, pausedAt + 1.0);
}

}  // namespace
