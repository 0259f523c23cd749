/*
 * Keeps the stars earned per completed level and converts the store to and from JSON. Levels sit
 * in an unsorted list searched by id from the front, and CompleteLevel updates a found entry
 * instead of adding a second. Loading builds a separate store and hands it over only once
 * everything has been read.
 */
#include "progression/GameDataStore.h"

#include <algorithm>

#include "platform/core/log.h"
#include "progression/SaveFileError.h"

namespace TowerDefense::Game {

using Core::Data::Json;

void GameDataStore::PreSave() {
    engine::Log::Info("[GAME] Saving Game");
}

void GameDataStore::PostLoad() {
    engine::Log::Info("[GAME] Loaded Game");
}

void GameDataStore::CompleteLevel(const std::string& levelId, int starsEarned) {
    for (LevelSaveData& level : completedLevels) {
        if (level.id == levelId) {
            // With 3 stars stored, a replay earning 1 leaves 3; with 1 stored, earning 2 raises it
            // to 2.
            level.numberOfStars = std::max(level.numberOfStars, starsEarned);
            return;
        }
    }
    completedLevels.emplace_back(levelId, starsEarned);
}

bool GameDataStore::IsLevelCompleted(const std::string& levelId) const {
    return std::any_of(completedLevels.begin(), completedLevels.end(),
                       [&](const LevelSaveData& level) { return level.id == levelId; });
}

int GameDataStore::GetNumberOfStarForLevel(const std::string& levelId) const {
    for (const LevelSaveData& level : completedLevels) {
        if (level.id == levelId) return level.numberOfStars;
    }
    // A level recorded with 0 stars gives the same answer; IsLevelCompleted tells the two apart.
    return 0;
}

Json ToJson(const GameDataStore& store) {
    Json json = Json::object();
    Core::Data::WriteBaseMembers(store, json);
    Json levels = Json::array();
    for (const LevelSaveData& level : store.completedLevels) {
        Json entry = Json::object();
        entry["id"] = level.id;
        entry["numberOfStars"] = level.numberOfStars;
        levels.push_back(std::move(entry));
    }
    json["completedLevels"] = std::move(levels);
    return json;
}

void FromJson(const Json& json, GameDataStore& store) {
    if (!json.is_object()) throw Core::Data::SaveFileError("the save data is not a JSON object");
    // The readers below can throw midway, so they fill this local store and the caller's keeps its
    // old content.
    GameDataStore loaded;
    Core::Data::ReadBaseMembers(json, loaded);
    for (const Json& entry : Core::Data::ReadArrayMember(json, "completedLevels")) {
        // One bad entry rejects the whole load rather than being skipped.
        if (!entry.is_object())
            throw Core::Data::SaveFileError("an entry of completedLevels is not an object");
        loaded.completedLevels.emplace_back(Core::Data::ReadStringMember(entry, "id"),
                                            Core::Data::ReadIntMember(entry, "numberOfStars"));
    }
    store = std::move(loaded);
}

}  // namespace TowerDefense::Game
