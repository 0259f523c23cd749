#pragma once
#include <filesystem>
#include <string>

#include "platform/persistence/preferences_store.h"

namespace engine {

// Opens the persistent data directory (created private to the user when missing) and its
// preferences store, "<dataDir>/prefs.sqlite". Closes what was open before. With
// options.readOnly nothing is created: a missing directory or store reads as empty.
void OpenPersistence(const std::filesystem::path& dataDir,
                     PreferencesStore::Options options = PreferencesStore::Options());
// Closes the store (a no-op when nothing is open).
void ClosePersistence();
bool PersistenceOpen();

// The open data directory (files in it are "{0}/{1}" of this and their name). Throws
// std::logic_error when none is open.
const std::filesystem::path& PersistentDataPath();
// The open preferences store. Throws std::logic_error when none is open.
PreferencesStore& Prefs();

// "$XDG_DATA_HOME/mergetd", else "$HOME/.local/share/mergetd" (relative XDG values are
// ignored, as the base-directory rules say). Throws std::runtime_error when neither
// variable gives an absolute path.
std::filesystem::path DefaultDataDirectory();

}  // namespace engine
