#pragma once

namespace Core::Data {

template <class T>
class IDataSaver {
public:
    virtual ~IDataSaver() = default;
    virtual void Save(const T& data) = 0;
    // False when there is nothing saved (data is then a fresh T). Throws SaveFileError when
    // what is saved cannot be read back.
    virtual bool Load(T& data) = 0;
    virtual void Delete() = 0;
};

}  // namespace Core::Data
