#include "platform/persistence/preferences_store.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace engine {

namespace {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql, const std::filesystem::path& file) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_Stmt, nullptr) !=
            SQLITE_OK) {
            throw PreferencesError("preferences store " + file.string() + ": " +
                                   sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(m_Stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(Statement&& other) noexcept {
        std::swap(m_Stmt, other.m_Stmt);
        return *this;
    }
    sqlite3_stmt* get() const { return m_Stmt; }

private:
    sqlite3_stmt* m_Stmt = nullptr;
};

// Clears bindings and resets the statement however the caller leaves the scope, so
// that no statement keeps a read transaction open between calls.
class Use {
public:
    explicit Use(const Statement& s) : m_Stmt(s.get()) {}
    ~Use() {
        sqlite3_reset(m_Stmt);
        sqlite3_clear_bindings(m_Stmt);
    }
    sqlite3_stmt* operator*() const { return m_Stmt; }

private:
    sqlite3_stmt* m_Stmt;
};

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sqlite3* OpenConnection(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw PreferencesError("cannot open preferences store " + file.string() + ": " + reason);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

}  // namespace

struct PreferencesStore::Impl {
    std::filesystem::path file;
    Options options;
    sqlite3* db = nullptr;
    Statement set, get, has, del, delAll, list;

    // Background checkpointing.
    sqlite3* checkpointDb = nullptr;
    std::thread checkpointThread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool requested = false;
    int atomicDepth = 0;  // inside WriteAtomically
    std::atomic<int> walPages{0};
    std::atomic<int64_t> lastWriteMs{0};
    std::atomic<int64_t> checkpoints{0};

    std::function<void(const std::string&)> observer;
    void Wrote(const std::string& key) const {
        if (observer) observer(key);
    }

    [[noreturn]] void Fail(const char* what) const {
        throw PreferencesError(std::string("preferences store ") + file.string() + ": " + what +
                               ": " + sqlite3_errmsg(db));
    }

    void Exec(sqlite3* conn, const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(conn, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string reason = err ? err : sqlite3_errmsg(conn);
            sqlite3_free(err);
            throw PreferencesError("preferences store " + file.string() + ": " + reason);
        }
    }

    // Runs on the game thread after every commit: only notes the log size and, when it
    // has grown enough, wakes the checkpoint thread.
    static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        impl->walPages.store(pages, std::memory_order_relaxed);
        impl->lastWriteMs.store(SteadyMs(), std::memory_order_relaxed);
        if (pages >= impl->options.checkpointPages) {
            {
                std::lock_guard<std::mutex> lock(impl->mutex);
                if (impl->requested) return SQLITE_OK;
                impl->requested = true;
            }
            impl->wake.notify_one();
        }
        return SQLITE_OK;
    }

    // A failed checkpoint loses nothing: the log still holds every commit, and the next
    // attempt or the next open replays it.
    static bool Checkpoint(sqlite3* conn) {
        // PASSIVE never takes the writer's lock, so the game thread is not held up.
        int logPages = 0, done = 0;
        return sqlite3_wal_checkpoint_v2(conn, "main", SQLITE_CHECKPOINT_PASSIVE, &logPages,
                                         &done) == SQLITE_OK;
    }

    void CheckpointLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            const bool woken =
                wake.wait_for(lock, std::chrono::milliseconds(options.idleCheckpointMs),
                              [this] { return stop || requested; });
            if (stop) break;
            if (!woken) {
                const bool idle = SteadyMs() - lastWriteMs.load(std::memory_order_relaxed) >=
                                  options.idleCheckpointMs;
                if (!idle || walPages.load(std::memory_order_relaxed) == 0) continue;
                walPages.store(0, std::memory_order_relaxed);
            }
            requested = false;
            lock.unlock();
            if (Checkpoint(checkpointDb)) checkpoints.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
        }
    }

    void Close() {
        if (checkpointThread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            wake.notify_one();
            checkpointThread.join();
        }
        sqlite3_close(checkpointDb);
        checkpointDb = nullptr;
        set = Statement();
        get = Statement();
        has = Statement();
        del = Statement();
        delAll = Statement();
        list = Statement();
        // The last connection to close checkpoints the log into the database file.
        sqlite3_close(db);
        db = nullptr;
    }
};

