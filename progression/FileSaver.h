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

// A saver that keeps its data in one file of the persistent data directory, and the file's
// previous generation beside it ("<file>.prev"). Writes replace the file in one step (the
// file holds the old or the new content, whenever the game dies), and the replaced file
// becomes the previous generation.
template <class T>
class FileSaver : public IDataSaver<T> {
public:
    static constexpr const char* k_PreviousSuffix = ".prev";

    explicit FileSaver(const std::string& filename)
        : m_Filename(GetFinalSaveFilename(filename)),
          m_PreviousFilename(m_Filename + k_PreviousSuffix) {}

    // Both generations: a deleted save must not come back as its previous one.
    void Delete() override {
        engine::FileOperations().Remove(m_Filename);
        engine::FileOperations().Remove(m_PreviousFilename);
    }
    void Save(const T& data) override = 0;
    bool Load(T& data) override = 0;
    // As Load, from the previous generation.
    virtual bool LoadPrevious(T& data) = 0;

    // "{0}/{1}" of the persistent data directory and the base name.
    static std::string GetFinalSaveFilename(const std::string& baseFilename) {
        return engine::PersistentDataPath().string() + "/" + baseFilename;
    }

    const std::string& filename() const { return m_Filename; }
    const std::string& previousFilename() const { return m_PreviousFilename; }

    // Moves a file that could not be loaded aside, beside it under another name
    // (KeepFileAside), so that resetting does not destroy it: it may become readable
    // again. When it cannot be moved, this saver refuses to write over it for the rest of
    // the run. Returns whether the file was moved.
    bool KeepAside() { return KeepAside(m_Filename, m_KeepFileInPlace); }
    // The same for the previous generation; when it cannot be moved, later saves keep no
    // generation rather than replace it.
    bool KeepPreviousAside() { return KeepAside(m_PreviousFilename, m_KeepPreviousInPlace); }

protected:
    virtual std::unique_ptr<engine::OutputStream> GetWriteStream() {
        if (m_KeepFileInPlace) {
            throw engine::FileError(
                "not replacing " + m_Filename + ": it could not be read nor kept aside", EPERM);
        }
        return std::make_unique<engine::AtomicFileOutputStream>(
            m_Filename, m_KeepPreviousInPlace ? std::string() : m_PreviousFilename);
    }
    virtual std::unique_ptr<engine::InputStream> GetReadStream(const std::string& path) {
        return std::make_unique<engine::FileInputStream>(path, kMaxSaveFileBytes);
    }

    // Whether the file exists; a file that cannot even be looked at counts as unreadable.
    static bool SaveFileExists(const std::string& path) {
        try {
            return engine::FileOperations().Exists(path);
        } catch (const engine::FileError& e) {
            throw SaveFileError(e.what());
        }
    }

    std::string m_Filename;
    std::string m_PreviousFilename;

private:
    static bool KeepAside(const std::string& path, bool& keepInPlace) {
        try {
            engine::KeepFileAside(path, "unreadable");
            return true;
        } catch (const engine::FileError& e) {
            if (e.code() == ENOENT) return false;
            keepInPlace = true;
            engine::Log::Error(
                std::string("[GAME] Cannot keep the unreadable save file aside, so it will "
                            "not be replaced: ") +
                e.what());
            return false;
        }
    }

    bool m_KeepFileInPlace = false;
    bool m_KeepPreviousInPlace = false;
};

}  // namespace Core::Data
