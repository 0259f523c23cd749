#pragma once
#include <utility>

#include "platform/core/log.h"
#include "progression/FileSaver.h"
#include "progression/SaveFileError.h"

namespace Core::Data {

// Loading the save file at start-up, with its one reset path. No file: a fresh store,
// saved so that the file exists afterwards. A file that cannot be used for any reason: it
// is kept aside (never overwritten or deleted), the one line "Failed to load data,
// resetting" is logged, and a fresh store is saved in its place. `saveData` writes the
// store (and reports its own failures).
template <class T, class SaveData>
void LoadOrResetDataStore(FileSaver<T>& saver, T& store, SaveData&& saveData) {
    try {
        if (saver.Load(store)) return;
    } catch (const SaveFileError&) {
        saver.KeepAside();
        engine::Log::Warning("Failed to load data, resetting");
    }
    store = T();
    std::forward<SaveData>(saveData)();
}

}  // namespace Core::Data
