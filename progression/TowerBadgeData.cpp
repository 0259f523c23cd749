/*
 * Reads the badge table from one text into a map keyed by id. ParseTowerBadgeData cuts lines and
 * cells as views into the text, ReadRow checks and converts the nine cells, and a row enters the
 * map after ReadRow has accepted it, so a bad row leaves the map as it was. The warning count is
 * passed by reference through Warn, which limits the log, and is summed up at the end.
 */
#include "progression/TowerBadgeData.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "progression/SavedValues.h"

namespace TowerDefense::Game {

namespace {

constexpr int kFields = 9;
// A damaged or foreign file would log a line for every row: the first ones tell what is wrong.
constexpr int kMaxWarnings = 20;

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

void Warn(int line, const std::string& what, int& warned) {
    // The count goes on past the limit because the closing line needs it: 25 bad rows give 20
    // warnings and then one line naming 5 more.
    if (warned++ >= kMaxWarnings) return;
    engine::Log::Warning("[GAME] data/towerbadgedata line " + std::to_string(line) + ": " + what);
}

// A plain decimal number filling the whole cell (one leading sign allowed): no hexadecimal,
// no inf or nan, nothing after it.
bool ReadFloat(std::string_view text, float& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    double v = 0;
    // from_chars itself takes "inf" and "nan", which isfinite then refuses, and it reads just the
    // 0 of "0x10", which the end check refuses. The limit is tested on the double, before it is
    // narrowed to float.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) ||
        std::fabs(v) > 1e6)
        return false;
    out = static_cast<float>(v);
    return true;
}

// A cell as a warning quotes it: a damaged file's cell may be megabytes long.
std::string Shown(std::string_view cell) {
    constexpr size_t kMax = 40;
    return cell.size() <= kMax ? std::string(cell) : std::string(cell.substr(0, kMax)) + "...";
}

bool ReadInt(std::string_view text, int lo, int hi, int& out) {
    int v = 0;
    if (!TryParseWholeInt(Trim(text), v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// One row, or false with the 1-based number of the field that failed.
bool ReadRow(const std::vector<std::string_view>& f, TowerBadgeData& row, int& badField) {
    float* promotes[] = {&row.Promote1, &row.Promote2, &row.Promote3};
    // Set ahead of each read, so a failing return already names its field. The row may be half
    // filled by then and must be discarded.
    badField = 1;
    if (!ReadInt(f[0], 1, 2000000000, row.id)) return false;
    for (int i = 0; i < 3; ++i) {
        badField = 2 + i;
        if (!ReadFloat(f[1 + i], *promotes[i])) return false;
    }
    badField = 5;
    if (!ReadInt(f[4], 0, 1000000000, row.Exp)) return false;
    badField = 6;
    if (!ReadInt(f[5], 0, 1000000000, row.AddExp)) return false;
    badField = 7;
    if (!ReadInt(f[6], 0, 999, row.ImageIndex)) return false;
    row.name = std::string(Trim(f[7]));
    row.tips = std::string(Trim(f[8]));
    return true;
}

}  // namespace

void ParseTowerBadgeData(std::string_view text, std::map<int, TowerBadgeData>& into) {
    static const char* kFieldNames[] = {"id",     "Promote1",   "Promote2", "Promote3", "Exp",
                                        "AddExp", "ImageIndex", "name",     "tips"};
    size_t start = 0;
    int number = 1;
    std::vector<std::string_view> fields;
    int warned = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const std::string_view line = text.substr(start, i - start);
        const int lineNumber = number++;
        // CRLF is taken as one break; otherwise its LF would count as an extra empty line and the
        // warnings would give wrong line numbers.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
        if (lineNumber == 1 || Trim(line).empty()) continue;  // the header
        fields.clear();
        size_t from = 0;
        // k runs one past the last character to close the last cell. Collecting stops at ten
        // cells, enough to tell that a row is too long without storing the rest of a damaged line.
        for (size_t k = 0; k <= line.size() && fields.size() <= kFields; ++k) {
            if (k == line.size() || line[k] == ',') {
                fields.push_back(line.substr(from, k - from));
                from = k + 1;
            }
        }
        if (fields.size() != kFields) {
            Warn(lineNumber, std::string(fields.size() > kFields ? "more than" : "only") + " " +
                                 std::to_string(std::min<size_t>(fields.size(), kFields)) +
                                 " fields (9 needed), row skipped",
                 warned);
            continue;
        }
        TowerBadgeData row;
        int bad = 0;
        if (!ReadRow(fields, row, bad)) {
            Warn(lineNumber, "field " + std::to_string(bad) + " (" + kFieldNames[bad - 1] + ") '" +
                                 Shown(Trim(fields[bad - 1])) +
                                 "' does not read or is out of range, row skipped",
                 warned);
            continue;
        }
        // std::move is just a cast, so row.id is still readable as the key when the assignment
        // takes place.
        into[row.id] = std::move(row);
    }
    if (warned > kMaxWarnings)
        engine::Log::Warning("[GAME] data/towerbadgedata: " +
                             std::to_string(warned - kMaxWarnings) +
                             " more rows skipped without a warning each");
}

}  // namespace TowerDefense::Game
