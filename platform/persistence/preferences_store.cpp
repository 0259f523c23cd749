#include "platform/persistence/preferences_store.h"
#include "platform/persistence/sqlite_memory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/frame_probe.h"
#include "platform/core/log.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/write_ring.h"

namespace engine {

namespace {

// The log is cut back to this after a checkpoint has emptied it, so that a log that once
// grew (checkpoints held up) does not keep its size on a nearly full disk.
constexpr int kJournalSizeLimitBytes = 128 * 1024;

// The log's size, in multiples of checkpointPages, at which the writing thread checkpoints
// itself because the background thread has not caught up.
constexpr int kWriterCheckpointFactor = 4;

// A failure while opening the store; `damaged` when the file itself is unusable (as opposed
// to the disk, the permissions or the directory).
class OpenError : public PreferencesError {
public:
    OpenError(const std::string& message, std::string reason, bool damaged)
        : PreferencesError(message), reason(std::move(reason)), damaged(damaged) {}
    std::string reason;
    bool damaged;
};

constexpr const char* kSetSql =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
// The write ring's values up to this number are in the database (see write_ring.h).
constexpr const char* kMarkSql = "UPDATE write_ring SET copied = ?1 WHERE id = 0";

std::filesystem::path RingFile(const std::filesystem::path& file) {
    std::filesystem::path p = file;
    p += "-ring";
    return p;
}

// The number the database's copy of the write ring has reached; 0 when it has none.
uint64_t CopiedNumber(sqlite3* db) {
    sqlite3_stmt* read = nullptr;
    uint64_t copied = 0;
    if (sqlite3_prepare_v2(db, "SELECT copied FROM write_ring WHERE id = 0", -1, &read,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        copied = static_cast<uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(read, 0)));
    sqlite3_finalize(read);
    return copied;
}

bool DiskFull(int rc, int systemErrno) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL) return true;
    return (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) &&
           (systemErrno == ENOSPC || systemErrno == EDQUOT);
}

// Why a step failed, in words. A full disk is said as such, whatever code SQLite chose for
// it (creating the log's index on a full disk is a "disk I/O error" to SQLite).
std::string Reason(sqlite3* db, int rc) {
    if (DiskFull(rc, db ? sqlite3_system_errno(db) : 0)) return "the disk is full";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

bool Damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql, const std::filesystem::path& file) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_Stmt, nullptr);
        if (rc != SQLITE_OK) {
            // The statements only fail to prepare on a database that is not ours (no such
            // table or column) or is damaged.
            const std::string reason = Reason(db, rc);
            const bool foreign = (rc & 0xff) == SQLITE_ERROR;
            throw OpenError("cannot open preferences store " + file.string() + ": " + reason,
                            foreign ? "not a preferences store: " + reason : reason,
                            foreign || Damage(rc));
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

[[noreturn]] void ThrowOpen(const std::filesystem::path& file, sqlite3* db, int rc) {
    const std::string reason = Reason(db, rc);
    throw OpenError("cannot open preferences store " + file.string() + ": " + reason, reason,
                    Damage(rc));
}

sqlite3* OpenConnection(const std::filesystem::path& file, int flags) {
    InstallSqliteMemory();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = Reason(db, rc);
        sqlite3_close(db);
        throw OpenError("cannot open preferences store " + file.string() + ": " + reason, reason,
                        Damage(rc));
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

void Exec(sqlite3* conn, const char* sql, const std::filesystem::path& file) {
    const int rc = sqlite3_exec(conn, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowOpen(file, conn, rc);
}

// SQLite creates its files 0644 and gives the log and its index the database's mode, so the
// database is created here first, empty (which SQLite reads as an empty database), 0600.
void CreatePrivateFile(const std::filesystem::path& file) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EEXIST) return;
    const int code = errno;
    const std::string reason =
        code == ENOSPC || code == EDQUOT ? "the disk is full" : std::strerror(code);
    throw OpenError("cannot create preferences store " + file.string() + ": " + reason, reason,
                    false);
}

// Whether something other than a regular file (a directory, say) stands at the path.
bool SomethingElseAt(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

bool AnythingAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

using Kind = PreferencesStore::Kind;
using Entry = PreferencesStore::Entry;

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Int:
            return "an int";
        case Kind::Float:
            return "a float";
        case Kind::String:
            return "a string";
    }
    return "a value";
}

// A value not in the database yet (refused by it, or inside an unfinished atomic group).
// `erased` is a deletion.
struct Held {
    bool erased = false;
    // Taken from the write ring: its observers heard of it when it was set.
    bool reported = false;
    Entry entry;
};

// Values by key in the order first written, so that they are written, and observers hear of
// them, in the order the game wrote them. A key keeps its slot (and its strings' room) after
// it is written or dropped: the timers' periodic saves hold and write the same few keys again
// and again inside a battle, and must not allocate each time. Slots live in a deque, so a key
// handed out stays put while more are added.
class HeldValues {
public:
    using Item = std::pair<std::string, Held>;

    class Iterator {
    public:
        Iterator(const std::deque<Item>* slots, std::vector<std::size_t>::const_iterator at)
            : m_Slots(slots), m_At(at) {}
        const Item& operator*() const { return (*m_Slots)[*m_At]; }
        const Item* operator->() const { return &(*m_Slots)[*m_At]; }
        Iterator& operator++() {
            ++m_At;
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_At == o.m_At; }

    private:
        const std::deque<Item>* m_Slots;
        std::vector<std::size_t>::const_iterator m_At;
    };

