// Recorded sessions, their replay, scripted gestures and the screenshot flag, through the
// game's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fixture.h"

namespace {

// What a finished command left behind. The status stays at -1 if the command couldn't be started
// or didn't exit normally, which matches none of the exit codes the tests expect.
struct Result {
    int status = -1;
    std::string output;
};

// Runs a command through the shell and waits for it. Error output is folded into the same pipe, so
// the tests can search messages wherever they were printed.
Result Shell(const std::string& command) {
    Result r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    // Closing waits for the child, so the pipe is read to its end first; a child still writing
    // could otherwise be cut off. The value is a wait status and has to be unpacked to get the
    // exit code.
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Builds a command line for the game, with the leak checker's suppressions set for that process
// alone. Arguments are not quoted, so the shell splits them at spaces and paths must not contain
// any.
std::string Game(const std::string& args) {
    return std::string("LSAN_OPTIONS=suppressions=") + MERGETD_SOURCE_DIR +
           "/tests/window/lsan.supp " + MERGETD_BINARY + " " + args;
}

// A file that can't be opened reads as an empty string, so callers must check the content and not
// just compare two results.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the game
// is started to read it.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A session as the window writes one: a tap, a drag and a key, 4 s of 1/60 s steps.
std::string HandWrittenSession() {
    std::string s =
        "{\"mergetd_session\":1,\"seed\":7,\"screen\":[540,960],\"mouse\":false,"
        "\"wall_start\":1767225600,\"local_offset\":28800,\"speed\":1,\"profile\":\"\"}\n";
    // One line per step, 240 in all, written before any input. Inputs name their frame in "f", so
    // they needn't sit between the steps.
    for (int i = 0; i < 240; ++i) s += "{\"dt\":0.016666666666666666}\n";
    // Down and up at the same place three frames apart: no movement, so it must be reported as a
    // tap.
    s += "{\"f\":200,\"k\":\"touch-down\",\"id\":0,\"p\":[270.0,480.0]}\n";
    s += "{\"f\":203,\"k\":\"touch-up\",\"id\":0,\"p\":[270.0,480.0]}\n";
    s += "{\"f\":210,\"k\":\"touch-down\",\"id\":1,\"p\":[100.0,300.0]}\n";
    // Moves 12 px a frame, from 300 to 360 over frames 211 to 215. The touch is then lifted where
    // it stopped, at 217.
    for (int i = 1; i <= 5; ++i)
        s += "{\"f\":" + std::to_string(210 + i) + ",\"k\":\"touch-move\",\"id\":1,\"p\":[100.0," +
             std::to_string(300 + 12 * i) + ".0]}\n";
    s += "{\"f\":217,\"k\":\"touch-up\",\"id\":1,\"p\":[100.0,360.0]}\n";
    s += "{\"f\":220,\"k\":\"key\",\"id\":37,\"down\":true}\n";
    s += "{\"f\":222,\"k\":\"key\",\"id\":37,\"down\":false}\n";
    // The closing line repeats the number of steps, so it must change along with the loop above.
    s += "{\"end\":240}\n";
    return s;
}

TEST(Session, AReplayPlaysTheSameGesturesToTheSameReportEveryTime) {
    mergetd::test::TempDir dir;
    const auto session = dir.path() / "session.jsonl";
    Write(session, HandWrittenSession());
    std::string reports[2];
    for (int i = 0; i < 2; ++i) {
        const auto report = dir.path() / ("report" + std::to_string(i) + ".jsonl");
        // Each run gets its own profile folder; otherwise the second would start from whatever the
        // first had saved.
        const auto data = dir.path() / ("profile" + std::to_string(i));
        const Result r = Shell(Game("--replay " + session.string() + " --headless --report " +
                                  report.string() + " --data-dir " + data.string()));
        ASSERT_EQ(r.status, 0) << r.output;
        reports[i] = Read(report);
    }
    // Two missing reports would also compare equal, as empty strings. The searches below rule that
    // out by requiring both gestures and the full 240 frames.
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_NE(reports[0].find("\"kind\":\"tap\",\"pointer\":\"touch0\""), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("\"kind\":\"drag\",\"pointer\":\"touch1\""), std::string::npos);
    EXPECT_NE(reports[0].find("\"event\":\"end\",\"frames\":240"), std::string::npos);
}

TEST(Session, ForeignAndBrokenRecordingsAreRefusedByName) {
    mergetd::test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"foreign.jsonl", "{\"hello\":1}\n", "foreign.jsonl:1: not a mergetd session recording"},
        {"garbage.jsonl", "\x01\x02 not json\n", "garbage.jsonl:1: not a JSON object"},
        {"step.jsonl", HandWrittenSession().substr(0, HandWrittenSession().find('\n') + 1) + "{\"dt\":-1}\n",
         "step.jsonl:2: bad frame step"},
        {"kind.jsonl", HandWrittenSession().substr(0, HandWrittenSession().find('\n') + 1) +
                           "{\"f\":1,\"k\":\"teleport\",\"id\":0}\n",
         "kind.jsonl:2: unknown input kind"},
        {"empty.jsonl", "", "empty recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir.path() / c.name, c.text);
        const Result r = Shell(Game("--replay " + (dir.path() / c.name).string() +
                                  " --headless --data-dir " + (dir.path() / "p").string()));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    const Result both = Shell(Game("--record a --replay b"));
    // A conflict between flags exits with 2, while a recording that can't be used exits with 1 as
    // above. No file named a or b is created here, so only the flags are at issue.
    EXPECT_EQ(both.status, 2);
}

TEST(Session, InputScriptsDriveTheGesturePathAndBadLinesAreNamed) {
    mergetd::test::TempDir dir;
    const auto script = dir.path() / "script.txt";
    // Places can be pixel pairs or a name such as centre. The leading number is when the gesture
    // starts, in seconds.
    Write(script,
          "# seconds gesture places\n"
          "4.0 tap 270,480\n"
          "4.5 drag 100,300 100,420 0.3\n"
          "5.2 pinch centre 1.5 0.3\n"
          "6.0 wheel 270,480 0.2\n"
          "6.5 key Escape\n");
    const auto report = dir.path() / "report.jsonl";
    const Result r = Shell(Game("--input-script " + script.string() + " --report " + report.string() +
                              " --data-dir " + (dir.path() / "p").string()));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string lines = Read(report);
    for (const char* kind : {"\"kind\":\"tap\"", "\"kind\":\"drag\"", "\"kind\":\"pinch\"", "\"kind\":\"wheel\""})
        EXPECT_NE(lines.find(kind), std::string::npos) << kind << "\n" << lines;

    Write(script, "1.0 tap 270,480\nsoon tap 1,1\n");
    const Result bad = Shell(Game("--input-script " + script.string() + " --data-dir " +
                                (dir.path() / "p").string()));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("script.txt:2: a gesture starts with its time in seconds"),
              std::string::npos)
        << bad.output;
    // The time and gesture are well formed here, which leaves the place as the only thing to
    // refuse.
    Write(script, "5.0 tap nowhere:3\n");
    const Result unknown = Shell(Game("--input-script " + script.string() + " --data-dir " +
                                    (dir.path() / "p").string()));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown place 'nowhere:3'"), std::string::npos) << unknown.output;
}

TEST(Session, AScreenshotWithoutADisplayFailsClearly) {
    mergetd::test::TempDir dir;
    const auto png = dir.path() / "shot.png";
    // env takes assignments ahead of the command, so the LSAN_OPTIONS prefix from Game still works
    // after it. Both display variables are removed because either one could let a window open on a
    // developer's desktop.
    const Result r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + Game("--screenshot " + png.string() +
                                                                    " --frames 5 --data-dir " +
                                                                    (dir.path() / "p").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("--screenshot needs a display"), std::string::npos) << r.output;
    // A failed run must not leave an empty or partial image behind.
    EXPECT_FALSE(std::filesystem::exists(png));
}

// The whole road: a window session under Xvfb with real X mouse and key events, replayed
// headless; and two screenshots with the same flags.
TEST(Session, AWindowSessionReplaysHeadlessByteForByte) {
    // Skips on machines without these tools, so a missing tool isn't reported as a broken replay.
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    mergetd::test::TempDir dir;
    // The script starts the game itself and takes the binary as an argument, so Game can't build
    // this line. After 300 s timeout ends a hung run with a nonzero status, which fails the first
    // check below.
    const Result r = Shell(std::string("LSAN_OPTIONS=suppressions=") + MERGETD_SOURCE_DIR +
                         "/tests/window/lsan.supp timeout 300 " + MERGETD_SOURCE_DIR +
                         "/scripts/replay-check " + MERGETD_BINARY + " " + dir.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
    // Each comparison is checked by its own line, so a failure shows whether the report, the saved
    // profile or the screenshots differed.
    EXPECT_NE(r.output.find("report: same"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("profile: same"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshots: same"), std::string::npos) << r.output;
}

}  // namespace
