/*
 * Reads reward tables from comma-separated text in two passes: the text is first cut into numbered
 * lines, then each row after the header is split into fields, and its entries at the hyphen. Input
 * that does not read is logged and dropped in the smallest unit that fails, a row or one entry.
 */
#include "progression/RandomRewardData.h"

#include <string>

#include "platform/core/log.h"
#include "progression/SavedValues.h"

namespace TowerDefense::Game {

namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Empty pieces are kept: "5-" gives "5" and "", and an empty string gives one empty piece. The
// loop runs to i == s.size() to close the last piece.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void Warn(int line, const std::string& what) {
    engine::Log::Warning("[GAME] data/randomrewarddata line " + std::to_string(line) + ": " +
                         what);
}

}  // namespace

void ParseRandomRewardData(std::string_view text, std::map<int, RandomRewardData>& into) {
    // Lines with their editor numbers; the piece after the last break is not a line.
    struct Line {
        std::string_view text;
        int number;
    };
    std::vector<Line> lines;
    size_t start = 0;
    int number = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back({text.substr(start, i - start), number++});
        // Steps over the LF of a CRLF so that the pair counts as one break and later line numbers
        // stay right.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    for (size_t li = 1; li < lines.size(); ++li) {
        const Line& line = lines[li];
        if (Trim(line.text).empty()) continue;
        const auto fields = Split(line.text, ',');
        if (fields.size() < 10) {
            Warn(line.number, "only " + std::to_string(fields.size()) +
                                  " fields (10 needed), row skipped");
            continue;
        }
        RandomRewardData table;
        if (!TryParseWholeInt(Trim(fields[0]), table.id) || table.id < 0) {
            Warn(line.number, "field 1 (table id) '" + std::string(fields[0]) +
                                  "' is no whole number of 0 or more, row skipped");
            continue;
        }
        for (size_t f = 1; f < 10; ++f) {
            const int type = f <= 6 ? 0 : 1;
            const auto parts = Split(fields[f], '-');
            const std::string where = "field " + std::to_string(f + 1) + " '" +
                                      std::string(fields[f]) + "' ";
            // A hyphen in the name or a minus sign on the weight makes three pieces, so "x--5" is
            // refused here and no negative weight is stored.
            if (parts.size() != 2) {
                Warn(line.number, where + "is not name-weight, entry skipped");
                continue;
            }
            RandomRewardData::weightReward entry;
            entry.type = type;
            entry.name = std::string(Trim(parts[0]));
            int badgeId = 0;
            // badgeId only tests the text; the entry keeps the id as a string.
            if (entry.name.empty() ||
                (type == 1 && (!TryParseWholeInt(entry.name, badgeId) || badgeId <= 0))) {
                Warn(line.number, where + (type == 0 ? "names no tower" : "names no badge id") +
                                      ", entry skipped");
                continue;
            }
            if (!TryParseWholeInt(Trim(parts[1]), entry.weight1)) {
                Warn(line.number, where + "has a weight that is no whole number, entry skipped");
                continue;
            }
            // Entries keep the order of their fields, and a skipped one leaves no gap, so a table
            // can hold fewer than nine.
            table.weightTowerRewardList.push_back(std::move(entry));
        }
        // A row whose entries were all skipped still stores an empty table, replacing one already
        // in the map under that id.
        into[table.id] = std::move(table);
    }
}

}  // namespace TowerDefense::Game
