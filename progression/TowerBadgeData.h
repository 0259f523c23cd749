#pragma once
#include <map>
#include <string>
#include <string_view>

namespace TowerDefense::Game {

// One row of the badge table: a badge id's effect parameters (percentages are numbers of
// percent, durations seconds), the experience needed to leave its level and the experience it
// gives when consumed, and its picture and texts.
struct TowerBadgeData {
    int id = 0;
    float Promote1 = 0, Promote2 = 0, Promote3 = 0;
    int Exp = 0;
    int AddExp = 0;
    int ImageIndex = 0;
    std::string name;
    std::string tips;
};

// Reads "data/towerbadgedata": lines end in CR, LF or CRLF; the first line is a header and the
// text after the last line break is ignored. A row has exactly nine fields: id, Promote1,
// Promote2, Promote3, Exp, AddExp, ImageIndex, name, tips. Valid ranges: id 1 or more;
// Promote1..3 finite, within ±1,000,000; Exp and AddExp 0…1,000,000,000; ImageIndex 0…999.
// A row with another field count, a number that does not read (trailing junk included) or a
// value out of range is skipped with a warning naming the table, the line as an editor counts
// it and the field (twenty such warnings at most, then one line counting the rest). Numbers are
// plain decimals filling their cell: "0x10", "inf", "nan" and "4abc" do not read. A later row
// with the same id replaces the earlier one.
void ParseTowerBadgeData(std::string_view text, std::map<int, TowerBadgeData>& into);

}  // namespace TowerDefense::Game
