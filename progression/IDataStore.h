#pragma once

namespace Core::Data {

// Something the save file holds. No saver calls these hooks; they exist for stores that
// need to prepare before a save or settle after a load.
class IDataStore {
public:
    virtual ~IDataStore() = default;
    virtual void PreSave() = 0;
    virtual void PostLoad() = 0;
};

}  // namespace Core::Data