    // The key's slot, held from now on; what it held before is to be overwritten.
    Held& Slot(const std::string& key) {
        std::size_t i;
        if (const auto it = m_Index.find(key); it != m_Index.end()) {
            i = it->second;
        } else {
            i = m_Slots.size();
            m_Slots.emplace_back(key, Held{});
            m_Stamps.push_back(0);
            m_Index.emplace(key, i);
        }
        if (m_Stamps[i] != m_Generation) {
            m_Stamps[i] = m_Generation;
            m_Order.push_back(i);
        }
        return m_Slots[i].second;
    }
    // Copied, not moved, so that the slot's strings keep their room.
    void Put(const std::string& key, const Held& value) { Slot(key) = value; }
    const Held* Find(const std::string& key) const {
        if (m_Order.empty()) return nullptr;
        const auto it = m_Index.find(key);
        if (it == m_Index.end() || m_Stamps[it->second] != m_Generation) return nullptr;
        return &m_Slots[it->second].second;
    }
    bool empty() const { return m_Order.empty(); }
    std::size_t size() const { return m_Order.size(); }
    void clear() {
        if (m_Order.empty()) return;
        m_Order.clear();
        ++m_Generation;
    }
    // Keys without end (a tower's record is named by its id) pass through here only while the
    // database refuses writes; past a few hundred, the room goes back to the heap. Only when
    // nothing is held and no key handed out is still in use.
    void Trim() {
        if (!m_Order.empty() || m_Slots.size() <= kKeptSlots) return;
        m_Slots.clear();
        m_Stamps.clear();
        m_Index.clear();
    }
    Iterator begin() const { return {&m_Slots, m_Order.begin()}; }
    Iterator end() const { return {&m_Slots, m_Order.end()}; }

private:
    static constexpr std::size_t kKeptSlots = 256;
    std::deque<Item> m_Slots;
    std::vector<uint64_t> m_Stamps;  // a slot is held while its stamp is the generation
    std::vector<std::size_t> m_Order;
    std::unordered_map<std::string, std::size_t> m_Index;
    uint64_t m_Generation = 1;
};

// Reads the row's value when it is of the wanted kind; false otherwise (another kind, or a
// stored value the kind cannot hold). The kind is in column `col`, the value in the next one.
bool ReadInt(sqlite3_stmt* stmt, int col, int& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(Kind::Int)) return false;
    if (sqlite3_column_type(stmt, col + 1) != SQLITE_INTEGER) return false;
    const sqlite3_int64 v = sqlite3_column_int64(stmt, col + 1);
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadFloat(sqlite3_stmt* stmt, int col, float& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(Kind::Float)) return false;
    switch (sqlite3_column_type(stmt, col + 1)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER: {
            const double v = sqlite3_column_double(stmt, col + 1);
            // Infinities are stored as such; a finite value beyond a float is not one.
            if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
            out = static_cast<float>(v);
            return true;
        }
        case SQLITE_NULL:
            out = std::numeric_limits<float>::quiet_NaN();
            return true;
        default:
            return false;
    }
}

bool ReadString(sqlite3_stmt* stmt, int col, std::string& out) {
    if (sqlite3_column_int(stmt, col) != static_cast<int>(Kind::String)) return false;
    if (sqlite3_column_type(stmt, col + 1) != SQLITE_TEXT) return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col + 1));
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col + 1)));
    return true;
}

// The value of the wanted kind from a held entry; false when it holds another kind.
bool FromEntry(const Entry& e, int& out) {
    if (e.kind != Kind::Int) return false;
    out = e.intValue;
    return true;
}
bool FromEntry(const Entry& e, float& out) {
    if (e.kind != Kind::Float) return false;
    out = e.floatValue;
    return true;
}
bool FromEntry(const Entry& e, std::string& out) {
    if (e.kind != Kind::String) return false;
    out = e.stringValue;
    return true;
}

}  // namespace

struct PreferencesStore::Impl {
    std::filesystem::path file;
    std::filesystem::path keptAside;
    Options options;
    sqlite3* db = nullptr;  // null: a read-only store whose file does not exist
    Statement set, get, has, del, delAll, list;

    // Writes the database refused. `cleared`: a DeleteAll is held, so nothing in the
    // database counts, only what `held` says.
    HeldValues held;
    bool cleared = false;
    bool refusing = false;  // the last attempt to write failed
    // The writes of an unfinished WriteAtomically; they go to the database together at its
    // end, with anything held.
    HeldValues group;
    bool groupCleared = false;
    std::vector<const std::string*> wroteKeys;  // WriteHeld's, kept for its room
    int atomicDepth = 0;
    std::set<int> loggedFailures;  // extended result codes already logged
    bool loggedRecovery = false;
    std::set<std::string> warnedKeys;

    // Background checkpointing.
    sqlite3* checkpointDb = nullptr;
    std::thread checkpointThread;
    std::mutex mutex;
    std::mutex checkpointing;  // held for each checkpoint of either thread
    std::condition_variable wake;
    bool stop = false;
    bool requested = false;
    std::atomic<int> walPages{0};
    std::atomic<int64_t> lastWriteMs{0};
    std::atomic<int64_t> checkpoints{0};

    // The write ring (write_ring.h). Numbers are handed out on the game thread, the one after
    // ringWritten, the last one in the ring; ringCopied is the last one in the database. A
    // copy into the database, on either thread, holds ringCopying for its whole transaction.
    WriteRing ring;
    bool ringWrites = false;  // sets of ints and floats go to the ring
    bool ringFailureLogged = false;
    std::atomic<uint64_t> ringWritten{0}, ringCopied{0};
    std::mutex ringCopying;
    bool ringRequested = false;  // under `mutex`: values wait to be copied
    Statement ringMark;          // the game connection's: the number copied up to
    Statement copySet, copyMark;  // the background connection's
    WriteRing::Value copyValue, drainValue;
    // The latest value of every key set through the ring, for reads; `live` until a copy on
    // the game thread has put them all in the database (the entries stay, so a key set again
    // costs no allocation).
    struct Pending {
        Kind kind = Kind::Int;
        int intValue = 0;
        float floatValue = 0;
        bool live = false;
    };
    std::unordered_map<std::string, Pending> pending;
    bool anyPending = false;

    std::function<void(const std::string&)> observer;
    void Wrote(const std::string& key) const {
        if (observer) observer(key);
    }

