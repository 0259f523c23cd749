#include "app/Profile.h"

#include <cmath>

#include "content/LevelCore.h"
#include "content/Towers.h"
#include "platform/core/engine.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/persistence.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameManager.h"

namespace app {

void ResetProfile() {
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    content::RegisterScenes(eng);
    eng.LoadScene(content::FirstScene(eng));
    if (!GameManager::instanceExists())
        eng.CreateEntity("GameManager")->AddComponent<GameManager>();
    // Without a level scene there is no level library: the game's own names every tower.
    GameManager::instance->ClearSave(content::GameTowerLibrary());
}

int PrintProfile(std::ostream& out) {
    using Core::Data::Json;
    Json preferences = Json::object();
    for (const auto& entry : engine::Prefs().Entries()) {
        switch (entry.kind) {
            case engine::PreferencesStore::Kind::Int:
                preferences[entry.key] = entry.intValue;
                break;
            case engine::PreferencesStore::Kind::Float:
                preferences[entry.key] = std::isfinite(entry.floatValue)
                                             ? Core::Data::FloatToJson(entry.floatValue, "")
                                             : Json(nullptr);
                break;
            case engine::PreferencesStore::Kind::String:
                preferences[entry.key] = entry.stringValue;
                break;
        }
    }
    Json profile = Json::object();
    profile["preferences"] = std::move(preferences);
    TowerDefense::Game::GameDataStore store;
    try {
        if (Core::Data::EncryptedJsonSaver<TowerDefense::Game::GameDataStore>(
                GameManager::k_SavedGameFile)
                .Load(store)) {
            profile["save"] = TowerDefense::Game::ToJson(store);
        } else {
            profile["save"] = nullptr;
        }
    } catch (const Core::Data::SaveFileError& e) {
        profile["save"] = nullptr;
        profile["saveError"] = e.what();
    }
    out << Core::Data::DumpJsonText(profile) << "\n";
    return 0;
}

}  // namespace app
