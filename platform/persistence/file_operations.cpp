/*
 * Wraps POSIX file calls so that a failure becomes a FileError carrying the errno value, and
 * builds on them the atomic replacement and the setting aside of files. AtomicWriteFile and
 * KeepFileAside work through the shared instance behind FileOperations, so an implementation given
 * to SetFileOperations receives their steps, while CreatePrivateDirectories calls the system
 * directly. Error codes steer control too: ENOENT and EEXIST are expected outcomes in places.
 * PosixFileOperations maps open descriptors to paths under a mutex, only to name files in error
 * messages.
 */
#include "platform/persistence/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/core/clock.h"

namespace engine {

namespace {

// Takes the code as a parameter, so that a caller can save errno before cleanup calls overwrite
// it.
[[noreturn]] void ThrowErrno(const std::string& what, const std::filesystem::path& path, int code) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(code), code);
}

}  // namespace

// Locks m_Mutex itself, so it must not be called with that mutex held. An unknown descriptor still
// gets a printable name, such as "file descriptor 7".
std::filesystem::path PosixFileOperations::NameOf(Handle file) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Names.find(file);
    if (it != m_Names.end()) return it->second;
    return "file descriptor " + std::to_string(file);
}

IFileOperations::Handle PosixFileOperations::OpenForWrite(const std::filesystem::path& path) {
    int fd;
    do {
        // O_TRUNC empties an existing file at once, which is why AtomicWriteFile opens a temporary
        // name and not its target. A newly created file is readable by its owner only.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowErrno("cannot create", path, errno);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Names[fd] = path;
    return fd;
}

void PosixFileOperations::Write(Handle file, std::span<const std::uint8_t> bytes) {
    size_t done = 0;
    // One write may take only part of the data: if 4096 of 10000 bytes go out, the next call
    // starts at offset 4096 with 5904 left.
    while (done < bytes.size()) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write", NameOf(file), errno);
        }
        done += static_cast<size_t>(n);
    }
}

void PosixFileOperations::Flush(Handle file) {
    if (::fsync(file) != 0) ThrowErrno("cannot flush", NameOf(file), errno);
}

void PosixFileOperations::Close(Handle file) {
    // The name is copied and its entry erased before the descriptor is closed. Once closed, the
    // number can be handed to another thread's OpenForWrite, and a later erase would remove that
    // file's entry.
    const std::filesystem::path name = NameOf(file);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Names.erase(file);
    }
    // Linux releases the descriptor even when close reports an error, so it is not retried.
    if (::close(file) != 0 && errno != EINTR) ThrowErrno("cannot close", name, errno);
}

void PosixFileOperations::Rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno("cannot rename", from, errno);
}

void PosixFileOperations::RenameNoReplace(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    // The kernel checks and renames in one step, so no file created in between can be overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) ThrowErrno("cannot rename", from, errno);
    // File systems without RENAME_NOREPLACE: a hard link fails when `to` exists.
    if (::link(from.c_str(), to.c_str()) != 0) ThrowErrno("cannot rename", from, errno);
    // The link left the file with two names. If the old one cannot be removed, the new one is
    // withdrawn, so that a failure leaves the file where it was.
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());
        ThrowErrno("cannot rename", from, code);
    }
}

void PosixFileOperations::SyncDirectory(const std::filesystem::path& dir) {
    // The parent path of a bare file name is empty and stands for the current directory.
    const std::filesystem::path d = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowErrno("cannot open directory", d, errno);
    const int rc = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (rc != 0) ThrowErrno("cannot flush directory", d, code);
}

bool PosixFileOperations::Exists(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return true;
    // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there.
    // Other errors leave the question open and throw.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    ThrowErrno("cannot inspect", path, errno);
}

Bytes PosixFileOperations::ReadAll(const std::filesystem::path& path, std::size_t maxBytes) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowErrno("cannot open", path, errno);
    Bytes bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            ThrowErrno("cannot read", path, code);
        }
        if (n == 0) break;
        // The size collected never exceeds maxBytes, so the subtraction cannot wrap. With a limit
        // of 4096, a file of exactly 4096 bytes passes and one more byte gives EFBIG.
        if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) {
            ::close(fd);
            ThrowErrno("cannot read", path, EFBIG);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void PosixFileOperations::Remove(const std::filesystem::path& path) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot remove", path, errno);
}

