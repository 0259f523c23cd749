#pragma once
#include <cerrno>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/file_streams.h"
#include "platform/persistence/persistence.h"
#include "progression/IDataSaver.h"
#include "progression/SaveFileError.h"

namespace Core::Data {

// No save file is anywhere near this; a larger one is refused as unreadable rather than
// read into memory.
constexpr std::size_t kMaxSaveFileBytes = 16u << 20;

// A saver that keeps its data in one file of the persistent data directory. Writes replace
// the file in one step (the file holds the old or the new content, whenever the game dies).
template <class T>
class FileSaver : public IDataSaver<T> {
public:
    explicit FileSaver(const std::string& filename) : m_Filename(GetFinalSaveFilename(filename)) {}

    void Delete() override { engine::FileOperations().Remove(m_Filename); }
    void Save(const T& data) override = 0;
    bool Load(T& data) override = 0;

    // "{0}/{1}" of the persistent data directory and the base name.
    static std::string GetFinalSaveFilename(const std::string& baseFilename) {
        return engine::PersistentDataPath().string() + "/" + baseFilename;
    }

    const std::string& filename() const { return m_Filename; }

    // Moves a file that could not be loaded aside, beside it under another name
    // (KeepFileAside), so that resetting does not destroy it: it may become readable
    // again. When it cannot be moved, this saver refuses to write over it for the rest of
    // the run. Returns whether the file was moved.
    bool KeepAside() {
        try {
            engine::KeepFileAside(m_Filename, "unreadable");
            return true;
        } catch (const engine::FileError& e) {
            if (e.code() == ENOENT) return false;
            m_KeepFileInPlace = true;
            engine::Log::Error(
                std::string("[GAME] Cannot keep the unreadable save file aside, so it will "
                            "not be replaced: ") +
                e.what());
            return false;
        }
    }

protected:
    virtual std::unique_ptr<engine::OutputStream> GetWriteStream() {
        if (m_KeepFileInPlace) {
            throw engine::FileError(
                "not replacing " + m_Filename + ": it could not be read nor kept aside", EPERM);
        }
        return std::make_unique<engine::AtomicFileOutputStream>(m_Filename);
    }
    virtual std::unique_ptr<engine::InputStream> GetReadStream() {
        return std::make_unique<engine::FileInputStream>(m_Filename, kMaxSaveFileBytes);
    }

    // Whether the file exists; a file that cannot even be looked at counts as unreadable.
    bool SaveFileExists() const {
        try {
            return engine::FileOperations().Exists(m_Filename);
        } catch (const engine::FileError& e) {
            throw SaveFileError(e.what());
        }
    }

    std::string m_Filename;

private:
    bool m_KeepFileInPlace = false;
};

}  // namespace Core::Data
