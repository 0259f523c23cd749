/*
 * Copies the three volumes between a store and a JSON object under matching member names, which
 * must stay the same in both functions for saved files to load.
 */
#include "progression/GameDataStoreBase.h"

namespace Core::Data {

void WriteBaseMembers(const GameDataStoreBase& store, Json& json) {
    json["masterVolume"] = FloatToJson(store.masterVolume, "masterVolume");
    json["sfxVolume"] = FloatToJson(store.sfxVolume, "sfxVolume");
    json["musicVolume"] = FloatToJson(store.musicVolume, "musicVolume");
}

void ReadBaseMembers(const Json& json, GameDataStoreBase& store) {
    // Fields are assigned one by one, so a failure on a later member leaves earlier ones changed;
    // FromJson therefore passes a temporary store.
    store.masterVolume = ReadFloatMember(json, "masterVolume");
    store.sfxVolume = ReadFloatMember(json, "sfxVolume");
    store.musicVolume = ReadFloatMember(json, "musicVolume");
}

}  // namespace Core::Data
