/*
 * Keeps one process-wide data directory together with the preferences store inside it.
 * OpenPersistence fills both and ClosePersistence empties both; the store pointer alone decides
 * whether persistence counts as open. The accessors throw std::logic_error while it is null.
 */
#include "platform/persistence/persistence.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/persistence/file_operations.h"

namespace engine {

namespace {

struct Persistence {
    std::filesystem::path dataDir;
    std::unique_ptr<PreferencesStore> prefs;
};

Persistence& State() {
    static Persistence state;
    return state;
}

}  // namespace

void OpenPersistence(const std::filesystem::path& dataDir, PreferencesStore::Options options) {
    // Closed first, so that reopening the same directory does not put two stores on one file.
    ClosePersistence();
    // Read-only, a directory that does not exist reads as an empty profile and stays absent.
    if (!options.readOnly) {
        try {
            CreatePrivateDirectories(dataDir);
        } catch (const FileError& e) {
            throw std::runtime_error(std::string("cannot create the data directory: ") + e.what());
        }
    }
    // Built before the state is filled, so a constructor that throws leaves persistence closed.
    auto prefs = std::make_unique<PreferencesStore>(dataDir / "prefs.sqlite", options);
    State().dataDir = dataDir;
    State().prefs = std::move(prefs);
}

void ClosePersistence() {
    // Destroys the store, so references obtained from Prefs() end here.
    State().prefs.reset();
    State().dataDir.clear();
}

bool PersistenceOpen() {
    return State().prefs != nullptr;
}

const std::filesystem::path& PersistentDataPath() {
    if (!State().prefs) {
        throw std::logic_error("no persistent data directory is open (call OpenPersistence first)");
    }
    return State().dataDir;
}

PreferencesStore& Prefs() {
    if (!State().prefs) {
        throw std::logic_error("no preferences store is open (call OpenPersistence first)");
    }
    return *State().prefs;
}

std::filesystem::path DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Empty counts as unset too: with XDG_DATA_HOME="" or "data" the choice falls to HOME.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "mergetd";
    }
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".local" / "share" / "mergetd";
    }
    throw std::runtime_error("no data directory: set XDG_DATA_HOME or HOME, or pass --data-dir");
}

}  // namespace engine
