#pragma once
#include "progression/IDataStore.h"
#include "progression/JsonText.h"

namespace Core::Data {

// The part of the save file every game shares: the three audio volumes.
class GameDataStoreBase : public IDataStore {
public:
    float masterVolume = 1;
    float sfxVolume = 1;
    float musicVolume = 1;

    void PreSave() override = 0;
    void PostLoad() override = 0;
};

// The volumes as JSON members and back (checked: present, numbers, float range).
void WriteBaseMembers(const GameDataStoreBase& store, Json& json);
void ReadBaseMembers(const Json& json, GameDataStoreBase& store);

}  // namespace Core::Data
