// A child process plays a scripted session (preference writes and saves of the file) and is
// killed with SIGKILL at a random moment, again and again. After every kill, every value the
// child saw acknowledged must be there, and the save file must decode to the last
// acknowledged save or the one that was being written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "persistence_fixture.h"
#include "progression/DataStoreLoading.h"
#include "progression/EncryptedJsonSaver.h"
#include "progression/GameDataStore.h"
#include "progression/SavedValues.h"

using Core::Data::EncryptedJsonSaver;
using TowerDefense::Game::GameDataStore;

namespace {

// One acknowledgement: after `value` was stored under slot `slot` (a slot per key, and
// slot kSaveSlot for the save file).
struct Ack {
    int slot;
    int value;
};
constexpr int kKeySlots = 24;
constexpr int kSaveSlot = kKeySlots;

std::string KeyOf(int slot) {
    return "key" + std::to_string(slot);
}

// The child's session. Continues from the stored counter so values only grow across runs.
[[noreturn]] void PlaySession(const std::filesystem::path& dataDir, int ackFd) {
    engine::PreferencesStore::Options options;
    options.checkpointPages = 16;  // checkpoint often, so kills land inside checkpoints too
    options.idleCheckpointMs = 50;
    engine::OpenPersistence(dataDir, options);
    engine::PreferencesStore& prefs = engine::Prefs();
    EncryptedJsonSaver<GameDataStore> saver("save");
    auto ack = [&](int slot, int value) {
        const Ack a{slot, value};
        if (::write(ackFd, &a, sizeof a) != sizeof a) ::_exit(3);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = prefs.GetInt("counter") + 1; std::chrono::steady_clock::now() < deadline; ++i) {
        const int slot = i % kKeySlots;
        switch (slot % 3) {
            case 0:
                prefs.SetInt(KeyOf(slot), i);
                break;
            case 1:
                prefs.SetFloat(KeyOf(slot), static_cast<float>(i));
                break;
            default:
                prefs.SetString(KeyOf(slot), std::to_string(i));
                break;
        }
        ack(slot, i);
        prefs.SetInt("counter", i);
        if (i % 5 == 0) {
            GameDataStore store;
            store.CompleteLevel("level", i);
            store.musicVolume = static_cast<float>(i % 100) / 100.0f;
            saver.Save(store);
            ack(kSaveSlot, i);
        }
    }
    ::_exit(0);
}

int StoredValue(engine::PreferencesStore& prefs, int slot) {
    switch (slot % 3) {
        case 0:
            return prefs.GetInt(KeyOf(slot), -1);
        case 1:
            return static_cast<int>(prefs.GetFloat(KeyOf(slot), -1));
        default: {
            int v = -1;
            return TowerDefense::Game::TryParseWholeInt(prefs.GetString(KeyOf(slot), "-1"), v) ? v
                                                                                               : -2;
        }
    }
}

TEST(CrashLoop, EveryAcknowledgedValueSurvivesSigkillAndTheSaveDecodesOldOrNew) {
    const auto dir = mergetd_test::MakeTempDir("crashloop");
    engine::OverrideDeviceUniqueIdentifier(std::string("0123456789abcdef0123456789abcdef"));
    std::mt19937 random(20240601);
    std::map<int, int> acked;  // slot -> highest acknowledged value, over all runs
    // Kills land from the start of the open to a few saves in, however slow this machine is
    // today: the range is measured on a first session, run until its first save.
    int rangeUs = 20000;
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            PlaySession(dir, fds[1]);
        }
        ::close(fds[1]);
        Ack a{};
        while (::read(fds[0], &a, sizeof a) == sizeof a && a.slot != kSaveSlot) {
            acked[a.slot] = std::max(acked[a.slot], a.value);
        }
        const auto firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        while (::read(fds[0], &a, sizeof a) == sizeof a)
            acked[a.slot] = std::max(acked[a.slot], a.value);
        ::close(fds[0]);
        rangeUs = std::max<int>(rangeUs,
                                static_cast<int>(std::min<long long>(firstSave * 3 / 2, 1000000)));
        RecordProperty("kill_range_us", rangeUs);
    }
    std::uniform_int_distribution<int> delayUs(0, rangeUs);
    constexpr int kRuns = 300;
    int effectiveRuns = 0, previousLoads = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            PlaySession(dir, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

        Ack a;
        bool any = false;
        while (::read(fds[0], &a, sizeof a) == sizeof a) {
            acked[a.slot] = std::max(acked[a.slot], a.value);
            any = true;
        }
        ::close(fds[0]);
        effectiveRuns += any;

        // The restarted game.
        engine::OpenPersistence(dir);
        engine::PreferencesStore& prefs = engine::Prefs();
        for (const auto& [slot, value] : acked) {
            if (slot == kSaveSlot) continue;
            const int stored = StoredValue(prefs, slot);
            ASSERT_GE(stored, value) << KeyOf(slot) << " lost an acknowledged value";
            ASSERT_EQ(stored % kKeySlots, slot) << KeyOf(slot) << " holds a value never written";
        }
        // The save as the game loads it at start-up (a kill between the two renames of a
        // save leaves only the previous generation); nothing may need a reset.
        GameDataStore store;
        EncryptedJsonSaver<GameDataStore> saver("save");
        engine::LogCapture log;
        Core::Data::LoadOrResetDataStore(saver, store, [] {});
        ASSERT_EQ(log.Count("Failed to load data"), 0) << "the save file does not decode";
        ASSERT_TRUE(mergetd_test::FilesStartingWith(dir, "save.unreadable-").empty());
        ASSERT_TRUE(mergetd_test::FilesStartingWith(dir, "save.prev.unreadable-").empty());
        previousLoads += log.Count("Loaded the previous save");
        if (acked.count(kSaveSlot)) {
            ASSERT_EQ(store.completedLevels.size(), 1u) << "the save file is gone";
            const int saved = store.completedLevels[0].numberOfStars;
            // The last acknowledged save or a later one (being written, or done but not yet
            // acknowledged when a kill came); "counter" is stored before each save.
            ASSERT_GE(saved, acked[kSaveSlot]);
            ASSERT_LE(saved, prefs.GetInt("counter"));
            ASSERT_EQ(saved % 5, 0);
            ASSERT_EQ(store.musicVolume, static_cast<float>(saved % 100) / 100.0f);
        }
        engine::ClosePersistence();
    }
    // Most kills must land after the child got going, or the loop proves little.
    EXPECT_GT(effectiveRuns, kRuns / 2);
    EXPECT_GT(acked[kSaveSlot], 0);
    RecordProperty("effective_runs", effectiveRuns);
    RecordProperty("previous_generation_loads", previousLoads);
    engine::OverrideDeviceUniqueIdentifier(std::nullopt);
    std::filesystem::remove_all(dir);
}

}  // namespace
