// The preferences store's write ring: a set acknowledged into the ring survives a kill before
// the background thread has copied it into the database, nothing older from the ring lands over
// a later write, and a ring that is damaged or belongs to another database is never read as
// values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "persistence_fixture.h"
#include "platform/persistence/preferences_store.h"

using engine::PreferencesStore;
using mergetd_test::MakeTempDir;

namespace {

class WriteRingTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = MakeTempDir("writering");
        PreferencesStore made(file());  // a store in write-ahead mode to lock below
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path file() const { return dir / "prefs.sqlite"; }
    std::filesystem::path ringFile() const { return dir / "prefs.sqlite-ring"; }

    // Runs `writes` on a store in a child process that kills itself the moment they return.
    // With `holdCopies`, another connection holds the database's write lock from just after
    // the child opened the store until it is dead, so nothing the ring holds is copied: what
    // the reopened store has, it has from the ring.
    void WriteAndDie(const std::function<void(PreferencesStore&)>& writes, bool holdCopies) {
        int opened[2], go[2];
        ASSERT_EQ(::pipe(opened), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreferencesStore prefs(file());
            char byte = 1;
            if (::write(opened[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(3);
            writes(prefs);
            ::raise(SIGKILL);
            ::_exit(4);
        }
        char byte = 0;
        ASSERT_EQ(::read(opened[0], &byte, 1), 1);
        sqlite3* lock = nullptr;
        if (holdCopies) {
            ASSERT_EQ(sqlite3_open(file().c_str(), &lock), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        if (lock) {
            sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(lock);
        }
        for (int fd : {opened[0], opened[1], go[0], go[1]}) ::close(fd);
    }

    // The database alone, as another program would read it (the ring not applied).
    bool InDatabase(const std::string& key) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM prefs WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(q) == SQLITE_ROW;
        sqlite3_finalize(q);
        sqlite3_close(db);
        return found;
    }

    std::filesystem::path dir;
};

TEST_F(WriteRingTest, SetsKilledBeforeTheirCopyAreThereOnTheNextOpen) {
    WriteAndDie(
        [](PreferencesStore& prefs) {
            for (int i = 1; i <= 1000; ++i) prefs.SetInt("m_GoldCoin", i);
            prefs.SetFloat("musicVolume", 0.25f);
            prefs.SetInt("m_level", 7);
        },
        true);
    ASSERT_FALSE(InDatabase("m_level")) << "the copy was not held up: the ring is not tested";
    {
        PreferencesStore prefs(file(), PreferencesStore::Options{.readOnly = true});
        EXPECT_EQ(prefs.GetInt("m_level"), 7) << "a reader sees what the ring holds";
        EXPECT_EQ(prefs.Entries().size(), 3u);
    }
    PreferencesStore prefs(file());
    EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 1000);
    EXPECT_EQ(prefs.GetFloat("musicVolume"), 0.25f);
    EXPECT_EQ(prefs.GetInt("m_level"), 7);
    EXPECT_TRUE(InDatabase("m_level")) << "opening copies the ring into the database";
}

TEST_F(WriteRingTest, NothingOlderFromTheRingLandsOverALaterWrite) {
    WriteAndDie(
        [](PreferencesStore& prefs) {
            prefs.SetInt("key", 1);  // the ring
            prefs.SetString("key", "two");  // the database itself
            prefs.SetInt("other", 3);
            prefs.SetInt("gone", 4);
            prefs.DeleteKey("gone");
            prefs.SetInt("atomic", 5);
            prefs.WriteAtomically([&] { prefs.SetInt("atomic", 6); });
            prefs.SetInt("last", 8);
        },
        false);
    for (int reopen = 0; reopen < 2; ++reopen) {
        PreferencesStore prefs(file());
        EXPECT_EQ(prefs.GetString("key"), "two");
        EXPECT_EQ(prefs.GetInt("other"), 3);
        EXPECT_FALSE(prefs.HasKey("gone"));
        EXPECT_EQ(prefs.GetInt("atomic"), 6);
        EXPECT_EQ(prefs.GetInt("last"), 8);
    }
}

TEST_F(WriteRingTest, ADamagedSlotEndsWhatIsTakenFromTheRing) {
    WriteAndDie(
        [](PreferencesStore& prefs) {
            for (int i = 1; i <= 5; ++i) prefs.SetInt("k" + std::to_string(i), i);
        },
        true);
    // The fourth value's slot, as a write cut short by the kill would leave it.
    std::vector<std::uint8_t> ring = mergetd_test::ReadBytes(ringFile());
    ASSERT_EQ(ring.size(), 1024u * 64u);
    bool damaged = false;
    for (size_t slot = 0; slot < 1024 && !damaged; ++slot)
        if (ring[slot * 64 + 20] == 'k' && ring[slot * 64 + 21] == '4') {
            ring[slot * 64 + 16] ^= 0x40;  // the value
            damaged = true;
        }
    ASSERT_TRUE(damaged);
    mergetd_test::WriteBytes(ringFile(), ring);
    PreferencesStore prefs(file());
    EXPECT_EQ(prefs.GetInt("k3", -1), 3);
    EXPECT_EQ(prefs.GetInt("k4", -1), -1) << "a damaged slot is not a value";
    EXPECT_EQ(prefs.GetInt("k5", -1), -1) << "nothing after a gap is taken";
}

TEST_F(WriteRingTest, AGarbledOrForeignRingIsNeverReadAsValues) {
    {
        PreferencesStore prefs(file());
        prefs.SetInt("m_GoldCoin", 42);
    }
    const std::vector<std::vector<std::uint8_t>> rings = {
        std::vector<std::uint8_t>(1024u * 64u, 0xA5),  // the right size, garbage
        mergetd_test::Utf8("not a ring at all"),
        {},
    };
    for (const auto& bytes : rings) {
        mergetd_test::WriteBytes(ringFile(), bytes);
        {
            PreferencesStore prefs(file());
            EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 42);
            EXPECT_EQ(prefs.Entries().size(), 1u);
            prefs.SetInt("m_GoldCoin", 43);
        }
        PreferencesStore prefs(file());
        EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 43);
        prefs.SetInt("m_GoldCoin", 42);
    }
    // A ring left beside a store that was moved aside as damaged is not replayed into the
    // fresh one.
    WriteAndDie([](PreferencesStore& prefs) { prefs.SetInt("m_GoldCoin", 99); }, true);
    mergetd_test::WriteBytes(file(), mergetd_test::Utf8("this is not a database, just text"));
    std::filesystem::remove(dir / "prefs.sqlite-wal");
    std::filesystem::remove(dir / "prefs.sqlite-shm");
    PreferencesStore fresh(file());
    EXPECT_FALSE(fresh.HasKey("m_GoldCoin"));
    EXPECT_EQ(mergetd_test::FilesStartingWith(dir, "prefs.sqlite-ring.damaged-").size(), 1u);
}

}  // namespace
