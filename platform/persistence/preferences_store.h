#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Thrown when the store cannot be opened or a write does not reach the database. The
// message names the database file and SQLite's reason.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preferences store: ints, floats and strings by key, one table in one SQLite file.
//
// Every Set* is its own committed transaction: when it returns, the value is in the
// write-ahead log in the operating system's hands and survives the process being killed at
// any later moment. Commits do not wait for the disk itself (synchronous=NORMAL): after a
// power cut or kernel crash the store is still consistent, but the last few writes may be
// missing. Waiting for the disk on every write would cost an fsync per value on the game
// thread.
//
// Moving the log into the database (checkpointing) is the slow part of SQLite's write
// path, so it never runs on the calling thread: automatic checkpoints are off and a
// background thread with its own connection checkpoints once the log has grown or writes
// have paused.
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
        int checkpointPages = 1000;
        // ...or once writes have paused for this long with anything left in the log.
        int idleCheckpointMs = 2000;
        // Wait for the disk on every commit instead (power-loss durable, slower).
        bool syncEveryWrite = false;
    };

    explicit PreferencesStore(const std::filesystem::path& file);
    PreferencesStore(const std::filesystem::path& file, Options options);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // A missing key, or one holding another kind of value, answers the default.
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, std::string def = "") const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Runs `writes` (sets and deletions on this store) as one commit: after a kill at any
    // moment, either every one of them is in the store or none is. Reads inside see the
    // writes made so far. A call inside another joins the outer commit. When `writes`
    // throws, everything it wrote is rolled back and the exception propagates.
    void WriteAtomically(const std::function<void()>& writes);

    // Every entry, ordered by key.
    std::vector<Entry> Entries() const;

    const std::filesystem::path& file() const;

    // Called with the key after every write that reached the store (a set or a deletion;
    // DeleteAll reports an empty key). Null removes it. Tools and tests follow writes with it.
    void SetWriteObserver(std::function<void(const std::string& key)> observer);

    // Runs a checkpoint on the calling thread and waits for it (tests and shutdown).
    void CheckpointNow();
    // Checkpoints completed by the background thread so far.
    int64_t BackgroundCheckpoints() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
