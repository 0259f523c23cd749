#include "platform/persistence/persistence.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace engine {

namespace {
struct PersistenceState {
    std::filesystem::path dir;
    std::unique_ptr<PreferencesStore> prefs;
};
PersistenceState& State() {
    static PersistenceState state;
    return state;
}
}  // namespace

void OpenPersistence(const std::filesystem::path& dataDir) {
    ClosePersistence();
    std::filesystem::create_directories(dataDir);
    State().dir = dataDir;
    State().prefs = std::make_unique<PreferencesStore>(dataDir / "prefs.sqlite");
}

void ClosePersistence() {
    State().prefs.reset();
    State().dir.clear();
}

bool PersistenceOpen() {
    return State().prefs != nullptr;
}

const std::filesystem::path& PersistentDataPath() {
    if (!State().prefs) throw std::logic_error("PersistentDataPath: no data directory is open");
    return State().dir;
}

PreferencesStore& Prefs() {
    if (!State().prefs) throw std::logic_error("Prefs: the preferences store is not open");
    return *State().prefs;
}

std::filesystem::path DefaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "mergetd";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/mergetd";
    return std::filesystem::path(".mergetd");
}

}  // namespace engine