    [[noreturn]] void Fail(const char* what) const {
        throw PreferencesError(std::string("preferences store ") + file.string() + ": " + what +
                               ": " + Reason(db, sqlite3_extended_errcode(db)));
    }

    void RequireWritable() const {
        if (options.readOnly)
            throw PreferencesError("preferences store " + file.string() + " is open read-only");
    }

    bool Backlog() const { return cleared || !held.empty(); }

    // ---- opening ----

    void OpenReadWrite() {
        if (SomethingElseAt(file)) {
            throw OpenError("cannot open preferences store " + file.string() + ": not a file",
                            "not a file", true);
        }
        CreatePrivateFile(file);
        db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Closing the last connection folds the log into the database; a damaged store must
        // not be written that way before it is moved aside, so that waits for a good open.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 5000);
        // Checked before anything is written, so that a file moved aside is as it was found.
        CheckIntegrity();
        CheckSchema();
        // A store without tables holds nothing to lose. SQLite would make one durable step
        // by step (a rollback journal to switch it to the log, then the log: eight disk
        // syncs, most of a first start); it is made without syncs and flushed once instead.
        // Should the power fail before the flush, the next start finds an empty or damaged
        // store, and an empty one is what was there.
        const bool fresh = EmptyDatabase();
        if (fresh) Exec(db, "PRAGMA synchronous=OFF", file);
        Exec(db, "PRAGMA journal_mode=WAL", file);
        Exec(db, "PRAGMA wal_autocheckpoint=0", file);
        const std::string limit =
            "PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimitBytes);
        Exec(db, limit.c_str(), file);
        Exec(db,
             "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
             "kind INTEGER NOT NULL, value) WITHOUT ROWID",
             file);
        if (fresh) FlushNewStore();
        Exec(db, options.syncEveryWrite ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
             file);
        PrepareReads();
        set = Statement(db, kSetSql, file);
        del = Statement(db, "DELETE FROM prefs WHERE key = ?1", file);
        delAll = Statement(db, "DELETE FROM prefs", file);
        Exec(db,
             "CREATE TABLE IF NOT EXISTS write_ring(id INTEGER PRIMARY KEY CHECK (id = 0), "
             "copied INTEGER NOT NULL)",
             file);
        Exec(db, "INSERT OR IGNORE INTO write_ring(id, copied) VALUES(0, 0)", file);
        ringMark = Statement(db, kMarkSql, file);
        copyValue.key.reserve(WriteRing::kKeyMax);
        drainValue.key.reserve(WriteRing::kKeyMax);
        OpenRing();

        if (options.backgroundCheckpoints) {
            checkpointDb = OpenConnection(file, SQLITE_OPEN_READWRITE);
            Exec(checkpointDb, "PRAGMA synchronous=NORMAL", file);
            Exec(checkpointDb, "PRAGMA wal_autocheckpoint=0", file);
            Exec(checkpointDb, limit.c_str(), file);
            copySet = Statement(checkpointDb, kSetSql, file);
            copyMark = Statement(checkpointDb, kMarkSql, file);
            // The copies of the ring grow the log too.
            sqlite3_wal_hook(checkpointDb, &Impl::OnBackgroundWalCommit, this);
        }
        // Waiting for the disk on every write, or with no thread to copy the ring, every set
        // goes to the database itself.
        ringWrites = ring.open() && options.backgroundCheckpoints && !options.syncEveryWrite;
        // Replaces SQLite's own auto-checkpoint hook; set after the pragma, which would
        // otherwise install it again.
        sqlite3_wal_hook(db, &Impl::OnWalCommit, this);
        if (options.backgroundCheckpoints)
            checkpointThread = std::thread([this] { CheckpointLoop(); });
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }

    // The new store's file and its name in the directory, on the disk. The log's first sync
    // (its first commit under FULL, or the checkpoint) flushes the log's own name, as SQLite
    // does for every new log file.
    void FlushNewStore() {
        int fd;
        do {
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        int code = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        if (code == 0) {
            try {
                PosixFileOperations().SyncDirectory(file.parent_path());
            } catch (const FileError& e) {
                code = e.code();
            }
        }
        if (code != 0) {
            const std::string reason = std::strerror(code);
            throw OpenError("cannot create preferences store " + file.string() + ": " + reason,
                            reason, false);
        }
    }

    // A truncated file opens and answers until a read reaches a missing page; the check
    // finds that at once. The store is a few pages, so it costs little.
    void CheckIntegrity() {
        sqlite3_stmt* check = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        std::string verdict;
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            verdict = text ? text : "";
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_ROW) ThrowOpen(file, db, rc);
        if (verdict != "ok") {
            // The first problem is enough to say why; SQLite lists them over many lines.
            verdict = verdict.substr(0, std::min(verdict.find('\n'), std::size_t{120}));
            throw OpenError("cannot open preferences store " + file.string() + ": " + verdict,
                            "fails its integrity check: " + verdict, true);
        }
    }