PreferencesStore::PreferencesStore(const std::filesystem::path& file)
    : PreferencesStore(file, Options{}) {}

PreferencesStore::PreferencesStore(const std::filesystem::path& file, Options options)
    : m_Impl(std::make_unique<Impl>()) {
    Impl& s = *m_Impl;
    s.file = file;
    s.options = options;
    try {
        s.db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_busy_timeout(s.db, 5000);
        s.Exec(s.db, "PRAGMA journal_mode=WAL");
        s.Exec(s.db,
               options.syncEveryWrite ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        s.Exec(s.db, "PRAGMA wal_autocheckpoint=0");
        s.Exec(s.db,
               "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
               "kind INTEGER NOT NULL, value) WITHOUT ROWID");
        s.set = Statement(s.db,
                          "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                          "value = excluded.value",
                          file);
        s.get = Statement(s.db, "SELECT kind, value FROM prefs WHERE key = ?1", file);
        s.has = Statement(s.db, "SELECT 1 FROM prefs WHERE key = ?1", file);
        s.del = Statement(s.db, "DELETE FROM prefs WHERE key = ?1", file);
        s.delAll = Statement(s.db, "DELETE FROM prefs", file);
        s.list = Statement(s.db, "SELECT key, kind, value FROM prefs ORDER BY key", file);

        s.checkpointDb = OpenConnection(file, SQLITE_OPEN_READWRITE);
        s.Exec(s.checkpointDb, "PRAGMA synchronous=NORMAL");
        s.Exec(s.checkpointDb, "PRAGMA wal_autocheckpoint=0");
        // Replaces SQLite's own auto-checkpoint hook; set after the pragma, which would
        // otherwise install it again.
        sqlite3_wal_hook(s.db, &Impl::OnWalCommit, &s);
        s.checkpointThread = std::thread([&s] { s.CheckpointLoop(); });
    } catch (...) {
        s.Close();
        throw;
    }
}

PreferencesStore::~PreferencesStore() {
    m_Impl->Close();
}

const std::filesystem::path& PreferencesStore::file() const {
    return m_Impl->file;
}

namespace {

void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

void PreferencesStore::SetInt(const std::string& key, int value) {
    Use q(m_Impl->set);
    BindKey(*q, key);
    sqlite3_bind_int(*q, 2, static_cast<int>(Kind::Int));
    sqlite3_bind_int(*q, 3, value);
    if (sqlite3_step(*q) != SQLITE_DONE) m_Impl->Fail("cannot write an int");
    m_Impl->Wrote(key);
}

void PreferencesStore::SetFloat(const std::string& key, float value) {
    Use q(m_Impl->set);
    BindKey(*q, key);
    sqlite3_bind_int(*q, 2, static_cast<int>(Kind::Float));
    // SQLite stores NaN as NULL; GetFloat reads NULL of a float key back as NaN.
    sqlite3_bind_double(*q, 3, static_cast<double>(value));
    if (sqlite3_step(*q) != SQLITE_DONE) m_Impl->Fail("cannot write a float");
    m_Impl->Wrote(key);
}

void PreferencesStore::SetString(const std::string& key, const std::string& value) {
    Use q(m_Impl->set);
    BindKey(*q, key);
    sqlite3_bind_int(*q, 2, static_cast<int>(Kind::String));
    sqlite3_bind_text(*q, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (sqlite3_step(*q) != SQLITE_DONE) m_Impl->Fail("cannot write a string");
    m_Impl->Wrote(key);
}

namespace {

// Reads the row's value when it is of the wanted kind; false otherwise (absent, another
// kind, or a stored value the kind cannot hold).
// The kind is in column `col`, the value in the next one.
bool ReadInt(sqlite3_stmt* stmt, int col, int& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(PreferencesStore::Kind::Int))
        return false;
    if (sqlite3_column_type(stmt, col + 1) != SQLITE_INTEGER) return false;
    const sqlite3_int64 v = sqlite3_column_int64(stmt, col + 1);
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadFloat(sqlite3_stmt* stmt, int col, float& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(PreferencesStore::Kind::Float))
        return false;
    switch (sqlite3_column_type(stmt, col + 1)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER:
            out = static_cast<float>(sqlite3_column_double(stmt, col + 1));
            return true;
        case SQLITE_NULL:
            out = std::numeric_limits<float>::quiet_NaN();
            return true;
        default:
            return false;
    }
}

bool ReadString(sqlite3_stmt* stmt, int col, std::string& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(PreferencesStore::Kind::String))
        return false;
    if (sqlite3_column_type(stmt, col + 1) != SQLITE_TEXT) return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col + 1));
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col + 1)));
    return true;
}

}  // namespace