namespace {
std::shared_ptr<IFileOperations>& OperationsSlot() {
    static std::shared_ptr<IFileOperations> ops = std::make_shared<PosixFileOperations>();
    return ops;
}
}  // namespace

IFileOperations& FileOperations() {
    return *OperationsSlot();
}

void SetFileOperations(std::shared_ptr<IFileOperations> operations) {
    // Null brings back the POSIX implementation, so the slot is never empty. The slot gives up its
    // share of the old instance, so a reference taken earlier needs another owner to stay valid.
    OperationsSlot() = operations ? std::move(operations) : std::make_shared<PosixFileOperations>();
}

void AtomicWriteFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     const std::filesystem::path& previous) {
    IFileOperations& ops = FileOperations();
    std::filesystem::path temp = target;
    // Beside the target, so that the rename stays within one directory. The data is flushed before
    // that rename, so the target name never refers to content that has not reached the disk.
    temp += ".tmp";
    bool open = false, keptPrevious = false;
    IFileOperations::Handle handle = -1;
    try {
        handle = ops.OpenForWrite(temp);
        open = true;
        ops.Write(handle, bytes);
        ops.Flush(handle);
        // Cleared before the call: if Close throws, the handler must not close a descriptor number
        // that may already be in use again.
        open = false;
        ops.Close(handle);
        if (!previous.empty()) {
            try {
                ops.Rename(target, previous);
                // From here until the next rename nothing bears the target's name, so the handler
                // must know to move the old file back.
                keptPrevious = true;
            } catch (const FileError& e) {
                // The first save has no generation to keep.
                if (e.code() != ENOENT) throw;
            }
        }
        ops.Rename(temp, target);
    } catch (...) {
        // Best effort: the target is untouched whatever happens here.
        try {
            if (open) ops.Close(handle);
        } catch (...) {
        }
        try {
            ops.Remove(temp);
        } catch (...) {
        }
        // The old content goes back in place; the generation it replaced is gone either way.
        try {
            if (keptPrevious) ops.Rename(previous, target);
        } catch (...) {
        }
        throw;
    }
    // Makes the renames durable. It stands outside the try block because the new content is
    // already in place: a failure here throws but undoes nothing.
    ops.SyncDirectory(target.parent_path());
}

void CreatePrivateDirectories(const std::filesystem::path& dir) {
    std::filesystem::path path;
    for (const auto& part : dir) {
        path /= part;
        // For "/a/b" the path grows as "/", "/a", "/a/b"; the root is never created. Directories
        // that already exist keep their mode.
        if (path == path.root_path()) continue;
        if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int code = errno;
        struct stat st;
        // A component that cannot be created but exists (a read-only parent, say) is fine.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        ThrowErrno("cannot create the directory", path, code);
    }
    // mkdir also reports EEXIST for a plain file, so only this check proves that the last
    // component is a directory.
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) ThrowErrno("cannot create the directory", dir, errno);
    if (!S_ISDIR(st.st_mode)) ThrowErrno("cannot create the directory", dir, ENOTDIR);
}

std::filesystem::path KeepFileAside(const std::filesystem::path& file, std::string_view tag) {
    IFileOperations& ops = FileOperations();
    const std::time_t now = static_cast<std::time_t>(WallClock().UtcNowSeconds());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // For "save.dat" and the tag "bad" this gives "save.dat.bad-" and the UTC time to the second;
    // a second file within that second gets "-2" added.
    const std::string base = file.filename().string() + "." + std::string(tag) + "-" + stamp;
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path aside = file;
        aside.replace_filename(n == 1 ? base : base + "-" + std::to_string(n));
        try {
            ops.RenameNoReplace(file, aside);
        } catch (const FileError& e) {
            // Only a taken name leads to another attempt; other errors, such as a missing source
            // file, go to the caller.
            if (e.code() == EEXIST) continue;
            throw;
        }
        // The move has happened; a failed directory flush only risks it on a power cut,
        // and reporting failure here would make the caller think the file still in place.
        try {
            ops.SyncDirectory(file.parent_path());
        } catch (const FileError&) {
        }
        return aside;
    }
    throw FileError("cannot keep " + file.string() + " aside: every name is taken", EEXIST);
}

}  // namespace engine
