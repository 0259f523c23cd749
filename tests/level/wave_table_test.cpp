// The wave table as a hostile editor could write it: every bad table loads what it can, warns
// with the table, the line (as an editor counts it) and the field, and the level plays on.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "level/LevelWaveData.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "tests/support/fixture.h"
#include "tests/support/mini_level.h"

using namespace TowerDefense;
using Level::LevelWaveData;
using Level::ParseLevelWaveData;
using mergetd::test::MiniLevel;

namespace {

// Eighteen columns, and a cell's place here is its index in Cells: AgentNum1 is 3, hp1 is 4,
// speed1 is 6, AgentNum2 is 9, delayToSpawn is 14 and lootDropped is 17. The cases below address
// cells by these numbers, so a column moved here has to move in Cells and in the cases as well.
const std::string kHeader =
    "id,name,AgentName1,AgentNum1,hp1,Magnitude1,speed1,RouteIndex1,AgentName2,AgentNum2,hp2,"
    "Magnitude2,speed2,RouteIndex2,delayToSpawn,isFixedReward,randomRewardId,lootDropped";

// The cells of a good row of level id: two walkers, no second group.
std::vector<std::string> Cells(int id) {
    // The second group has zero health and zero speed and the row still loads, because its agent
    // count is 0. The case that sets cell 9 to 2 relies on this: the same hp2 of 0 is then
    // refused.
    return {std::to_string(id),
            "row",
            "Walker",
            "2",
            "30",
            "0",
            "2.5",
            "0",
            "",
            "0",
            "0",
            "0",
            "0",
            "0",
            "1",
            "0",
            "-1",
            "3"};
}

// Writes no quotes, so a comma inside a cell would split it in two and shift the columns after it.
std::string Join(const std::vector<std::string>& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out;
}

// Row 1 with one cell replaced.
std::string Spoiled(int column, const std::string& value) {
    // The column is the zero-based index into the header, and the level number is 1, so a refused
    // row leaves id 1 out of the table.
    std::vector<std::string> c = Cells(1);
    c[static_cast<size_t>(column)] = value;
    return Join(c);
}

// A header, the good row of level 0 (line 2) and then these lines, each with CRLF.
std::string Table(const std::vector<std::string>& lines) {
    std::string out = kHeader + "\r\n" + Join(Cells(0)) + "\r\n";
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::string Garbage(size_t bytes) {
    // The seed is fixed, and the standard fixes the sequence of mt19937, so the bytes are the same
    // on every run and a failure can be repeated.
    std::mt19937 random(17);
    std::string out(bytes, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xff);
    return out;
}

std::string ManyColumns(const std::string& row, int columns) {
    std::string out = row;
    // Starts at 18 because the row passed in already has its eighteen cells: asking for 10000
    // columns appends 9982 cells of "9".
    for (int i = 18; i < columns; ++i) out += ",9";
    return out;
}

// One table text and what is expected of it. The text is a std::string and not a C string, since
// some cases hold NUL bytes.
struct BadTable {
    const char* name;
    std::string text;
    std::set<int> ids;    // the rows that load
    std::string warning;  // in exactly one warning
};

std::vector<BadTable> BadTables() {
    // The length is given because the literal holds a NUL: 4, NUL and "junk" make 6 bytes. Built
    // without it, the string would end after the 4 and be a good count.
    const std::string nul("4\0junk", 6);
    return {
        {"a count of 10^9",
         Table({Spoiled(3, "1000000000")}),
         {0},
         "data/levelwavedata line 3, AgentNum1: 1000000000 must be from 0 to 10000"},
        {"two counts of 2^31-1",
         Table({Join([] {
             // Each count alone fits an int but their sum, 4294967294, does not. The warning
             // expected is the one for AgentNum1, the first of the two.
             auto c = Cells(1);
             c[3] = c[9] = "2147483647";
             return c;
         }())}),
         {0},
         "line 3, AgentNum1: 2147483647 must be from 0 to 10000"},
        {"a count beyond int",
         Table({Spoiled(3, "99999999999999999999")}),
         {0},
         "line 3, AgentNum1: 99999999999999999999 must be from 0 to 10000"},
        {"a negative second count",
         Table({Spoiled(9, "-1")}),
         {0},
         "line 3, AgentNum2: -1 must be from 0 to 10000"},
        {"no agents at all",
         Table({Spoiled(3, "0")}),
         {0},
         "line 3, AgentNum1 and AgentNum2: the row has no agents"},
        {"negative health", Table({Spoiled(4, "-5")}), {0}, "line 3, hp1: -5 must be 1 or above"},
        {"zero health", Table({Spoiled(4, "0")}), {0}, "line 3, hp1: 0 must be 1 or above"},
        {"the second group's health once it has agents",
         Table({Join([] {
             // Only the count changes; hp2 stays at the 0 that Cells gives it, which matters from
             // the moment the group has agents.
             auto c = Cells(1);
             c[9] = "2";
             return c;
         }())}),
         {0},
         "line 3, hp2: 0 must be 1 or above"},
        {"a magnitude past the exponents",
         Table({Spoiled(5, "100")}),
         {0},
         "line 3, Magnitude1: 100 must be from 0 to 99"},
        {"a negative magnitude",
         Table({Spoiled(5, "-1")}),
         {0},
         "line 3, Magnitude1: -1 must be from 0 to 99"},
        {"speed 0: a level that never ends",
         Table({Spoiled(6, "0")}),
         {0},
         "line 3, speed1: 0 must be above 0 and at most 100"},
        {"speed inf", Table({Spoiled(6, "inf")}), {0}, "line 3, speed1: inf must be above 0"},
        {"speed nan", Table({Spoiled(6, "nan")}), {0}, "line 3, speed1: nan must be above 0"},
        {"a speed beyond sense",
         Table({Spoiled(6, "1e9")}),
         {0},
         "line 3, speed1: 1e9 must be above 0 and at most 100"},
        {"a negative route",
         Table({Spoiled(7, "-1")}),
         {0},
         "line 3, RouteIndex1: -1 must be from 0 to 99"},
        {"a negative delay",
         Table({Spoiled(14, "-1")}),
         {0},
         "line 3, delayToSpawn: -1 must be 0 or above"},
        {"a delay of nan", Table({Spoiled(14, "nan")}), {0}, "line 3, delayToSpawn: nan must be"},
        {"negative loot",
         Table({Spoiled(17, "-3")}),
         {0},
         "line 3, lootDropped: -3 must be from 0 to 1000000"},
        {"a negative boss mark",
         Table({Spoiled(15, "-1")}),
         {0},
         "line 3, isFixedReward: -1 must be 0 or above"},
        {"a reward id below none",
         Table({Spoiled(16, "-2")}),
         {0},
         "line 3, randomRewardId: -2 must be -1 or above"},
        {"a negative level number",
         Table({Spoiled(0, "-1")}),
         {0},
         "line 3, id: -1 must be from 0 to 1000000"},
        {"a NUL byte in a number",
         Table({Spoiled(3, nul)}),
         {0},
         "line 3, AgentNum1: '4\\x00junk' is not a whole number"},
        {"a number followed by junk",
         Table({Spoiled(3, "4abc")}),
         {0},
         "line 3, AgentNum1: '4abc' is not a whole number"},
        {"a hexadecimal number",
         Table({Spoiled(3, "0x10")}),
         {0},
         "line 3, AgentNum1: '0x10' is not a whole number"},
        {"a decimal in a whole-number column",
         Table({Spoiled(3, "2.5")}),
         {0},
         "line 3, AgentNum1: '2.5' is not a whole number"},
        {"an empty number cell",
         Table({Spoiled(4, "")}),
         {0},
         "line 3, hp1: '' is not a whole number"},
        {"a decimal followed by junk",
         Table({Spoiled(6, "2.5x")}),
         {0},
         "line 3, speed1: '2.5x' is not a number"},
        {"a short row", Table({"1,short,Walker,5"}), {0}, "line 3: only 4 cells (18 needed)"},
        {"a last row without a line break",
         Table({}) + Join(Cells(1)),
         {0},
         "line 3: no line break after the last row"},
        {"empty", "", {}, "data/levelwavedata: no rows after the header"},
        {"header only", kHeader + "\r\n", {}, "data/levelwavedata: no rows after the header"},
        {"garbage", Garbage(4096), {}, "data/levelwavedata: no rows after the header"},
        {"10,000 columns of junk",
         Table({ManyColumns(Spoiled(0, "x"), 10000)}),
         {0},
         "line 3, id: 'x' is not a whole number"},
    };
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadTable& c, std::ostream* os) {
    *os << c.name;
}

// Each case runs as a test of its own with a new fixture, so the log holds the warnings of one
// table only.
class WaveTableTest : public mergetd::test::EngineTest,
                      public ::testing::WithParamInterface<BadTable> {};

// Works in two halves: the text is parsed and the ids and the warning are compared, then the rows
// that loaded are given to a level that is played for a while.
TEST_P(WaveTableTest, ABadTableWarnsWithLineAndFieldAndTheLevelPlaysOn) {
    const BadTable& c = GetParam();
    std::map<int, LevelWaveData> table;
    ParseLevelWaveData(c.text, table);
    std::set<int> ids;
    for (const auto& [id, row] : table) ids.insert(id);
    EXPECT_EQ(ids, c.ids);
    // The lambda runs only when the count is wrong, and then prints the whole log, so a changed
    // message can be seen beside the expected one.
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, c.warning), 1) << [&] {
        std::string all;
        for (const auto& l : log->lines()) all += l.text + "\n";
        return all;
    }();

