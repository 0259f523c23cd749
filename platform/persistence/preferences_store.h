#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/function_ref.h"

namespace engine {

// Thrown when the store cannot be opened or read, or when a read-only store is written. The
// message names the database file and the reason ("the disk is full" when it is).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preferences store: ints, floats and strings by key, one table in one SQLite file.
//
// When a Set* returns with UnwrittenCount() at 0, the value is in the operating system's hands
// and survives the process being killed at any later moment. An int or a float under a key of
// at most 44 bytes goes to the write ring beside the database (write_ring.h): one store into a
// mapped page, no SQLite work and no system call on the calling thread; the background thread
// copies the ring into the database, and the next open copies what a killed process left in
// it. Reads see ring values at once. Every other write (strings, long keys, deletions, atomic
// groups) is its own committed transaction, which first takes along whatever the ring holds
// that the database does not, so no older value from the ring lands over it later. Commits do
// not wait for the disk itself (synchronous=NORMAL), nor does the ring: after a power cut or
// kernel crash the store is still consistent, but the last few writes may be missing. Waiting
// for the disk on every write would cost an fsync per value on the game thread.
//
// A write that does not reach the database (a full disk, an I/O error) never ends play: the
// value is kept in memory, where every read sees it, the failure is logged once per kind,
// and every later write first retries what is held, in one transaction. What is still held
// when the store closes is lost, and said so in the log.
//
// Moving the log into the database (checkpointing) is the slow part of SQLite's write
// path, so by default it never runs on the calling thread: automatic checkpoints are off and
// a background thread with its own connection checkpoints once the log has grown or writes
// have paused. The log is kept small (checkpointPages, journal_size_limit) so that it never
// takes much of a nearly full disk. Where threads are not available the background thread
// can be switched off; the writing thread then checkpoints once the log has grown.
// The first commit after a checkpoint has emptied the log starts the log again and waits for
// the disk to hold its new header (an fsync); the background thread makes that commit itself
// (it rewrites the database's version number as it was), so a set after a checkpoint stays a
// plain append on the calling thread.
//
// On opening, a file that is not a usable store (not a database, damaged, another program's
// database, a directory) is moved aside under a dated name, "prefs.sqlite.damaged-<UTC>",
// together with its log, a fresh store is started, and one warning says so. A stored value of
// the wrong kind or out of the kind's range reads as the caller's default, with one warning
// naming the key.
//
// The file is created private to the user (0600); SQLite gives its log the same mode.
//
// Not thread-safe: one thread (the game's) calls it.
class PreferencesStore {
public:
    enum class Kind { Int = 0, Float = 1, String = 2 };

    struct Entry {
        std::string key;
        Kind kind = Kind::Int;
        int intValue = 0;
        float floatValue = 0;
        std::string stringValue;
    };

    struct Options {
        // Checkpoint once the log holds this many pages...
        int checkpointPages = 16;
        // ...or once writes have paused for this long with anything left in the log.
        int idleCheckpointMs = 2000;
        // Wait for the disk on every commit instead (power-loss durable, slower).
        bool syncEveryWrite = false;
        // Checkpoint on a background thread; off, the writing thread checkpoints once the
        // log holds checkpointPages (for builds without threads).
        bool backgroundCheckpoints = true;
        // Opens an existing store only to read it: nothing is created, moved or written, and
        // a missing file reads as an empty store. Writes throw PreferencesError.
        bool readOnly = false;
    };

    explicit PreferencesStore(const std::filesystem::path& file);
    PreferencesStore(const std::filesystem::path& file, Options options);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Never throw for a write that fails to reach the database (see above).
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // A missing key answers the default; so does one holding another kind of value or one out
    // of the kind's range, with a warning naming the key (once per key).
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, std::string def = "") const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Runs `writes` (sets and deletions on this store) as one commit: after a kill at any
    // moment, either every one of them is in the store or none is. Reads inside see the
    // writes made so far. A call inside another joins the outer commit. When `writes`
    // throws, everything it wrote is rolled back and the exception propagates. The writes go
    // to the database together when `writes` returns; refused, they are held together (see
    // above) and still land whole or not at all.
    void WriteAtomically(FunctionRef<void()> writes);

    // Every entry, ordered by key.
    std::vector<Entry> Entries() const;

    const std::filesystem::path& file() const;

    // Called with the key after every write that reached the store (a set or a deletion;
    // DeleteAll reports an empty key). Null removes it. Tools and tests follow writes with it.
    // It is called with the store's commit still under way: it must not write to the store.
    void SetWriteObserver(std::function<void(const std::string& key)> observer);

    // Values written (or deleted) that are held in memory because the database refused them.
    std::size_t UnwrittenCount() const;
    // The file moved aside when this store was opened, empty when none was.
    const std::filesystem::path& keptAside() const;

    // Runs a checkpoint on the calling thread and waits for it (tests, shutdown, after a save
    // where the background thread is off).
    void CheckpointNow();
    // Checkpoints completed by the background thread so far.
    int64_t BackgroundCheckpoints() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
