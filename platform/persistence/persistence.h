#pragma once
#include <filesystem>

#include "platform/persistence/preferences_store.h"

namespace engine {

// Opens (creating it when needed) the persistent data directory and the preferences store in it.
void OpenPersistence(const std::filesystem::path& dataDir);
void ClosePersistence();
bool PersistenceOpen();
const std::filesystem::path& PersistentDataPath();
PreferencesStore& Prefs();
std::filesystem::path DefaultDataDirectory();

}  // namespace engine
