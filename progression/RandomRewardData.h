#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace TowerDefense::Game {

// One line of the last grant, for the reward dialogs. type: 0 fragments and currencies,
// 1 a badge (name is then the badge id in decimal).
struct RewardData {
    RewardData() = default;
    RewardData(std::string name_, int num_, int type_)
        : name(std::move(name_)), num(num_), type(type_) {}
    std::string name;
    int num = 0;
    int type = 0;
    bool operator==(const RewardData&) const = default;
};

// One reward table: entries drawn independently, each won with weight1 chances in a
// thousand. The first four entries are the base draw, the rest the extra draw.
struct RandomRewardData {
    struct weightReward {
        std::string name;  // a towerName (type 0) or a badge id in decimal (type 1)
        int weight1 = 0;
        int type = 0;  // 0 tower fragments, 1 badge
    };
    int id = 0;
    std::vector<weightReward> weightTowerRewardList;
    int TowerWeight = 0;
};

// Reads "data/randomrewarddata": lines end in CR, LF or CRLF; the first line is a header and
// the text after the last line break is ignored. A row is the table id, six fragment entries
// "towerName-weight" and three badge entries "badgeId-weight". A row with fewer than ten
// fields or a bad id is skipped, and an entry that does not read (not two parts, a weight
// that is no whole number, an empty tower name, a badge id that is no positive number) adds
// nothing; each is logged with the table's name, the line as an editor counts it and the
// field. A later row with the same id replaces the earlier one.
void ParseRandomRewardData(std::string_view text, std::map<int, RandomRewardData>& into);

}  // namespace TowerDefense::Game
