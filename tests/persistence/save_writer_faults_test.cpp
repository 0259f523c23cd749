// The save writer under crashes and I/O errors at every step: the file always holds the
// old or the new save, errors are reported, and the next save works.
#include <gtest/gtest.h>

#include <cerrno>

#include "persistence_fixture.h"
#include "progression/DataStoreLoading.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameDataStore.h"
#include "scripted_file_operations.h"

using Core::Data::EncryptedJsonSaver;
using mergetd_test::ScriptedFileOperations;
using mergetd_test::SimulatedCrash;
using TowerDefense::Game::GameDataStore;
using Step = ScriptedFileOperations::Step;

namespace {

GameDataStore StoreWithLevel(const std::string& id, int stars) {
    GameDataStore store;
    store.CompleteLevel(id, stars);
    store.musicVolume = 0.25f;
    return store;
}

bool SameStore(const GameDataStore& a, const GameDataStore& b) {
    return a.masterVolume == b.masterVolume && a.sfxVolume == b.sfxVolume &&
           a.musicVolume == b.musicVolume && a.completedLevels == b.completedLevels;
}

class SaveWriterFaults : public mergetd_test::PersistenceTest {
protected:
    std::filesystem::path savePath() const { return dir / "save"; }

    // Saves `store` with the scripted operations installed, then puts the real ones back.
    void SaveWith(std::shared_ptr<ScriptedFileOperations> ops, const GameDataStore& store) {
        engine::SetFileOperations(ops);
        struct Restore {
            ~Restore() { engine::SetFileOperations(nullptr); }
        } restore;
        EncryptedJsonSaver<GameDataStore>("save").Save(store);
    }
};

TEST_F(SaveWriterFaults, ACrashAtAnyStepLeavesTheOldOrTheNewSave) {
    const GameDataStore oldStore = StoreWithLevel("old", 1), newStore = StoreWithLevel("new", 3);
    // Count the steps of one whole save.
    EncryptedJsonSaver<GameDataStore>("save").Save(oldStore);
    auto counter = std::make_shared<ScriptedFileOperations>();
    SaveWith(counter, oldStore);
    const int steps = counter->stepsTaken();
    // The replaced file becomes the previous generation just before the new one takes its
    // place.
    ASSERT_EQ(counter->steps(),
              (std::vector<Step>{Step::Open, Step::Write, Step::Flush, Step::Close, Step::Rename,
                                 Step::Rename, Step::SyncDirectory}));
    constexpr int kBetweenGenerations = 5;

    int sawOld = 0, sawNew = 0;
    for (int crashAt = 0; crashAt <= steps; ++crashAt) {
        SCOPED_TRACE("crash at step " + std::to_string(crashAt));
        EncryptedJsonSaver<GameDataStore>("save").Save(oldStore);
        auto ops = std::make_shared<ScriptedFileOperations>();
        ops->crashAt = crashAt;
        bool crashed = false;
        try {
            SaveWith(ops, newStore);
        } catch (const SimulatedCrash&) {
            crashed = true;
        }
        EXPECT_EQ(crashed, crashAt < steps);
        EXPECT_EQ(std::filesystem::exists(savePath()), crashAt != kBetweenGenerations);
        // The restarted game reads what the dead one left, as it does at start-up.
        log.clear();
        EncryptedJsonSaver<GameDataStore> saver("save");
        GameDataStore loaded;
        Core::Data::LoadOrResetDataStore(saver, loaded, [&] { saver.Save(loaded); });
        const bool isOld = SameStore(loaded, oldStore), isNew = SameStore(loaded, newStore);
        EXPECT_TRUE(isOld || isNew);
        sawOld += isOld;
        sawNew += isNew;
        // Until the new file is in place the old save stands; after it, the new one.
        EXPECT_EQ(isNew, crashAt > kBetweenGenerations);
        EXPECT_EQ(LogCount("Loaded the previous save"), crashAt == kBetweenGenerations ? 1 : 0);
        EXPECT_EQ(LogCount("Failed to load data"), 0);
        // And the restarted game saves normally over whatever the crash left behind.
        EncryptedJsonSaver<GameDataStore>("save").Save(newStore);
        ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(loaded));
        EXPECT_TRUE(SameStore(loaded, newStore));
        EXPECT_FALSE(std::filesystem::exists(dir / "save.tmp"));
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

TEST_F(SaveWriterFaults, InjectedErrorsAreReportedAndLeaveThePreviousFileByteForByte) {
    const GameDataStore oldStore = StoreWithLevel("old", 1), newStore = StoreWithLevel("new", 3);
    // The second rename puts the new file in place, after the old one became the previous
    // generation: failing, the old one goes back.
    const std::vector<std::pair<Step, int>> steps = {{Step::Open, 0},   {Step::Write, 0},
                                                     {Step::Flush, 0},  {Step::Close, 0},
                                                     {Step::Rename, 0}, {Step::Rename, 1}};
    for (const auto& [step, skip] : steps) {
        for (int code : {ENOSPC, EIO}) {
            SCOPED_TRACE("step " + std::to_string(static_cast<int>(step)) + " skip " +
                         std::to_string(skip) + " errno " + std::to_string(code));
            EncryptedJsonSaver<GameDataStore>("save").Save(oldStore);
            const auto before = mergetd_test::ReadBytes(savePath());
            auto ops = std::make_shared<ScriptedFileOperations>();
            ops->failStep = step;
            ops->failSkip = skip;
            ops->failCode = code;
            try {
                SaveWith(ops, newStore);
                ADD_FAILURE() << "the failure was not reported";
            } catch (const engine::FileError& e) {
                EXPECT_EQ(e.code(), code);
            }
            EXPECT_EQ(mergetd_test::ReadBytes(savePath()), before);
            EXPECT_FALSE(std::filesystem::exists(dir / "save.tmp"));
            // Play goes on: the next save works.
            EncryptedJsonSaver<GameDataStore>("save").Save(newStore);
            GameDataStore loaded;
            ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(loaded));
            EXPECT_TRUE(SameStore(loaded, newStore));
        }
    }
}

TEST_F(SaveWriterFaults, AFailedDirectoryFlushIsReportedWithTheNewFileInPlace) {
    EncryptedJsonSaver<GameDataStore>("save").Save(StoreWithLevel("old", 1));
    auto ops = std::make_shared<ScriptedFileOperations>();
    ops->failStep = Step::SyncDirectory;
    ops->failCode = EIO;
    EXPECT_THROW(SaveWith(ops, StoreWithLevel("new", 2)), engine::FileError);
    GameDataStore loaded;
    ASSERT_TRUE(EncryptedJsonSaver<GameDataStore>("save").Load(loaded));
    EXPECT_TRUE(SameStore(loaded, StoreWithLevel("new", 2)));
}

TEST_F(SaveWriterFaults, KeepingAsideNeverReplacesAnExistingFile) {
    mergetd_test::WriteBytes(savePath(), mergetd_test::Utf8("first"));
    const auto first = engine::KeepFileAside(savePath(), "unreadable");
    mergetd_test::WriteBytes(savePath(), mergetd_test::Utf8("second"));
    const auto second = engine::KeepFileAside(savePath(), "unreadable");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), dir);
    EXPECT_EQ(first.filename().string().rfind("save.unreadable-", 0), 0u) << first;
    EXPECT_EQ(mergetd_test::ReadBytes(first), mergetd_test::Utf8("first"));
    EXPECT_EQ(mergetd_test::ReadBytes(second), mergetd_test::Utf8("second"));
    EXPECT_FALSE(std::filesystem::exists(savePath()));
}

TEST_F(SaveWriterFaults, AnOversizedFileIsRefusedBeforeItIsRead) {
    mergetd_test::WriteBytes(savePath(), std::vector<std::uint8_t>(11, 'x'));
    engine::FileInputStream stream(savePath(), 10);
    try {
        stream.ReadToEnd();
        FAIL();
    } catch (const engine::FileError& e) {
        EXPECT_EQ(e.code(), EFBIG);
    }
}

}  // namespace