int PreferencesStore::GetInt(const std::string& key, int def) const {
    Use q(m_Impl->get);
    BindKey(*q, key);
    const int rc = sqlite3_step(*q);
    if (rc == SQLITE_ROW) {
        int v = 0;
        return ReadInt(*q, 0, v) ? v : def;
    }
    if (rc != SQLITE_DONE) m_Impl->Fail("cannot read");
    return def;
}

float PreferencesStore::GetFloat(const std::string& key, float def) const {
    Use q(m_Impl->get);
    BindKey(*q, key);
    const int rc = sqlite3_step(*q);
    if (rc == SQLITE_ROW) {
        float v = 0;
        return ReadFloat(*q, 0, v) ? v : def;
    }
    if (rc != SQLITE_DONE) m_Impl->Fail("cannot read");
    return def;
}

std::string PreferencesStore::GetString(const std::string& key, std::string def) const {
    Use q(m_Impl->get);
    BindKey(*q, key);
    const int rc = sqlite3_step(*q);
    if (rc == SQLITE_ROW) {
        std::string v;
        return ReadString(*q, 0, v) ? v : def;
    }
    if (rc != SQLITE_DONE) m_Impl->Fail("cannot read");
    return def;
}

bool PreferencesStore::HasKey(const std::string& key) const {
    Use q(m_Impl->has);
    BindKey(*q, key);
    const int rc = sqlite3_step(*q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_Impl->Fail("cannot read");
    return rc == SQLITE_ROW;
}

void PreferencesStore::DeleteKey(const std::string& key) {
    Use q(m_Impl->del);
    BindKey(*q, key);
    if (sqlite3_step(*q) != SQLITE_DONE) m_Impl->Fail("cannot delete a key");
    m_Impl->Wrote(key);
}

void PreferencesStore::DeleteAll() {
    Use q(m_Impl->delAll);
    if (sqlite3_step(*q) != SQLITE_DONE) m_Impl->Fail("cannot delete all keys");
    m_Impl->Wrote(std::string());
}

std::vector<PreferencesStore::Entry> PreferencesStore::Entries() const {
    Use q(m_Impl->list);
    std::vector<Entry> entries;
    int rc;
    while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
        Entry e;
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(*q, 0));
        e.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(*q, 0)));
        bool ok = false;
        switch (sqlite3_column_int(*q, 1)) {
            case static_cast<int>(Kind::Int):
                e.kind = Kind::Int;
                ok = ReadInt(*q, 1, e.intValue);
                break;
            case static_cast<int>(Kind::Float):
                e.kind = Kind::Float;
                ok = ReadFloat(*q, 1, e.floatValue);
                break;
            case static_cast<int>(Kind::String):
                e.kind = Kind::String;
                ok = ReadString(*q, 1, e.stringValue);
                break;
            default:
                break;
        }
        if (ok) entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) m_Impl->Fail("cannot list");
    return entries;
}

void PreferencesStore::WriteAtomically(const std::function<void()>& writes) {
    Impl& s = *m_Impl;
    if (s.atomicDepth > 0) {
        writes();
        return;
    }
    if (sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        s.Fail("cannot begin a commit");
    s.atomicDepth = 1;
    try {
        writes();
    } catch (...) {
        s.atomicDepth = 0;
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    s.atomicDepth = 0;
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        s.Fail("cannot commit");
    }
}

void PreferencesStore::SetWriteObserver(std::function<void(const std::string& key)> observer) {
    m_Impl->observer = std::move(observer);
}

void PreferencesStore::CheckpointNow() {
    Impl::Checkpoint(m_Impl->db);
}

int64_t PreferencesStore::BackgroundCheckpoints() const {
    return m_Impl->checkpoints.load(std::memory_order_relaxed);
}

}  // namespace engine