    // A database with tables but no prefs table of ours belongs to something else.
    void CheckSchema() {
        if (EmptyDatabase()) return;
        sqlite3_stmt* probe = nullptr;
        const int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs LIMIT 0", -1,
                                          &probe, nullptr);
        const std::string reason = Reason(db, rc);
        sqlite3_finalize(probe);
        if (rc == SQLITE_OK) return;
        if ((rc & 0xff) == SQLITE_ERROR) {
            throw OpenError("cannot open preferences store " + file.string() + ": " + reason,
                            "not a preferences store: " + reason, true);
        }
        ThrowOpen(file, db, rc);
    }

    void PrepareReads() {
        get = Statement(db, "SELECT kind, value FROM prefs WHERE key = ?1", file);
        has = Statement(db, "SELECT 1 FROM prefs WHERE key = ?1", file);
        list = Statement(db, "SELECT key, kind, value FROM prefs ORDER BY key", file);
    }

    void OpenReadOnly() {
        if (!AnythingAt(file)) return;
        db = OpenConnection(file, SQLITE_OPEN_READONLY);
        try {
            PrepareReads();
        } catch (const OpenError&) {
            // An empty file (created, then the process died before the table was) is an
            // empty store.
            if (!EmptyDatabase()) throw;
            Close();
            return;
        }
        OpenRingReadOnly();
    }

    bool EmptyDatabase() {
        sqlite3_stmt* count = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(count);
        const bool empty = rc == SQLITE_ROW && sqlite3_column_int(count, 0) == 0;
        sqlite3_finalize(count);
        if (rc != SQLITE_ROW) ThrowOpen(file, db, rc);
        return empty;
    }

    // Moves the damaged store aside with its log, log first: a fresh database must never
    // meet an old log, which SQLite would replay into it.
    void KeepDamagedAside(const std::string& reason) {
        try {
            for (const char* suffix : {"-wal", "-shm", "-ring"}) {
                const std::filesystem::path part = WithSuffix(file, suffix);
                if (AnythingAt(part)) KeepFileAside(part, "damaged");
            }
            keptAside = KeepFileAside(file, "damaged");
        } catch (const FileError& e) {
            throw PreferencesError("preferences store " + file.string() + " is damaged (" + reason +
                                   ") and cannot be moved aside: " + e.what());
        }
        Log::Warning("[PREFS] The preferences store " + file.string() + " was damaged (" + reason +
                     "); kept it as " + keptAside.filename().string() + " and started a fresh one");
    }

    // ---- writing ----

    int Step(const std::string& key, const Held& value) {
        if (value.erased) {
            Use q(del);
            BindKey(*q, key);
            return sqlite3_step(*q);
        }
        const Entry& e = value.entry;
        return StepValue(key, e.kind, e.intValue, e.floatValue, &e.stringValue);
    }

    // A set as it stands, straight from the caller's value: nothing is copied unless the
    // database refuses it and it has to be held.
    int StepValue(const std::string& key, Kind kind, int i, float f, const std::string* text) {
        return StepSet(set, key, kind, i, f, text);
    }
    static int StepSet(const Statement& statement, const std::string& key, Kind kind, int i,
                       float f, const std::string* text) {
        Use q(statement);
        BindKey(*q, key);
        sqlite3_bind_int(*q, 2, static_cast<int>(kind));
        switch (kind) {
            case Kind::Int:
                sqlite3_bind_int(*q, 3, i);
                break;
            case Kind::Float:
                // SQLite stores NaN as NULL; GetFloat reads NULL of a float key back as NaN.
                sqlite3_bind_double(*q, 3, static_cast<double>(f));
                break;
            case Kind::String:
                sqlite3_bind_text(*q, 3, text->data(), static_cast<int>(text->size()),
                                  SQLITE_STATIC);
                break;
        }
        return sqlite3_step(*q);
    }

    // Write() with the value still the caller's: the common case (no atomic group open,
    // nothing held) steps straight from it; every other case goes through Write().
    void WriteValue(const std::string& key, Kind kind, int i, float f, const std::string* text) {
        RequireWritable();
        if (ringWrites && kind != Kind::String && atomicDepth == 0 && !Backlog() &&
            PutRing(key, kind, i, f)) {
            Wrote(key);
            return;
        }
        std::unique_lock<std::mutex> copying = LockRing();
        // A string after ints and floats (say, a mark written in a battle after its kills):
        // the ring's latest values and this one go in one commit.
        if (atomicDepth == 0 && !Backlog() && RingBehind() &&
            WriteWithRing(key, kind, i, f, text)) {
            Wrote(key);
            return;
        }
        DrainRingLocked();
        int rc = SQLITE_OK;
        if (atomicDepth == 0 && !Backlog()) {
            rc = StepValue(key, kind, i, f, text);
            if (rc == SQLITE_DONE) {
                Wrote(key);
                return;
            }
        }
        // Written into the slot in place, so that a key held before costs no allocation.
        const bool grouped = rc == SQLITE_OK && atomicDepth > 0;
        Held& h = (grouped ? group : held).Slot(key);
        h.erased = false;
        h.reported = false;
        h.entry.kind = kind;
        h.entry.intValue = i;
        h.entry.floatValue = f;
        if (text)
            h.entry.stringValue = *text;
        else
            h.entry.stringValue.clear();
        if (rc != SQLITE_OK) {  // refused just now: held, and said so, as Write() does
            Refused(rc, key);
            return;
        }
        // As Write(): an open group waits for its end; otherwise the backlog goes with it.
        if (!grouped) WriteHeld();
    }

    // ---- the write ring ----

    // Opens the ring beside the database and copies in what a process that ended without
    // closing the store left in it.
    void OpenRing() {
        if (!ring.Open(RingFile(file), false)) {
            Log::Info("[PREFS] No write ring beside " + file.string() +
                      "; every set is its own commit");
            return;
        }
        const uint64_t copied = CopiedNumber(db);
        std::vector<WriteRing::Value> left = ring.Recover(copied);
        uint64_t last = copied;
        if (!left.empty()) {
            last = left.back().number;
            int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const WriteRing::Value& v : left)
                if (rc == SQLITE_OK && StepRingValue(set, v) != SQLITE_DONE)
                    rc = sqlite3_extended_errcode(db);
            if (rc == SQLITE_OK) rc = StepMark(ringMark, last);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (!sqlite3_get_autocommit(db))
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                for (const WriteRing::Value& v : left) held.Put(v.key, HeldOf(v));
                Refused(rc, left.front().key);
            }
        }
        ringWritten.store(last, std::memory_order_relaxed);
        ringCopied.store(last, std::memory_order_relaxed);
    }

    // A read-only store shows what the ring holds past the database as if it were there.
    void OpenRingReadOnly() {
        if (!ring.Open(RingFile(file), true)) return;
        for (const WriteRing::Value& v : ring.Recover(CopiedNumber(db))) {
            Pending& p = pending[v.key];
            p = PendingOf(v);
            anyPending = true;
        }
        ring.Close();
    }

    static Held HeldOf(const WriteRing::Value& v) {
        Held h;
        h.entry.kind = v.kind == 0 ? Kind::Int : Kind::Float;
        h.entry.intValue = v.kind == 0 ? static_cast<int>(v.bits) : 0;
        h.entry.floatValue = v.kind == 0 ? 0.0f : std::bit_cast<float>(v.bits);
        return h;
    }
    static Pending PendingOf(const WriteRing::Value& v) {
        const Held h = HeldOf(v);
        return Pending{h.entry.kind, h.entry.intValue, h.entry.floatValue, true};
    }

    static int StepRingValue(const Statement& statement, const WriteRing::Value& v) {
        const Held h = HeldOf(v);
        return StepSet(statement, v.key, h.entry.kind, h.entry.intValue, h.entry.floatValue,
                       nullptr);
    }

    static int StepMark(const Statement& mark, uint64_t number) {
        Use q(mark);
        sqlite3_bind_int64(*q, 1, static_cast<sqlite3_int64>(number));
        const int rc = sqlite3_step(*q);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One slot write: the value is in the operating system's hands when it returns true.
    // False when the ring is full (the background thread has fallen far behind) or the write
    // failed; the caller then writes to the database itself.
    bool PutRing(const std::string& key, Kind kind, int i, float f) {
        if (!WriteRing::Fits(key)) return false;
        // Only this thread writes ringWritten.
        const uint64_t n = ringWritten.load(std::memory_order_relaxed) + 1;
        if (n - ringCopied.load(std::memory_order_acquire) > WriteRing::kSlots) return false;
        const uint32_t bits =
            kind == Kind::Int ? static_cast<uint32_t>(i) : std::bit_cast<uint32_t>(f);
        if (!ring.Put(n, kind == Kind::Int ? 0 : 1, bits, key)) {
            // The slot's room was reserved, so this is a failing disk: the database's own
            // handling of that (held values, one message) takes over for the session.
            ringWrites = false;
            Log::Error("[PREFS] Cannot write to the write ring beside " + file.string() + ": " +
                       std::strerror(errno) + "; every set is its own commit from now on");
            return false;
        }
        ringWritten.store(n, std::memory_order_release);
        auto it = pending.find(key);
        if (it == pending.end()) it = pending.emplace(key, Pending{}).first;
        it->second = Pending{kind, i, f, true};
        anyPending = true;
        // The background thread copies the ring when its idle timer wakes it; it is woken
        // early (a futex call here) only when the ring is filling up.
        if (n - ringCopied.load(std::memory_order_relaxed) >= WriteRing::kSlots / 4) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ringRequested) return true;
                ringRequested = true;
            }
            wake.notify_one();
        }
        return true;
    }

    // Copies the ring's values from..to into the database through `conn` in one transaction
    // that also records `to`. Returns SQLite's code.
    int CopyRing(sqlite3* conn, const Statement& setStatement, const Statement& mark,
                 uint64_t from, uint64_t to, WriteRing::Value& scratch) {
        int rc = sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (uint64_t n = from; rc == SQLITE_OK && n <= to; ++n) {
            ring.Read(n, scratch);
            if (StepRingValue(setStatement, scratch) != SQLITE_DONE)
                rc = sqlite3_extended_errcode(conn);
        }
        if (rc == SQLITE_OK) rc = StepMark(mark, to);
        if (rc == SQLITE_OK) rc = sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(conn))
            sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    // Before any write that goes to the database itself: what the ring holds past the
    // database joins the held values, so that the caller's write takes it along in the same
    // transaction (WriteHeld) and no older value from the ring can land over it later. The
    // returned lock keeps the background thread from copying meanwhile. Until that
    // transaction commits, the ring is not written (the store has a backlog), so its slots
    // still hold the values for the next open.
    std::unique_lock<std::mutex> DrainRing() {
        std::unique_lock<std::mutex> lock = LockRing();
        DrainRingLocked();
        return lock;
    }
    std::unique_lock<std::mutex> LockRing() {
        std::unique_lock<std::mutex> lock(ringCopying, std::defer_lock);
        if (ring.open() && db) lock.lock();
        return lock;
    }
    // With the ring locked (LockRing): whether it holds values the database does not.
    bool RingBehind() const {
        return ring.open() && db &&
               ringCopied.load(std::memory_order_acquire) !=
                   ringWritten.load(std::memory_order_relaxed);
    }
    // With the ring locked: the latest ring value of every key set through it since the last
    // drain (some may be in the database already; writing them again changes nothing), the
    // number they reach, and the caller's value, in one transaction, with no copy held in
    // memory. False when the database refused it (nothing changed).
    bool WriteWithRing(const std::string& key, Kind kind, int i, float f,
                       const std::string* text) {
        const uint64_t to = ringWritten.load(std::memory_order_relaxed);
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& [k, p] : pending)
            if (rc == SQLITE_OK && p.live &&
                StepSet(set, k, p.kind, p.intValue, p.floatValue, nullptr) != SQLITE_DONE)
                rc = sqlite3_extended_errcode(db);
        if (rc == SQLITE_OK) rc = StepMark(ringMark, to);
        if (rc == SQLITE_OK && StepValue(key, kind, i, f, text) != SQLITE_DONE)
            rc = sqlite3_extended_errcode(db);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        ringCopied.store(to, std::memory_order_release);
        for (auto& [k, p] : pending) p.live = false;
        anyPending = false;
        return true;
    }
    void DrainRingLocked() {
        if (!ring.open() || !db) return;
        const uint64_t from = ringCopied.load(std::memory_order_acquire) + 1;
        const uint64_t to = ringWritten.load(std::memory_order_relaxed);
        for (uint64_t n = from; n <= to; ++n) {
            ring.Read(n, drainValue);
            Held h = HeldOf(drainValue);
            h.reported = true;
            held.Put(drainValue.key, std::move(h));
        }
        if (from <= to) ringCopied.store(to, std::memory_order_release);
        if (anyPending)
            for (auto& [key, p] : pending) p.live = false;
        anyPending = false;
    }

    // The background thread's copy of what the ring holds past the database. False when the
    // database refused it (it is tried again later).
    bool CopyRingInBackground() {
        std::lock_guard<std::mutex> lock(ringCopying);
        const uint64_t from = ringCopied.load(std::memory_order_acquire) + 1;
        const uint64_t to = ringWritten.load(std::memory_order_acquire);
        if (from > to) return true;
        if (CopyRing(checkpointDb, copySet, copyMark, from, to, copyValue) != SQLITE_OK)
            return false;
        ringCopied.store(to, std::memory_order_release);
        return true;
    }

    template <class T>
    bool FromPending(const std::string& key, T& out, bool& wrongKind) const {
        wrongKind = false;
        if (!anyPending) return false;
        const auto it = pending.find(key);
        if (it == pending.end() || !it->second.live) return false;
        const Pending& p = it->second;
        if constexpr (std::is_same_v<T, int>) {
            if (p.kind == Kind::Int) {
                out = p.intValue;
                return true;
            }
        } else if constexpr (std::is_same_v<T, float>) {
            if (p.kind == Kind::Float) {
                out = p.floatValue;
                return true;
            }
        }
        wrongKind = true;
        return true;
    }

    static void BindKey(sqlite3_stmt* stmt, const std::string& key) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }

    // One value or deletion. With nothing held this is one statement, its own commit; with
    // values held, it joins them and all are written in one transaction.
    void Write(const std::string& key, Held value) {
        RequireWritable();
        if (atomicDepth > 0) {
            group.Put(key, std::move(value));
            return;
        }
        if (!Backlog()) {
            const int rc = Step(key, value);
            if (rc == SQLITE_DONE) {
                Wrote(key);
                return;
            }
            held.Put(key, std::move(value));
            Refused(rc, key);
            return;
        }
        held.Put(key, std::move(value));
        WriteHeld();
    }

    void ClearAll() {
        RequireWritable();
        if (atomicDepth > 0) {
            group.clear();
            groupCleared = true;
            return;
        }
        held.clear();
        cleared = true;
        WriteHeld();
    }

    // Everything held is written in one transaction, so an atomic group that was refused
    // still reaches the database whole or not at all.
    void WriteGroup() {
        if (groupCleared) {
            held.clear();
            cleared = true;
        }
        for (const auto& [key, value] : group) held.Put(key, value);
        group.clear();
        group.Trim();
        groupCleared = false;
        if (Backlog()) WriteHeld();
    }

    void DropGroup() {
        group.clear();
        groupCleared = false;
    }

    bool WriteHeld() {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const std::string* failedKey = held.empty() ? nullptr : &held.begin()->first;
        if (rc == SQLITE_OK && cleared) {
            Use q(delAll);
            rc = sqlite3_step(*q) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        }
        for (auto it = held.begin(); rc == SQLITE_OK && it != held.end(); ++it) {
            const int step = Step(it->first, it->second);
            if (step != SQLITE_DONE) {
                rc = step;
                failedKey = &it->first;
            }
        }
        // Held values include whatever a refused copy of the ring left (DrainRing ran before
        // any write that comes here), so once they are in, so is the whole ring.
        if (rc == SQLITE_OK && ring.open())
            rc = StepMark(ringMark, ringWritten.load(std::memory_order_relaxed));
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const std::string reason = Reason(db, rc);
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            Refused(rc, failedKey ? *failedKey : std::string("every key"), reason);
            return false;
        }
        const bool wasCleared = cleared;
        // The keys stay where they are (HeldValues keeps its slots until Trim below).
        wroteKeys.clear();
        for (const auto& [key, value] : held)
            if (!value.reported) wroteKeys.push_back(&key);
        held.clear();
        cleared = false;
        if (refusing && !loggedRecovery) {
            loggedRecovery = true;
            Log::Info("[PREFS] Writes reach the preferences store " + file.string() +
                      " again; the values held in memory are written");
        }
        refusing = false;
        if (wasCleared) Wrote(std::string());
        for (const std::string* key : wroteKeys) Wrote(*key);
        held.Trim();
        return true;
    }

    void Refused(int rc, const std::string& key) { Refused(rc, key, Reason(db, rc)); }
    void Refused(int rc, const std::string& key, const std::string& reason) {
        refusing = true;
        if (loggedFailures.insert(rc).second) {
            Log::Error("[PREFS] Cannot write " + key + " to the preferences store " +
                       file.string() + ": " + reason +
                       "; it is kept in memory and written with the next write that succeeds");
        }
        // A full log is the usual reason on a nearly full disk: an emptied log is reused
        // in place, so the next write can succeed without any more space.
        RequestCheckpoint();
    }

    // ---- reading ----

    // The key in what is not in the database yet: the open group, then the held writes.
    // Null with `hidden` set when a deletion of everything hides the database's value.
    const Held* Overlay(const std::string& key, bool& hidden) const {
        hidden = false;
        if (const Held* h = group.Find(key)) return h;
        if (groupCleared) {
            hidden = true;
            return nullptr;
        }
        if (const Held* h = held.Find(key)) return h;
        hidden = cleared;
        return nullptr;
    }

    void WarnBadValue(const std::string& key, Kind wanted) {
        if (!warnedKeys.insert(key).second) return;
        Log::Warning("[PREFS] The stored value of " + key + " is not " + KindName(wanted) +
                     " in range; it reads as the default");
    }

    // Held values first, then the database; a value of another kind reads as the default.
    template <class T, class ReadRow>
    T Get(const std::string& key, T def, Kind kind, ReadRow readRow) {
        bool hidden = false;
        if (const Held* h = Overlay(key, hidden)) {
            if (h->erased) return def;
            T v{};
            if (FromEntry(h->entry, v)) return v;
            WarnBadValue(key, kind);
            return def;
        }
        if (hidden) return def;
        {
            T v{};
            bool wrongKind = false;
            if (FromPending(key, v, wrongKind)) {
                if (!wrongKind) return v;
                WarnBadValue(key, kind);
                return def;
            }
        }
        if (!db) return def;
        Use q(get);
        BindKey(*q, key);
        const int rc = sqlite3_step(*q);
        if (rc == SQLITE_ROW) {
            T v{};
            if (readRow(*q, 0, v)) return v;
            WarnBadValue(key, kind);
            return def;
        }
        if (rc != SQLITE_DONE) Fail("cannot read");
        return def;
    }

    // ---- checkpoints ----

    // Runs on the game thread after every commit: only notes the log size and, when it
    // has grown enough, has it checkpointed.
    static int OnWalCommit(void* self, sqlite3* conn, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        impl->walPages.store(pages, std::memory_order_relaxed);
        impl->lastWriteMs.store(SteadyMs(), std::memory_order_relaxed);
        if (pages >= impl->options.checkpointPages) {
            // A passive checkpoint beside a writer that never pauses never empties the log
            // (each finds new commits behind it), so past a hard cap the writer checkpoints
            // itself, as SQLite's own automatic checkpoint would.
            if (!impl->options.backgroundCheckpoints) {
                // As SQLite's own automatic checkpoint does, from the commit hook.
                Checkpoint(conn);
                return SQLITE_OK;
            }
            if (pages >= impl->options.checkpointPages * kWriterCheckpointFactor) {
                // Waits for a background round in progress (it ends within milliseconds);
                // with no commit behind it, this one empties the log.
                std::lock_guard<std::mutex> lock(impl->checkpointing);
                Checkpoint(conn);
                return SQLITE_OK;
            }
            impl->RequestCheckpoint();
        }
        return SQLITE_OK;
    }

    // The background connection's commits (the ring's copies, the log's restart): the
    // thread that makes them is the one that checkpoints, so they only ask for a round.
    static int OnBackgroundWalCommit(void* self, sqlite3*, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        impl->walPages.store(pages, std::memory_order_relaxed);
        impl->lastWriteMs.store(SteadyMs(), std::memory_order_relaxed);
        if (pages >= impl->options.checkpointPages) impl->RequestCheckpoint();
        return SQLITE_OK;
    }

    void RequestCheckpoint() {
        if (!options.backgroundCheckpoints) {
            if (db && sqlite3_get_autocommit(db)) Checkpoint(db);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (requested) return;
            requested = true;
        }
        wake.notify_one();
    }

    // A failed checkpoint loses nothing: the log still holds every commit, and the next
    // attempt or the next open replays it. `emptied` tells whether every commit in the log
    // is now in the database.
    static bool Checkpoint(sqlite3* conn, bool* emptied = nullptr) {
        // PASSIVE never takes the writer's lock, so the game thread is not held up.
        int logPages = 0, done = 0;
        const bool ok = sqlite3_wal_checkpoint_v2(conn, "main", SQLITE_CHECKPOINT_PASSIVE,
                                                  &logPages, &done) == SQLITE_OK;
        if (emptied) *emptied = ok && logPages > 0 && done == logPages;
        return ok;
    }

    // The first commit after the log was emptied starts it again from its beginning, and
    // waits for the disk to hold the log's new header (so that a power cut cannot mix two
    // generations of it): an fsync. Made here, on the background connection, that wait is
    // not the game thread's next set. The commit changes nothing: it writes the database's
    // own version number back as it was. When the game thread is writing just then, the
    // write lock is busy (this connection does not wait for it) and its commit restarts the
    // log as it always did.
    void RestartLog() {
        sqlite3_stmt* read = nullptr;
        int version = 0;
        if (sqlite3_prepare_v2(checkpointDb, "PRAGMA user_version", -1, &read, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            version = sqlite3_column_int(read, 0);
        else
            version = -1;
        sqlite3_finalize(read);
        if (version < 0) return;
        char write[48];
        std::snprintf(write, sizeof write, "PRAGMA user_version=%d", version);
        sqlite3_exec(checkpointDb, write, nullptr, nullptr, nullptr);
    }

    void CheckpointLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            const bool woken =
                wake.wait_for(lock, std::chrono::milliseconds(options.idleCheckpointMs),
                              [this] { return stop || requested || ringRequested; });
            if (stop) break;
            // The ring is copied whenever the thread wakes: on its idle timer, or early when
            // the ring is filling up.
            ringRequested = false;
            if (ringWritten.load(std::memory_order_acquire) !=
                ringCopied.load(std::memory_order_acquire)) {
                lock.unlock();
                const bool copied = CopyRingInBackground();
                lock.lock();
                if (!copied) {
                    // A database that refuses (a full disk, say) is tried again a little
                    // later; the values are safe in the ring meanwhile.
                    ringRequested = true;
                    wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop; });
                    continue;
                }
            }
            if (!requested) {
                if (woken) continue;  // woken for the ring alone
                const bool idle = SteadyMs() - lastWriteMs.load(std::memory_order_relaxed) >=
                                  options.idleCheckpointMs;
                if (!idle || walPages.load(std::memory_order_relaxed) == 0) continue;
                walPages.store(0, std::memory_order_relaxed);
            }
            requested = false;
            lock.unlock();
            bool done, emptied = false;
            {
                std::lock_guard<std::mutex> round(checkpointing);
                done = Checkpoint(checkpointDb, &emptied);
                if (emptied) RestartLog();
            }
            if (done) checkpoints.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
        }
    }

    // ---- closing ----

    void Close() {
        if (db && !options.readOnly) {
            const std::unique_lock<std::mutex> copying = DrainRing();
        }
        if (db && Backlog()) {
            const std::size_t count = held.size() + (cleared ? 1 : 0);
            if (!WriteHeld()) {
                Log::Error("[PREFS] Closing the preferences store " + file.string() + " with " +
                           std::to_string(count) +
                           " write(s) that never reached it; they are lost");
            }
        }
        held.clear();
        cleared = false;
        if (checkpointThread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            wake.notify_one();
            checkpointThread.join();
        }
        copySet = Statement();
        copyMark = Statement();
        sqlite3_close(checkpointDb);
        checkpointDb = nullptr;
        ring.Close();
        ringWrites = false;
        ringMark = Statement();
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
        if (options.readOnly) {
            s.OpenReadOnly();
            return;
        }
        try {
            s.OpenReadWrite();
        } catch (const OpenError& e) {
            if (!e.damaged) throw;
            s.Close();
            s.KeepDamagedAside(e.reason);
            s.OpenReadWrite();
        }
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

const std::filesystem::path& PreferencesStore::keptAside() const {
    return m_Impl->keptAside;
}

void PreferencesStore::SetInt(const std::string& key, int value) {
    probe::Scope prefs(probe::Part::Prefs);
    probe::Count(probe::Event::PrefsWrite);
    m_Impl->WriteValue(key, Kind::Int, value, 0.0f, nullptr);
}

void PreferencesStore::SetFloat(const std::string& key, float value) {
    probe::Scope prefs(probe::Part::Prefs);
    probe::Count(probe::Event::PrefsWrite);
    m_Impl->WriteValue(key, Kind::Float, 0, value, nullptr);
}

void PreferencesStore::SetString(const std::string& key, const std::string& value) {
    probe::Scope prefs(probe::Part::Prefs);
    probe::Count(probe::Event::PrefsWrite);
    m_Impl->WriteValue(key, Kind::String, 0, 0.0f, &value);
}

int PreferencesStore::GetInt(const std::string& key, int def) const {
    return m_Impl->Get<int>(key, def, Kind::Int, ReadInt);
}

float PreferencesStore::GetFloat(const std::string& key, float def) const {
    return m_Impl->Get<float>(key, def, Kind::Float, ReadFloat);
}

std::string PreferencesStore::GetString(const std::string& key, std::string def) const {
    return m_Impl->Get<std::string>(key, std::move(def), Kind::String, ReadString);
}

bool PreferencesStore::HasKey(const std::string& key) const {
    Impl& s = *m_Impl;
    bool hidden = false;
    if (const Held* h = s.Overlay(key, hidden)) return !h->erased;
    if (hidden) return false;
    int ignored = 0;
    bool wrongKind = false;
    if (s.FromPending(key, ignored, wrongKind)) return true;
    if (!s.db) return false;
    Use q(s.has);
    Impl::BindKey(*q, key);
    const int rc = sqlite3_step(*q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) s.Fail("cannot read");
    return rc == SQLITE_ROW;
}

void PreferencesStore::DeleteKey(const std::string& key) {
    probe::Scope prefs(probe::Part::Prefs);
    probe::Count(probe::Event::PrefsWrite);
    Held h;
    h.erased = true;
    m_Impl->RequireWritable();
    const std::unique_lock<std::mutex> copying = m_Impl->DrainRing();
    m_Impl->Write(key, std::move(h));
}

void PreferencesStore::DeleteAll() {
    m_Impl->RequireWritable();
    const std::unique_lock<std::mutex> copying = m_Impl->DrainRing();
    m_Impl->ClearAll();
}

std::vector<PreferencesStore::Entry> PreferencesStore::Entries() const {
    Impl& s = *m_Impl;
    std::unique_lock<std::mutex> copying;
    if (!s.options.readOnly) {
        copying = s.DrainRing();
        if (s.db && s.Backlog()) s.WriteHeld();
    }
    std::vector<Entry> entries;
    if (s.db && !s.cleared && !s.groupCleared) {
        Use q(s.list);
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
            if (ok) {
                entries.push_back(std::move(e));
            } else {
                s.WarnBadValue(e.key, e.kind);
            }
        }
        if (rc != SQLITE_DONE) s.Fail("cannot list");
    }
    if (s.held.empty() && s.group.empty() && !s.anyPending) return entries;
    std::map<std::string, Entry> merged;
    for (auto& e : entries) {
        std::string key = e.key;
        merged.emplace(std::move(key), std::move(e));
    }
    // Only a read-only store has live values from the ring here (DrainRing copied a
    // writable store's).
    for (const auto& [key, p] : s.pending) {
        if (!p.live) continue;
        Entry e;
        e.key = key;
        e.kind = p.kind;
        e.intValue = p.intValue;
        e.floatValue = p.floatValue;
        merged[key] = std::move(e);
    }
    auto overlay = [&](const HeldValues& values) {
        for (const auto& [key, h] : values) {
            if (h.erased) {
                merged.erase(key);
            } else {
                Entry e = h.entry;
                e.key = key;
                merged[key] = std::move(e);
            }
        }
    };
    if (!s.groupCleared) overlay(s.held);
    overlay(s.group);
    entries.clear();
    for (auto& [key, e] : merged) entries.push_back(std::move(e));
    return entries;
}