    // The profile's level is the refused row's: it plays the row below it instead.
    engine::Prefs().SetInt("m_level", 1);
    // The saved level number is set to 1 before the level is built, while the table holds row 0 at
    // most. Playing therefore has to find a replacement row, or none when the table is empty.
    MiniLevel mini;
    mini.Build();
    std::vector<LevelWaveData> rows;
    // The map walks its keys in order, so the rows reach the level sorted by level number,
    // whatever their order in the text.
    for (const auto& [id, row] : table) rows.push_back(row);
    mini.Start(rows);
    // The two walkers of row 0 appear one second apart, at about 1 and 2 seconds, so both are out
    // by 2.5.
    RunSeconds(2.5);
    // The level number stays 1 although row 0 is played: the replacement changes the row, not the
    // player's progress.
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 1);
    EXPECT_EQ(mini.LiveAgents().size(), table.empty() ? 0u : 2u);
    EXPECT_EQ(mini.wave->isSetUp(), !table.empty());
}

// BadTables runs when the tests are registered, before any fixture exists, so it can't use the
// engine or the log.
INSTANTIATE_TEST_SUITE_P(Cases, WaveTableTest, ::testing::ValuesIn(BadTables()),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores, so any
                             // other byte becomes an underscore: "speed inf" turns into speed_inf.
                             // Two case names that differ only in such bytes would end up the
                             // same, which the test library refuses.
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// Runs one text with three line endings and expects the same rows and the same line number each
// time.
TEST(WaveTableLines, CrLfLfAndCrAllEndLinesAndLinesCountAsInAnEditor) {
    const std::string bad = Spoiled(3, "x");
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CRLF");
        // A new capture for each ending, so that the counts below start from zero.
        engine::LogCapture log;
        // header 1, row 0 at 2, a bad row at 3, a blank line 4, row 2 at 5, row 3 at 6.
        const std::string text = kHeader + eol + Join(Cells(0)) + eol + bad + eol + eol +
                                 Join(Cells(2)) + eol + Join(Cells(3)) + eol;
        std::map<int, LevelWaveData> table;
        // The return value counts the rows that loaded, here 0, 2 and 3; the bad row and the blank
        // line are not in it.
        EXPECT_EQ(ParseLevelWaveData(text, table), 3);
        EXPECT_EQ(table.size(), 3u);
        EXPECT_EQ(table.count(3), 1u);
        EXPECT_EQ(table.at(3).lootDropped, 3);
        EXPECT_EQ(table.at(3).name, "row");  // no line-end byte left in a cell
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "line 3, AgentNum1"), 1);
        // The bad row gives the only entry, so the blank line is skipped without a warning.
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// Row 3 tries the lenient side of the parser and the second row repeats level 0. Nothing here may
// be logged.
TEST(WaveTableLines, CellsKeepTheirTextNumbersTheirSpacesAndLaterRowsReplaceEarlierOnes) {
    engine::LogCapture log;
    std::vector<std::string> boss = Cells(3);
    boss[1] = "boss";
    // Spaces in a name are kept, while the spaces around the 1 three cells further on are ignored
    // when the number is read.
    boss[2] = " Walker ";
    boss[5] = " 1 ";
    boss[6] = "+1.5";
    boss[8] = "Runner";
    boss[9] = "2";
    boss[10] = "50";
    boss[12] = "4";
    boss[14] = "0.5";
    boss[15] = "1";
    boss[16] = "7";
    // A nineteenth cell, past the last column, which is ignored without a warning.
    boss.push_back("extra");
    std::vector<std::string> again = Cells(0);
    again[17] = "9";
    std::map<int, LevelWaveData> table;
    ParseLevelWaveData(Table({Join(boss), Join(again)}), table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0).lootDropped, 9);
    const LevelWaveData& b = table.at(3);
    EXPECT_EQ(b.AgentName1, " Walker ");
    EXPECT_EQ(b.Magnitude1, 1);
    EXPECT_FLOAT_EQ(b.speed1, 1.5f);
    EXPECT_EQ(b.AgentNum2, 2);
    EXPECT_EQ(b.hp2, 50);
    EXPECT_FLOAT_EQ(b.speed2, 4.0f);
    EXPECT_FLOAT_EQ(b.delayToSpawn, 1.0f);  // the authored delay is checked, never kept
    EXPECT_EQ(b.isFixedReward, 1);
    EXPECT_EQ(b.randomRewardId, 7);
    EXPECT_TRUE(log.lines().empty());
}

