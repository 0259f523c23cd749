#pragma once
#include <string>
#include <vector>

#include "progression/GameDataStoreBase.h"
#include "progression/LevelSaveData.h"

namespace TowerDefense::Game {

// What the save file holds: the volumes and the levels completed with their stars.
class GameDataStore : public Core::Data::GameDataStoreBase {
public:
    std::vector<LevelSaveData> completedLevels;

    void PreSave() override;
    void PostLoad() override;

    // Records the level, keeping the larger star count when it is already recorded.
    void CompleteLevel(const std::string& levelId, int starsEarned);
    bool IsLevelCompleted(const std::string& levelId) const;
    // 0 when the level is not recorded.
    int GetNumberOfStarForLevel(const std::string& levelId) const;
};

// The save file's JSON: members masterVolume, sfxVolume, musicVolume (numbers) and
// completedLevels (objects with id, a string, and numberOfStars, an int). FromJson checks
// every member's presence, type and range and throws Core::Data::SaveFileError before it
// changes `store`.
Core::Data::Json ToJson(const GameDataStore& store);
void FromJson(const Core::Data::Json& json, GameDataStore& store);

}  // namespace TowerDefense::Game