void PreferencesStore::WriteAtomically(FunctionRef<void()> writes) {
    probe::Scope prefs(probe::Part::Prefs);
    Impl& s = *m_Impl;
    if (s.atomicDepth > 0) {
        writes();
        return;
    }
    s.RequireWritable();
    s.atomicDepth = 1;
    try {
        writes();
    } catch (...) {
        s.atomicDepth = 0;
        s.DropGroup();
        throw;
    }
    s.atomicDepth = 0;
    const std::unique_lock<std::mutex> copying = s.DrainRing();
    s.WriteGroup();
}

void PreferencesStore::SetWriteObserver(std::function<void(const std::string& key)> observer) {
    m_Impl->observer = std::move(observer);
}

std::size_t PreferencesStore::UnwrittenCount() const {
    return m_Impl->held.size() + (m_Impl->cleared ? 1 : 0);
}

void PreferencesStore::CheckpointNow() {
    if (!m_Impl->db) return;
    if (!m_Impl->options.readOnly) {
        const std::unique_lock<std::mutex> copying = m_Impl->DrainRing();
        if (m_Impl->Backlog()) m_Impl->WriteHeld();
    }
    Impl::Checkpoint(m_Impl->db);
}

int64_t PreferencesStore::BackgroundCheckpoints() const {
    return m_Impl->checkpoints.load(std::memory_order_relaxed);
}

}  // namespace engine