// Keeps a thoroughly broken table from flooding the log: of 500 refused rows 20 are named one by
// one, and a last entry counts the other 480, which makes 21.
TEST(WaveTableLines, ManySkippedRowsWarnTwentyTimesAndThenOnceForTheRest) {
    engine::LogCapture log;
    std::vector<std::string> lines(500, "junk");
    std::map<int, LevelWaveData> table;
    ParseLevelWaveData(Table(lines), table);
    EXPECT_EQ(table.size(), 1u);
    // A line without a comma is one cell, hence "only 1 cells".
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "only 1 cells"), 20);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "480 more rows skipped"), 1);
    EXPECT_EQ(log.lines().size(), 21u);
}

TEST(WaveTableLines, FiftyMegabytesOfValidRowsLoadIntoOneRowPerLevelNumber) {
    engine::LogCapture log;
    std::string block;
    // One thousand rows for levels 0 to 999. Repeating this block gives many rows but no more than
    // a thousand different level numbers.
    for (int i = 0; i < 1000; ++i) block += Join(Cells(i)) + "\n";
    std::string text = kHeader + "\n";
    // The loop below stops at the first size of 50 MiB or more, so the text ends less than one
    // block past that. Reserving this much spares the text from being copied again while it grows.
    text.reserve((50u << 20) + block.size());
    while (text.size() < (50u << 20)) text += block;
    std::map<int, LevelWaveData> table;
    const int rows = ParseLevelWaveData(text, table);
    // A row is at most 48 bytes long with its line end, and 52428800 / 48 is above 1092000, so a
    // million is a lower bound with room to spare. Replaced rows count here too.
    EXPECT_GT(rows, 1000000);
    EXPECT_EQ(table.size(), 1000u);  // the table holds a row per level number, not per line
    EXPECT_TRUE(log.lines().empty());

    // Ten thousand columns of a valid row: the first eighteen count.
    std::map<int, LevelWaveData> wide;
    // The 9982 cells past the eighteenth are valid numbers in no column, so both rows load and the
    // log, still the one from above, stays empty.
    ParseLevelWaveData(Table({ManyColumns(Join(Cells(1)), 10000)}), wide);
    EXPECT_EQ(wide.size(), 2u);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace

namespace {

// Plays levels that have no row of their own, to see which row stands in and how often that is
// logged.
class WaveStandInTest : public mergetd::test::EngineTest {
protected:
    void KillAll() {
        for (Agents::Agent* a : mini.LiveAgents()) a->Kill();
    }
    // Counts the warnings for one level number, so that a repeat for one level can be told from a
    // first notice for another.
    int StandIns(int level) {
        return log->Count(engine::LogLevel::Warning,
                          "Level " + std::to_string(level) + ": no row in the wave table");
    }
    MiniLevel mini;
};

// Follows one session: level 2 plays row 1, its win leads to level 3, which plays row 1 again, and
// a loss then repeats level 3.
TEST_F(WaveStandInTest, ALevelPastTheTableEndPlaysTheLastRowAgainAndLogsItOnce) {
    engine::Prefs().SetInt("m_level", 2);
    mini.Build();
    mini.Start({MiniLevel::Row(0, 1), MiniLevel::Row(1, 3)});
    EXPECT_TRUE(mini.wave->isSetUp());
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 2);
    // The row keeps its own id, 1, while the manager's index stays at the level being played, 2.
    // The count of 3 agents also comes from that row.
    EXPECT_EQ(mini.wave->levelWaveData.id, 1);
    EXPECT_EQ(mini.wave->AgentNum, 3);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "playing the row of level 1 in its place"), 1);
    // The three agents come at about 1, 2 and 3 seconds; after the kills the same 3.2 seconds
    // cover the three-second wait for the next level.
    RunSeconds(3.2);
    ASSERT_EQ(mini.LiveAgents().size(), 3u);
    KillAll();
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 3);
    RunSeconds(3.2);
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 3);
    EXPECT_TRUE(mini.wave->isSetUp());
    EXPECT_EQ(StandIns(3), 1);

    // A loss replays the same level number (the row below it is missing too): no second log.
    RunSeconds(1.2);
    // By now the first agent of level 3 is out, so the loss hits a running level. The next start
    // must find level 3 already logged.
    mini.level->newLose();
    RunSeconds(3.2);
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 3);
    EXPECT_TRUE(mini.wave->isSetUp());
    EXPECT_EQ(StandIns(2), 1);
    EXPECT_EQ(StandIns(3), 1);
}

