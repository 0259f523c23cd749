#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Bytes = std::vector<std::uint8_t>;

// A file operation that failed. code() is the errno value (ENOSPC, EIO, ENOENT...).
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, int code) : std::runtime_error(message), m_Code(code) {}
    int code() const { return m_Code; }

private:
    int m_Code;
};

// The few file-system steps whole-file saving is made of. Every step either completes or
// throws FileError. Tests substitute an implementation that stops after any step or
// answers with an injected error.
class IFileOperations {
public:
    using Handle = int;
    virtual ~IFileOperations() = default;

    // Creates (private to the user, 0600) or truncates the file for writing.
    virtual Handle OpenForWrite(const std::filesystem::path& path) = 0;
    virtual void Write(Handle file, std::span<const std::uint8_t> bytes) = 0;
    // Waits until the written bytes are on the disk.
    virtual void Flush(Handle file) = 0;
    virtual void Close(Handle file) = 0;
    // Replaces `to` if it exists.
    virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Fails with EEXIST instead of replacing `to`.
    virtual void RenameNoReplace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
    // Makes the directory's entries (a rename into it) durable.
    virtual void SyncDirectory(const std::filesystem::path& dir) = 0;
    virtual bool Exists(const std::filesystem::path& path) = 0;
    // Fails with EFBIG when the file holds more than maxBytes.
    virtual Bytes ReadAll(const std::filesystem::path& path, std::size_t maxBytes) = 0;
    // A missing file is not an error.
    virtual void Remove(const std::filesystem::path& path) = 0;
};

// The operations of the real file system (POSIX calls).
class PosixFileOperations : public IFileOperations {
public:
    Handle OpenForWrite(const std::filesystem::path& path) override;
    void Write(Handle file, std::span<const std::uint8_t> bytes) override;
    void Flush(Handle file) override;
    void Close(Handle file) override;
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void RenameNoReplace(const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
    void SyncDirectory(const std::filesystem::path& dir) override;
    bool Exists(const std::filesystem::path& path) override;
    Bytes ReadAll(const std::filesystem::path& path, std::size_t maxBytes) override;
    void Remove(const std::filesystem::path& path) override;

private:
    std::filesystem::path NameOf(Handle file) const;
    mutable std::mutex m_Mutex;
    std::map<Handle, std::filesystem::path> m_Names;  // for error messages
};

// The operations in use; the POSIX ones unless a test installed others (null restores them).
IFileOperations& FileOperations();
void SetFileOperations(std::shared_ptr<IFileOperations> operations);

// Replaces `target` with `bytes` so that, whenever the process dies, the file holds either
// all of its old content or all of the new: the bytes go to "<target>.tmp" beside it, are
// flushed to the disk, and the temporary file is renamed over the target; then the
// directory is flushed. On failure the temporary file is removed, the target is left as it
// was (byte for byte), and FileError is thrown. A failure of the last step (the directory
// flush) is thrown too, though the new content is then already in place.
//
// With `previous`, the file being replaced becomes `previous` (replacing an older one) just
// before the new content takes its place: a crash between the two renames leaves no target
// but a complete `previous`, which the reader then loads.
void AtomicWriteFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     const std::filesystem::path& previous = {});

// Creates the directory and any missing parents private to the user (0700); directories
// that exist are left as they are. Throws FileError naming the directory that failed.
void CreatePrivateDirectories(const std::filesystem::path& dir);

// Moves `file` aside to a new name beside it, "<name>.<tag>-<UTC date and time>" with a
// counter appended when that name is taken; it never replaces an existing file. Returns the
// new path; throws FileError when the file cannot be moved.
std::filesystem::path KeepFileAside(const std::filesystem::path& file, std::string_view tag);

}  // namespace engine
