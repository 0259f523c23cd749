#pragma once
#include <utility>

#include "platform/core/log.h"
#include "progression/FileSaver.h"
#include "progression/SaveFileError.h"

namespace Core::Data {

// Loading the save file at start-up, with its one reset path:
// - the save file loads: done;
// - it cannot be used for any reason: it is kept aside (never overwritten or deleted);
// - then, or when it is missing (a crash between the two renames of a save), the previous
//   generation is loaded when there is one, logged as "Loaded the previous save ...", and
//   saved again so that the save file exists;
// - when neither can be used, each is kept aside, the one line "Failed to load data,
//   resetting" is logged, and a fresh store is saved in their place. Neither file at all is
//   a first start: a fresh store, saved, and nothing logged.
// `saveData` writes the store (and reports its own failures).
template <class T, class SaveData>
void LoadOrResetDataStore(FileSaver<T>& saver, T& store, SaveData&& saveData) {
    bool unreadable = false;
    try {
        if (saver.Load(store)) return;
    } catch (const SaveFileError&) {
        saver.KeepAside();
        unreadable = true;
    }
    try {
        if (saver.LoadPrevious(store)) {
            engine::Log::Warning(
                std::string("[GAME] Loaded the previous save ") + saver.previousFilename() +
                (unreadable ? ": the save file could not be read" : ": the save file is missing"));
            std::forward<SaveData>(saveData)();
            return;
        }
    } catch (const SaveFileError&) {
        saver.KeepPreviousAside();
        unreadable = true;
    }
    if (unreadable) engine::Log::Warning("Failed to load data, resetting");
    store = T();
    std::forward<SaveData>(saveData)();
}

}  // namespace Core::Data