// Swaps the table under a running level and sets the wave up directly, which avoids playing
// through to each level number.
TEST_F(WaveStandInTest, AGapPlaysTheRowBelowItAndALevelBelowTheFirstRowPlaysTheFirst) {
    mini.Build();
    mini.Start({MiniLevel::Row(0, 1)});
    struct Case {
        int level;
        std::vector<int> rows;
        int played;
    };
    // Level 3 lies between rows 0 and 5 and takes the nearest below, 0. Level 0 has nothing below
    // it and takes the first row, 4. Level 7 is past the end and takes the last, 5.
    for (const Case& c : {Case{3, {0, 5}, 0}, Case{0, {4, 5}, 4}, Case{7, {0, 5}, 5}}) {
        SCOPED_TRACE(c.level);
        std::vector<LevelWaveData> rows;
        // The agent count is the id plus one, so AgentNum tells the rows apart as well: 1, 5 or 6
        // agents for rows 0, 4 and 5.
        for (int id : c.rows) rows.push_back(MiniLevel::Row(id, 1 + id));
        mini.level->LevelWaveDataDictionary.clear();
        for (const auto& r : rows) mini.level->LevelWaveDataDictionary[r.id] = r;
        mini.waveManager->m_CurrentIndex = c.level;
        mini.waveManager->InitCurrentWave();
        EXPECT_TRUE(mini.wave->isSetUp());
        EXPECT_EQ(mini.wave->levelWaveData.id, c.played);
        EXPECT_EQ(mini.wave->AgentNum, 1 + c.played);
        EXPECT_EQ(mini.waveManager->m_CurrentIndex, c.level);
    }
}

}  // namespace
