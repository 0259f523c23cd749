// The command line takes plain decimal numbers and refuses anything else with the usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/fixture.h"
#include "tests/support/game_run.h"

namespace {

using mergetd::test::RunGame;

TEST(OptionsCli, NumbersAreDecimalWithoutSignSpaceOrPrefix) {
    // The two long numbers are each one past a limit: 18446744073709551616 is 2^64 and 2147483648
    // is 2^31. The inner quotes keep a leading space as part of the argument, so that it reaches
    // the number parser.
    const char* refused[] = {
        "--seed ' -1'",
        "--seed -1",
        "--seed +5",
        "--seed ' 5'",
        "--seed 5x",
        "--seed 0x10",
        "--seed 18446744073709551616",
        "--seconds 0x10",
        "--seconds ' 5'",
        "--seconds 1e3",
        "--seconds inf",
        "--seconds nan",
        "--seconds -1",
        "--seconds 5.",
        "--seconds .5",
        "--seconds 0",
        "--levels ' 3'",
        "--levels 3abc",
        "--levels +3",
        "--levels 0",
        "--frames 0x10",
        "--start-level -1",
        "--start-level 2147483648",
        "--seed=",
        "--levels=",
    };
    for (const char* args : refused) {
        SCOPED_TRACE(args);
        const auto r = RunGame(std::string("--headless ") + args);
        // The status is in the form used by wait, so the exit code has to be extracted first.
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.output.find("bad value"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: mergetd"), std::string::npos) << r.output;
    }
}

// The seed is 2^64 - 1, the largest unsigned 64-bit value and one below the refused one. A
// fraction needs digits on both sides of the point: 0.5 passes where `.5` and `5.` do not.
TEST(OptionsCli, PlainDecimalsAreTaken) {
    mergetd::test::TempDir dir;
    const auto r = RunGame("--headless --seconds 0.5 --seed 18446744073709551615 --data-dir " +
                           (dir.path() / "data").string());
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
}

}  // namespace
