/*
 * Lists the phases of a level and gives each a printable name. LevelManager treats Lose and Win as
 * the end of the game; a value outside the list is named "?".
 */
#pragma once

namespace TowerDefense::Level {

enum class LevelState {
    Intro = 0,
    Building = 1,
    SpawningEnemies = 2,
    AllEnemiesSpawned = 3,
    Lose = 4,
    Win = 5
};

inline const char* LevelStateName(LevelState s) {
    switch (s) {
        case LevelState::Intro:
            return "Intro";
        case LevelState::Building:
            return "Building";
        case LevelState::SpawningEnemies:
            return "SpawningEnemies";
        case LevelState::AllEnemiesSpawned:
            return "AllEnemiesSpawned";
        case LevelState::Lose:
            return "Lose";
        case LevelState::Win:
            return "Win";
    }
    return "?";
}

}  // namespace TowerDefense::Level
