#include "level/LevelWaveData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/log.h"

namespace TowerDefense::Level {

namespace {

constexpr int kCells = 18;
constexpr int kWarningsShown = 20;

// One line of the text, numbered as an editor numbers it.
struct Line {
    std::string_view text;
    std::int64_t number = 0;
    bool terminated = false;  // a line break follows it
};

// Walks the lines of a text whose lines end in CRLF, LF or CR.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_Text(text) {}

    bool Next(Line& line) {
        if (m_Pos >= m_Text.size()) return false;
        size_t end = m_Pos;
        while (end < m_Text.size() && m_Text[end] != '\r' && m_Text[end] != '\n') ++end;
        line.text = m_Text.substr(m_Pos, end - m_Pos);
        line.number = ++m_Number;
        line.terminated = end < m_Text.size();
        if (end < m_Text.size() && m_Text[end] == '\r' && end + 1 < m_Text.size() &&
            m_Text[end + 1] == '\n')
            ++end;
        m_Pos = end + 1;
        return true;
    }

private:
    std::string_view m_Text;
    size_t m_Pos = 0;
    std::int64_t m_Number = 0;
};

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The first 18 cells of a line (further cells are ignored) and how many there are, up to 18.
int SplitCells(std::string_view line, std::array<std::string_view, kCells>& cells) {
    int count = 0;
    size_t start = 0;
    while (count < kCells) {
        const size_t comma = line.find(',', start);
        cells[count++] =
            line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return count;
}

// The whole cell is one decimal number (white space around it and one leading sign allowed),
// or nothing; tooLarge tells a number too large for N from a cell that holds none.
template <typename N>
std::optional<N> ParseWhole(std::string_view cell, bool& tooLarge) {
    tooLarge = false;
    std::string_view s = Trim(cell);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    N value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size()) return std::nullopt;
    tooLarge = ec == std::errc::result_out_of_range;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

enum class Kind { Int, Decimal };

// A numeric column, its valid range, and the group whose agent count decides whether the
// range applies (0: always).
struct Field {
    const char* name;
    int column;
    Kind kind;
    double min, max;
    bool minExclusive;
    int group;
    int LevelWaveData::*intMember;
    float LevelWaveData::*floatMember;
};

constexpr double kIntMax = INT_MAX;
constexpr double kFloatMax = 3.4028234663852886e38;
using L = WaveTableLimits;

// The counts come first: the group fields' ranges depend on them.
const std::array<Field, 15> kFields = {{
    {"id", 0, Kind::Int, 0, L::maxLevelId, false, 0, &LevelWaveData::id, nullptr},
    {"AgentNum1", 3, Kind::Int, 0, L::maxAgentsPerGroup, false, 0, &LevelWaveData::AgentNum1,
     nullptr},
    {"AgentNum2", 9, Kind::Int, 0, L::maxAgentsPerGroup, false, 0, &LevelWaveData::AgentNum2,
     nullptr},
    {"hp1", 4, Kind::Int, 1, kIntMax, false, 1, &LevelWaveData::hp1, nullptr},
    {"Magnitude1", 5, Kind::Int, 0, L::maxMagnitude, false, 1, &LevelWaveData::Magnitude1, nullptr},
    {"speed1", 6, Kind::Decimal, 0, L::maxSpeed, true, 1, nullptr, &LevelWaveData::speed1},
    {"RouteIndex1", 7, Kind::Int, 0, L::maxRouteIndex, false, 1, &LevelWaveData::RouteIndex1,
     nullptr},
    {"hp2", 10, Kind::Int, 1, kIntMax, false, 2, &LevelWaveData::hp2, nullptr},
    {"Magnitude2", 11, Kind::Int, 0, L::maxMagnitude, false, 2, &LevelWaveData::Magnitude2,
     nullptr},
    {"speed2", 12, Kind::Decimal, 0, L::maxSpeed, true, 2, nullptr, &LevelWaveData::speed2},
    {"RouteIndex2", 13, Kind::Int, 0, L::maxRouteIndex, false, 2, &LevelWaveData::RouteIndex2,
     nullptr},
    // The spawn delay must be valid but is not kept: every row spawns one agent a second.
    {"delayToSpawn", 14, Kind::Decimal, 0, kFloatMax, false, 0, nullptr, nullptr},
    {"isFixedReward", 15, Kind::Int, 0, kIntMax, false, 0, &LevelWaveData::isFixedReward, nullptr},
    {"randomRewardId", 16, Kind::Int, -1, kIntMax, false, 0, &LevelWaveData::randomRewardId,
     nullptr},
    {"lootDropped", 17, Kind::Int, 0, L::maxLootDropped, false, 0, &LevelWaveData::lootDropped,
     nullptr},
}};

std::string Number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string Range(const Field& f) {
    const std::string min = Number(f.min);
    if (f.max == kIntMax || f.max == kFloatMax) return "must be " + min + " or above";
    if (f.minExclusive) return "must be above " + min + " and at most " + Number(f.max);
    return "must be from " + min + " to " + Number(f.max);
}

// Shows a cell in a warning: control bytes (a NUL included) as escapes, long cells cut.
std::string Shown(std::string_view cell, bool quoted = true) {
    std::string out = quoted ? "'" : "";
    for (size_t i = 0; i < cell.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (cell.size() > 40) out += "...";
    return quoted ? out + "'" : out;
}

// Why a cell is refused, or nothing when it holds a number (in its field's range, unless the
// range does not apply) and the row has taken it.
std::optional<std::string> ReadField(const Field& f, std::string_view cell, bool checkRange,
                                     LevelWaveData& row) {
    bool tooLarge = false;
    const auto outside = [&] { return Shown(Trim(cell), false) + " " + Range(f); };
    if (f.kind == Kind::Int) {
        const auto v = ParseWhole<std::int64_t>(cell, tooLarge);
        if (tooLarge) return outside();
        if (!v) return Shown(cell) + " is not a whole number";
        if (!checkRange) return std::nullopt;
        const auto d = static_cast<double>(*v);
        if (d < f.min || d > f.max) return outside();
        if (f.intMember) row.*f.intMember = static_cast<int>(*v);
        return std::nullopt;
    }
    const auto v = ParseWhole<double>(cell, tooLarge);
    if (tooLarge) return outside();
    if (!v) return Shown(cell) + " is not a number";
    if (!checkRange) return std::nullopt;
    if (!std::isfinite(*v) || *v < f.min || *v > f.max || (f.minExclusive && *v == f.min))
        return outside();
    if (f.floatMember) row.*f.floatMember = static_cast<float>(*v);
    return std::nullopt;
}

// Counts the skipped rows and logs the first few of them in full.
class Warnings {
public:
    explicit Warnings(std::string_view table) : m_Table(table) {}

    void Skip(std::int64_t line, const std::string& field, const std::string& why) {
        if (++m_Skipped > kWarningsShown) return;
        engine::Log::Warning("[LEVEL] " + m_Table + " line " + std::to_string(line) +
                             (field.empty() ? "" : ", " + field) + ": " + why + "; row skipped");
    }
    void Finish(std::int64_t rows, std::int64_t lastLine) const {
        if (m_Skipped > kWarningsShown)
            engine::Log::Warning("[LEVEL] " + m_Table + ": " +
                                 std::to_string(m_Skipped - kWarningsShown) +
                                 " more rows skipped (not shown)");
        if (rows == 0)
            engine::Log::Warning("[LEVEL] " + m_Table + ": no rows after the header (" +
                                 std::to_string(lastLine) + " lines)");
    }

private:
    std::string m_Table;
    std::int64_t m_Skipped = 0;
};

// One data line into a row; false (with the warning logged) when the row is skipped.
bool ReadRow(const Line& line, LevelWaveData& row, Warnings& warnings) {
    std::array<std::string_view, kCells> cells;
    const int count = SplitCells(line.text, cells);
    if (count < kCells) {
        warnings.Skip(
            line.number, "",
            "only " + std::to_string(count) + " cells (" + std::to_string(kCells) + " needed)");
        return false;
    }
    for (const Field& f : kFields) {
        // An unused group is written as zeros: its numbers must parse but need not be valid.
        const int groupCount = f.group == 1 ? row.AgentNum1 : f.group == 2 ? row.AgentNum2 : 1;
        if (auto why = ReadField(f, cells[f.column], groupCount > 0, row)) {
            warnings.Skip(line.number, f.name, *why);
            return false;
        }
    }
    if (row.AgentNum1 == 0 && row.AgentNum2 == 0) {
        warnings.Skip(line.number, "AgentNum1 and AgentNum2", "the row has no agents");
        return false;
    }
    row.name = std::string(cells[1]);
    row.AgentName1 = std::string(cells[2]);
    row.AgentName2 = std::string(cells[8]);
    row.delayToSpawn = 1.0f;
    return true;
}

bool Blank(std::string_view s) {
    return Trim(s).empty();
}

}  // namespace

int ParseLevelWaveData(std::string_view text, std::map<int, LevelWaveData>& into,
                       std::string_view tableName) {
    Warnings warnings(tableName);
    LineReader reader(text);
    Line line;
    std::int64_t rows = 0, lastLine = 0;
    while (reader.Next(line)) {
        lastLine = line.number;
        if (line.number == 1 || Blank(line.text)) continue;
        if (!line.terminated) {
            warnings.Skip(line.number, "", "no line break after the last row");
            continue;
        }
        LevelWaveData row;
        if (!ReadRow(line, row, warnings)) continue;
        const int id = row.id;
        into[id] = std::move(row);
        ++rows;
    }
    warnings.Finish(rows, lastLine);
    return static_cast<int>(std::min<std::int64_t>(rows, INT_MAX));
}

}  // namespace TowerDefense::Level
