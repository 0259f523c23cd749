#pragma once
#include <string>

namespace TowerDefense::Game {

// The stars earned on one level of the level list.
class LevelSaveData {
public:
    std::string id;
    int numberOfStars = 0;

    LevelSaveData() = default;
    LevelSaveData(std::string levelId, int numberOfStarsEarned)
        : id(std::move(levelId)), numberOfStars(numberOfStarsEarned) {}

    bool operator==(const LevelSaveData&) const = default;
};

}  // namespace TowerDefense::Game
