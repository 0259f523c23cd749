// The preferences store against what a damaged disk, a foreign file or a hand-edited
// database leaves behind: nothing ends play, nothing is deleted, and every bad value reads
// as its default with a warning naming the key.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <random>

#include "persistence_fixture.h"
#include "platform/persistence/preferences_store.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameDataStore.h"

using engine::PreferencesStore;
using mergetd_test::MakeTempDir;

namespace {

// The members are public because the damage cases below are lambdas that reach them through a
// StoreFaults reference. Protected members could not be used that way from a test body, which
// belongs to a derived class.
class StoreFaults : public ::testing::Test {
public:
    void SetUp() override { dir = MakeTempDir("storefaults"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path file() const { return dir / "prefs.sqlite"; }

    // A played profile: enough keys that the database spans several pages.
    void WriteProfile() {
        // The store is a local, so it is closed when the function returns and later damage hits a
        // file that nobody holds open. Values cycle through the alphabet: i = 27 gives 27 % 26 =
        // 1, a string of forty 'b'.
        PreferencesStore prefs(file());
        for (int i = 0; i < 400; ++i)
            prefs.SetString("TowerScienceDataDictionary" + std::to_string(i),
                            std::string(40, 'a' + i % 26));
        prefs.SetInt("m_GoldCoin", 5000);
    }

    // Runs SQL on the file directly, as another program or a hand edit would.
    void RawSql(const std::string& sql) {
        // Opening creates the file when it is absent, which the foreign database case relies on. A
        // failed ASSERT leaves only this function, not the test that called it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        // EXPECT rather than ASSERT, so that the message is freed and the connection closed even
        // when the statement fails.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    std::filesystem::path dir;
};

// Masks the mode down to the nine permission bits, so a file reads as 0600 without its type bits.
// If stat fails, the zeroed struct gives 0, which matches none of the modes expected below.
int Mode(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return static_cast<int>(st.st_mode & 0777);
}

TEST_F(StoreFaults, ADamagedStoreIsKeptAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        std::function<void(StoreFaults&)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated",
         [](StoreFaults& t) {
             t.WriteProfile();
             // The front half survives with its header, so the file still starts like a SQLite
             // database but has lost its later pages.
             std::filesystem::resize_file(t.file(), std::filesystem::file_size(t.file()) / 2);
         }},
        {"random bytes",
         [](StoreFaults& t) {
             // The fixed seed gives the same noise on every run, so a failure can be repeated.
             std::mt19937 random(11);
             engine::Bytes noise(9000);
             for (auto& b : noise) b = static_cast<std::uint8_t>(random());
             mergetd_test::WriteBytes(t.file(), noise);
         }},
        {"text",
         [](StoreFaults& t) {
             mergetd_test::WriteBytes(t.file(), mergetd_test::Utf8(std::string(5000, 'J')));
         }},
        {"a directory",
         [](StoreFaults& t) {
             // A directory cannot be opened as a database at all. The file inside it shows later
             // that the move took the contents along.
             std::filesystem::create_directory(t.file());
             mergetd_test::WriteBytes(t.file() / "inside", mergetd_test::Utf8("kept"));
         }},
        {"another program's database",
         [](StoreFaults& t) {
             // A sound SQLite file whose table has the expected name but other columns: only a
             // look at the schema can tell that it is not a preferences store.
             t.RawSql("CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so it is emptied first. A file kept aside by the previous
        // case would otherwise be counted in this one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        c.damage(*this);
        // Both are taken before the store opens, because afterwards the same path names the fresh
        // store.
        const bool wasDirectory = std::filesystem::is_directory(file());
        const engine::Bytes before =
            wasDirectory ? engine::Bytes() : mergetd_test::ReadBytes(file());

        engine::LogCapture log;
        std::unique_ptr<PreferencesStore> prefs;
        ASSERT_NO_THROW(prefs = std::make_unique<PreferencesStore>(file()));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "was damaged"), 1);

        // Kept aside whole, under a dated name, beside the fresh store.
        const auto kept = mergetd_test::FilesStartingWith(dir, "prefs.sqlite.damaged-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(prefs->keptAside(), kept[0]);
        if (wasDirectory) {
            EXPECT_EQ(mergetd_test::ReadBytes(kept[0] / "inside"), mergetd_test::Utf8("kept"));
        } else {
            // Compared byte for byte: the failed attempt to open the file must not have altered
            // it.
            EXPECT_EQ(mergetd_test::ReadBytes(kept[0]), before);
        }
        // The fresh store starts from the defaults and keeps what is written to it.
        EXPECT_EQ(prefs->GetInt("m_GoldCoin", 16), 16);
        prefs->SetInt("m_GoldCoin", 17);
        // Closing first makes the reopened store read 17 from disk. Its empty keptAside() shows
        // that the replacement is not itself taken for damaged.
        prefs.reset();
        PreferencesStore reopened(file());
        EXPECT_EQ(reopened.GetInt("m_GoldCoin", 16), 17);
        EXPECT_TRUE(reopened.keptAside().empty());
    }
}

TEST_F(StoreFaults, AStaleLogGoesAsideWithItsDatabase) {
    WriteProfile();
    // A log left by a killed game beside a database that was replaced by junk.
    {
        PreferencesStore::Options options;
        // Both limits are put out of reach (1 << 30 ms is about twelve days), so the write of 6000
        // stays in the log instead of being folded into the database.
        options.checkpointPages = 1 << 20;
        options.idleCheckpointMs = 1 << 30;
        auto prefs = std::make_unique<PreferencesStore>(file(), options);
        prefs->SetInt("m_GoldCoin", 6000);
        // Copied while the store is still open, since SQLite normally folds in and deletes the log
        // when the last connection closes.
        std::filesystem::copy_file(file().string() + "-wal", dir / "wal-copy");
    }
    // The junk goes in only after the store has closed, and the saved log is then put back under
    // the name SQLite pairs with this database.
    mergetd_test::WriteBytes(file(), mergetd_test::Utf8(std::string(4096, 'J')));
    std::filesystem::copy_file(dir / "wal-copy", file().string() + "-wal");
    engine::LogCapture log;
    PreferencesStore prefs(file());
    EXPECT_EQ(log.Count("was damaged"), 1);
    EXPECT_EQ(mergetd_test::FilesStartingWith(dir, "prefs.sqlite-wal.damaged-").size(), 1u);
    // Nothing of the old log was replayed into the fresh store.
    EXPECT_TRUE(prefs.Entries().empty());
}

TEST_F(StoreFaults, AWrongKindOrOutOfRangeValueReadsAsTheDefaultWithOneWarningNamingTheKey) {
    { PreferencesStore prefs(file()); }
    // Each row is key, kind, value; the reads below match kind 0 to integers, 1 to floats and 2 to
    // strings. 99999999999999 does not fit a 32-bit int, 1e300 is beyond a float, x'00ff' is a
    // blob where text belongs, and 7 is no kind these reads use. Only the last row is good.
    RawSql(
        "INSERT INTO prefs VALUES('m_GoldCoin', 0, 'lots');"  // gold stored as text
        "INSERT INTO prefs VALUES('m_level', 0, 99999999999999);"
        "INSERT INTO prefs VALUES('m_UrbanMaterials', 0, 2.5);"
        "INSERT INTO prefs VALUES('my_ProfitTime', 1, 1e300);"
        "INSERT INTO prefs VALUES('OffLineTime', 2, x'00ff');"
        "INSERT INTO prefs VALUES('masonry', 7, 3);"
        "INSERT INTO prefs VALUES('mJobLevel', 0, 9);");
    PreferencesStore prefs(file());
    engine::LogCapture log;
    // The second pass must give the same answers without warning again. The default of 7 for
    // mJobLevel differs from the stored 9, so that check cannot pass by falling back.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(prefs.GetInt("m_GoldCoin", 16), 16);
        EXPECT_EQ(prefs.GetInt("m_level", 0), 0);
        EXPECT_EQ(prefs.GetInt("m_UrbanMaterials", 0), 0);
        EXPECT_EQ(prefs.GetFloat("my_ProfitTime", 0), 0);
        EXPECT_EQ(prefs.GetString("OffLineTime", "0"), "0");
        EXPECT_EQ(prefs.GetInt("masonry", 0), 0);
        EXPECT_EQ(prefs.GetInt("mJobLevel", 7), 9);
    }
    for (const char* key :
         {"m_GoldCoin", "m_level", "m_UrbanMaterials", "my_ProfitTime", "OffLineTime", "masonry"}) {
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, std::string("of ") + key + " is not"), 1)
            << key;
    }
    // Six bad keys, six lines in total: the good key adds nothing to the log.
    EXPECT_EQ(log.lines().size(), 6u);
    // The listing leaves them out; writing a good value mends the key.
    const auto entries = prefs.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "mJobLevel");
    prefs.SetInt("m_GoldCoin", 20);
    EXPECT_EQ(prefs.GetInt("m_GoldCoin", 16), 20);
}

