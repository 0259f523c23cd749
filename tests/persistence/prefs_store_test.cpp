/*
 * Puts the key-value preferences store through a real database file in a fresh temporary
 * directory, then the process-wide functions that open one store for a data directory. Several
 * tests write through a store inside a block, let its destructor run and open another on the same
 * path, so the values they compare have been through the file. The later store tests also watch
 * what an observer hears per commit, how many checkpoints the background thread has made, and how
 * often the calling thread waits for the disk. That last count comes from a replacement fdatasync
 * defined here.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "persistence_fixture.h"
#include "platform/persistence/preferences_store.h"

using engine::PreferencesStore;
using mergetd_test::MakeTempDir;

namespace {

// GoogleTest builds a new fixture object for each test, so the fixed file name never meets another
// test's data. The stores are locals of the test body and are gone before TearDown removes the
// directory under them.
class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("prefs"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path file() const { return dir / "prefs.sqlite"; }
    std::filesystem::path dir;
};

TEST_F(PrefsStoreTest, EveryKindOfValueSurvivesReopen) {
    // Pasted into an SQL text, the quote would end the literal early. Used below as both key and
    // value, it comes back unchanged only if both are passed as data.
    const std::string injection = "x'); DROP TABLE prefs; --";
    // Larger than the biggest SQLite page, 65536 bytes, so the value cannot fit in a single page.
    const std::string big(200000, 'z');
    // The length is given because a string built from the literal alone would stop at the zero
    // byte and hold just "a".
    const std::string withNul("a\0b", 3);
    {
        PreferencesStore prefs(file());
        prefs.SetInt("m_GoldCoin", 16);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetInt("max", std::numeric_limits<int>::max());
        prefs.SetFloat("my_ProfitTime", 1799.5f);
        // The smallest positive float: any rounding on the way to the file and back would turn it
        // into zero.
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
        // SQLite turns a NaN bound as a double into NULL, so this value would not come back from a
        // plain REAL.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetString("TowerBadge0", "60011-150021-0-2-30-7");
        prefs.SetString("empty", "");
        prefs.SetString("name", "机枪塔");
        prefs.SetString(injection, injection);
        prefs.SetString("big", big);
        prefs.SetString(withNul, withNul);
        prefs.SetInt("overwritten", 1);
        prefs.SetString("overwritten", "now text");
    }
    PreferencesStore prefs(file());
    EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 16);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetFloat("my_ProfitTime"), 1799.5f);
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs.GetFloat("inf"), std::numeric_limits<float>::infinity());
    // NaN is unequal to itself, hence isnan. The default of 3 would show up if the key had been
    // lost.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 3)));
    EXPECT_EQ(prefs.GetString("TowerBadge0"), "60011-150021-0-2-30-7");
    EXPECT_TRUE(prefs.HasKey("empty"));
    // An empty string is a stored value, not an absent one, so the default must not replace it.
    EXPECT_EQ(prefs.GetString("empty", "default"), "");
    EXPECT_EQ(prefs.GetString("name"), "机枪塔");
    EXPECT_EQ(prefs.GetString(injection), injection);
    EXPECT_EQ(prefs.GetString("big"), big);
    EXPECT_EQ(prefs.GetString(withNul), withNul);
    EXPECT_EQ(prefs.GetString("overwritten"), "now text");
    // The later SetString replaced the int under this key, so asking for an int gets the default.
    EXPECT_EQ(prefs.GetInt("overwritten", -1), -1);

    const auto entries = prefs.Entries();
    // Fifteen sets on fourteen different keys, as "overwritten" is set twice. A fifteenth entry
    // would mean that the old kind had stayed beside the new one.
    ASSERT_EQ(entries.size(), 14u);
    // Strictly less proves two things at once: the entries are sorted by key bytes and no key
    // appears twice. For example "TowerBadge0" comes before "big" because 'T' is the smaller byte.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
    auto find = [&](const std::string& key) {
        for (const auto& e : entries)
            if (e.key == key) return e;
        // An unknown key fails the test but still yields an empty entry, so the remaining checks
        // run.
        ADD_FAILURE() << key;
        return PreferencesStore::Entry{};
    };
    EXPECT_EQ(find("m_GoldCoin").kind, PreferencesStore::Kind::Int);
    EXPECT_EQ(find("m_GoldCoin").intValue, 16);
    EXPECT_EQ(find("my_ProfitTime").kind, PreferencesStore::Kind::Float);
    EXPECT_EQ(find("my_ProfitTime").floatValue, 1799.5f);
    EXPECT_EQ(find("overwritten").kind, PreferencesStore::Kind::String);
    EXPECT_EQ(find("overwritten").stringValue, "now text");
}

// No getter converts between kinds: the text "5" is not parsed and the int 5 is not read as 5.0f.
// The stored values are 5 and the numeric defaults 7, so a conversion would be visible.
TEST_F(PrefsStoreTest, MissingKeyOrOtherKindAnswersTheDefault) {
    PreferencesStore prefs(file());
    prefs.SetString("s", "5");
    prefs.SetInt("i", 5);
    prefs.SetFloat("f", 5);
    EXPECT_EQ(prefs.GetInt("s", 7), 7);
    EXPECT_EQ(prefs.GetFloat("s", 7), 7);
    EXPECT_EQ(prefs.GetString("i", "d"), "d");
    EXPECT_EQ(prefs.GetFloat("i", 7), 7);
    EXPECT_EQ(prefs.GetInt("f", 7), 7);
    EXPECT_EQ(prefs.GetString("f", "d"), "d");
    EXPECT_EQ(prefs.GetInt("absent", 16), 16);
    EXPECT_EQ(prefs.GetString("absent", "0"), "0");
    EXPECT_FALSE(prefs.HasKey("absent"));
}

TEST_F(PrefsStoreTest, DeleteKeyAndDeleteAllLastAcrossReopen) {
    {
        PreferencesStore prefs(file());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.DeleteKey("a");
        // Deleting an absent key must be a quiet no-op.
        prefs.DeleteKey("never there");
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_TRUE(prefs.HasKey("b"));
    }
    {
        PreferencesStore prefs(file());
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetInt("b"), 2);
        prefs.DeleteAll();
    }
    PreferencesStore prefs(file());
    EXPECT_TRUE(prefs.Entries().empty());
}

TEST_F(PrefsStoreTest, AnAtomicWriteLandsWholeOrRollsBackWhole) {
    {
        PreferencesStore prefs(file());
        prefs.SetInt("masonry", 10);
        prefs.WriteAtomically([&] {
            prefs.SetInt("masonry", 60);
            // SQLite refuses a BEGIN inside a transaction, so a nested group cannot simply start a
            // second one. Its write must land together with the outer group's.
            prefs.WriteAtomically([&] { prefs.SetString("masonryBoxTime", "1767225600"); });
            EXPECT_EQ(prefs.GetInt("masonry"), 60);  // reads see the writes so far
            prefs.DeleteKey("journal");
        });
        // The exception has to undo both sets and still reach the caller. Afterwards "masonry" is
        // back at 60, not 110, and "masonryboxNum" does not exist.
        EXPECT_THROW(prefs.WriteAtomically([&] {
            prefs.SetInt("masonry", 110);
            prefs.SetInt("masonryboxNum", 3);
            throw std::runtime_error("fault mid-grant");
        }),
                     std::runtime_error);
        // Read from the same store, so the undo must cover whatever this open store answers from,
        // not just the file.
        EXPECT_EQ(prefs.GetInt("masonry"), 60);
        prefs.SetInt("after", 1);  // the store still commits single writes
    }
    PreferencesStore again(file());
    EXPECT_EQ(again.GetInt("masonry"), 60);
    EXPECT_EQ(again.GetString("masonryBoxTime"), "1767225600");
    EXPECT_FALSE(again.HasKey("masonryboxNum"));
    EXPECT_EQ(again.GetInt("after"), 1);
}

// The store keeps the room of keys it held for the next group; the values must still be each
// group's own (a key that was a long string, then an int, then deleted), observers hear each
// key once per commit, and a group of more keys than the store keeps room for lands whole.
TEST_F(PrefsStoreTest, RepeatedAndLargeAtomicGroupsLandAsWritten) {
    // Declared outside the block because the observer holds a reference to it and must not outlive
    // it.
    std::vector<std::string> heard;
    {
        PreferencesStore prefs(file());
        prefs.SetWriteObserver([&](const std::string& key) { heard.push_back(key); });
        const std::string longText(300, 'x');
        prefs.WriteAtomically([&] {
            prefs.SetString("ProfitTimeString", longText);
            prefs.SetFloat("my_ProfitTime", 1.5f);
        });
        prefs.WriteAtomically([&] {
            prefs.SetInt("ProfitTimeString", 7);  // the same key, another kind, no string
            prefs.DeleteKey("my_ProfitTime");
        });
        EXPECT_EQ(prefs.GetInt("ProfitTimeString"), 7);
        EXPECT_EQ(prefs.GetString("ProfitTimeString", "none"), "none");
        EXPECT_FALSE(prefs.HasKey("my_ProfitTime"));
        for (int round = 0; round < 2; ++round) {
            // The two groups above and the previous round were heard too; without this the count
            // would not be that of one commit.
            heard.clear();
            prefs.WriteAtomically([&] {
                for (int i = 0; i < 600; ++i)
                    prefs.SetString("k" + std::to_string(i), std::to_string(round * 1000 + i));
            });
            // An assertion, since front() and back() on an empty vector are undefined.
            ASSERT_EQ(heard.size(), 600u);
            EXPECT_EQ(heard.front(), "k0");
            EXPECT_EQ(heard.back(), "k599");
            EXPECT_EQ(prefs.GetString("k599"), std::to_string(round * 1000 + 599));
        }
    }
    PreferencesStore again(file());
    // Round 1 wrote last, so k5 must read "1005"; "5" would be a leftover of round 0.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(again.GetString("k" + std::to_string(i)), std::to_string(1000 + i));
    EXPECT_EQ(again.GetInt("ProfitTimeString"), 7);
    EXPECT_FALSE(again.HasKey("my_ProfitTime"));
}

TEST_F(PrefsStoreTest, BackgroundCheckpointsRunAndLoseNothing) {
    PreferencesStore::Options options;
    options.checkpointPages = 8;
    {
        PreferencesStore prefs(file(), options);
        for (int i = 0; i < 400; ++i) prefs.SetInt("k" + std::to_string(i % 37), i);
        // The checkpoint runs on another thread, so this polls, for at most 200 times 10 ms, and
        // leaves as soon as one is counted.
        for (int wait = 0; wait < 200 && prefs.BackgroundCheckpoints() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(prefs.BackgroundCheckpoints(), 0);
        // Written after the wait for a checkpoint, so the reopened store must bring back both the
        // older and the newer values.
        for (int i = 400; i < 500; ++i) prefs.SetInt("k" + std::to_string(i % 37), i);
    }
    PreferencesStore prefs(file());
    for (int k = 0; k < 37; ++k) {
        // The largest i up to 499 with i % 37 == k. For k = 18 that is 499 itself; for k = 19 it
        // is 499 - 36 = 463.
        const int last = 499 - ((499 - k) % 37);
        EXPECT_EQ(prefs.GetInt("k" + std::to_string(k)), last);
    }
}

}  // namespace

// Every wait for the disk that SQLite makes on the thread that calls it, counted; the store's
// background thread counts its own.
namespace {
// One counter per thread, so flushes made by the background thread never show up in the test's own
// count.
thread_local int t_DiskWaits = 0;
}  // namespace
// Stands outside the unnamed namespace, which would give it internal linkage; it needs the
// external C name to take the place of the library's function.
extern "C" int fdatasync(int fd) {
    ++t_DiskWaits;
    using Real = int (*)(int);
    // RTLD_NEXT finds the next definition after this one; calling fdatasync by name would recurse.
    // If none is found, fsync does the job, as it flushes at least as much.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    return real ? real(fd) : ::fsync(fd);
}
namespace {

// The first commit after a checkpoint has emptied the log starts the log again and waits for
// its new header to reach the disk; the background thread makes that commit, so a set on the
// game thread after a checkpoint is a plain append. Strings go to the database itself (ints
// and floats go to the write ring, which never waits for the disk).
TEST_F(PrefsStoreTest, ASetAfterABackgroundCheckpointDoesNotWaitForTheDisk) {
    PreferencesStore::Options options;
    options.checkpointPages = 4;
    // Far longer than the three rounds can wait, about 5.1 seconds each, which keeps idle
    // checkpoints out of the measurement.
    options.idleCheckpointMs = 60000;
    PreferencesStore prefs(file(), options);
    for (int round = 1; round <= 3; ++round) {
        // Taken before the sets, so a checkpoint that ends while they are still running counts as
        // well.
        const int64_t before = prefs.BackgroundCheckpoints();
        for (int i = 0; i < 4; ++i)
            prefs.SetString("TowerDataString", std::to_string(round * 10 + i));
        for (int wait = 0; wait < 500 && prefs.BackgroundCheckpoints() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(prefs.BackgroundCheckpoints(), before);
        // A set past the threshold may have asked for a second round: let it end too.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The sets above may have waited for the disk themselves; counting starts just before the
        // two that are measured.
        t_DiskWaits = 0;
        prefs.SetString("TowerDataString", std::to_string(round * 10 + 9));
        prefs.SetInt("m_GoldCoin", round * 10 + 9);
        EXPECT_EQ(t_DiskWaits, 0) << "round " << round;
        EXPECT_EQ(prefs.GetString("TowerDataString"), std::to_string(round * 10 + 9));
        EXPECT_EQ(prefs.GetInt("m_GoldCoin"), round * 10 + 9);
    }
}

TEST(Persistence, OpensTheDataDirectoryAndGuardsUseBeforeOpen) {
    // The open store is process-wide state, so the test first makes sure that nothing is open.
    // Closing must be harmless when nothing was.
    engine::ClosePersistence();
    EXPECT_THROW(engine::Prefs(), std::logic_error);
    EXPECT_THROW(engine::PersistentDataPath(), std::logic_error);
    const auto root = MakeTempDir("persistence");
    // Neither level below root exists yet; opening has to create both.
    const auto dataDir = root / "nested" / "profile";
    engine::OpenPersistence(dataDir);
    EXPECT_EQ(engine::PersistentDataPath(), dataDir);
    engine::Prefs().SetInt("m_level", 3);
    engine::ClosePersistence();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.sqlite"));
    engine::OpenPersistence(dataDir);
    EXPECT_EQ(engine::Prefs().GetInt("m_level"), 3);
    engine::ClosePersistence();
    std::filesystem::remove_all(root);
}

TEST(Persistence, DefaultDataDirectoryFollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the memory that getenv returned. From here on the two
    // pointers serve just as "was it set" flags.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(engine::DefaultDataDirectory(), std::filesystem::path("/x/data/mergetd"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as unset, so the path under HOME is used.
    EXPECT_EQ(engine::DefaultDataDirectory(),
              std::filesystem::path("/home/p/.local/share/mergetd"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::DefaultDataDirectory(),
              std::filesystem::path("/home/p/.local/share/mergetd"));
    ::unsetenv("HOME");
    EXPECT_THROW(engine::DefaultDataDirectory(), std::runtime_error);
    // Both variables are unset at this point, so one that was missing at the start needs no
    // restoring.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