TEST_F(StoreFaults, AReadOnlyStoreCreatesNothingAndReadsWhatIsThere) {
    PreferencesStore::Options readOnly;
    readOnly.readOnly = true;
    const auto absent = dir / "no" / "such" / "prefs.sqlite";
    {
        // Neither the file nor its parent directories exist. Opening still succeeds and reads give
        // defaults; only the write throws.
        PreferencesStore prefs(absent, readOnly);
        EXPECT_TRUE(prefs.Entries().empty());
        EXPECT_EQ(prefs.GetInt("m_GoldCoin", 16), 16);
        EXPECT_THROW(prefs.SetInt("m_GoldCoin", 1), engine::PreferencesError);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // The store behind Prefs() is shared by the whole process, so it is closed before and after
    // this use.
    engine::ClosePersistence();
    engine::OpenPersistence(dir / "profile", readOnly);
    EXPECT_FALSE(std::filesystem::exists(dir / "profile"));
    EXPECT_TRUE(engine::Prefs().Entries().empty());
    engine::ClosePersistence();

    { PreferencesStore(file()).SetInt("m_level", 4); }
    PreferencesStore prefs(file(), readOnly);
    EXPECT_EQ(prefs.GetInt("m_level"), 4);
    EXPECT_THROW(prefs.DeleteAll(), engine::PreferencesError);
    // A damaged store is reported, not moved: reading changes nothing.
    mergetd_test::WriteBytes(dir / "junk.sqlite", mergetd_test::Utf8(std::string(4096, 'J')));
    // Unlike a writable open, this one throws and leaves the file where it is. The trailing dot in
    // the prefix below matches names added beside the junk file, but not the junk file itself.
    EXPECT_THROW(PreferencesStore(dir / "junk.sqlite", readOnly), engine::PreferencesError);
    EXPECT_TRUE(mergetd_test::FilesStartingWith(dir, "junk.sqlite.").empty());
}

TEST_F(StoreFaults, TheDataDirectoryTheStoreAndTheSaveArePrivateToTheUser) {
    // Two levels are missing here, and both must be created with mode 0700, not just the last.
    const auto profile = dir / "share" / "mergetd";
    engine::OpenPersistence(profile);
    engine::OverrideDeviceUniqueIdentifier(std::string("0123456789abcdef0123456789abcdef"));
    // A write makes sure there is a log to inspect. The modes are read before ClosePersistence
    // because closing normally removes that log.
    engine::Prefs().SetInt("m_level", 1);
    Core::Data::EncryptedJsonSaver<TowerDefense::Game::GameDataStore>("save").Save({});
    // Called for the device-id file it leaves in the profile, whose mode is checked below.
    const std::string fallbackId = engine::DeviceIdentifierFrom({}, profile);
    EXPECT_EQ(Mode(dir / "share"), 0700);
    EXPECT_EQ(Mode(profile), 0700);
    EXPECT_EQ(Mode(profile / "prefs.sqlite"), 0600);
    EXPECT_EQ(Mode(profile / "prefs.sqlite-wal"), 0600);
    EXPECT_EQ(Mode(profile / "save"), 0600);
    EXPECT_EQ(Mode(profile / "device-id"), 0600);
    engine::OverrideDeviceUniqueIdentifier(std::nullopt);
    engine::ClosePersistence();
}

// The log is folded back long before it takes a megabyte, whether the game writes at its
// pace or in a burst that never pauses, with or without the background thread.
TEST_F(StoreFaults, TheLogStaysWellUnderAMegabyte) {
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background ? "background checkpoints" : "checkpoints on the writer");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        PreferencesStore::Options options;
        options.backgroundCheckpoints = background;
        PreferencesStore prefs(file(), options);
        for (int i = 0; i < 300; ++i)
            prefs.SetInt("TowerFragmentsDictionary" + std::to_string(i), i);
        std::uintmax_t largest = 0;
        // These rounds rewrite the same 41 keys, so the data itself stays small and a large log
        // can only mean that folding back fell behind.
        for (int i = 0; i < 6000; ++i) {
            prefs.SetInt("m_GoldCoin", i);
            prefs.SetString("key" + std::to_string(i % 40), std::string(100, 'x'));
            // Samples the log every 25 rounds, 240 times in all, while the store is open and
            // writing.
            if (i % 25 == 0)
                largest = std::max(largest, std::filesystem::file_size(file().string() + "-wal"));
        }
        RecordProperty(background ? "largest_log_background" : "largest_log_writer",
                       static_cast<int>(largest));
        EXPECT_LT(largest, 600u * 1024);
        EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 5999);
    }
}

}  // namespace
