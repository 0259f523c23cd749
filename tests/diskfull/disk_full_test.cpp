// A full disk on a real, small file system (a 264 KB tmpfs, mounted for the test; the
// tests skip where mounting is not allowed, so the ordinary suite needs no root): the store
// keeps every refused write in memory and writes it once there is room, the game runs to
// its end, the old save stays byte for byte, and the store reopens with every value that
// was acknowledged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/preferences_store.h"
#include "tests/support/fixture.h"
#include "tests/support/game_run.h"

namespace {

using Result = mergetd::test::GameRun;
using mergetd::test::RunGame;

engine::Bytes ReadFile(const std::filesystem::path& p) {
    return engine::PosixFileOperations().ReadAll(p, SIZE_MAX);
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint = outside.path() / "disk";
        std::filesystem::create_directory(mountPoint);
        // 200 KB for the database, its log and the test's ballast, and the 64 KB the store's
        // write ring reserves when it is made: with less, the log's first commits after the
        // ballast met a full disk whenever the checkpoint thread was slow to empty it.
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=264k,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                         << "); this check needs root";
        }
        mounted = true;
        profile = mountPoint / "profile";
    }
    void TearDown() override {
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }

    // Takes every byte left on the small disk (or, with a size, that much of it).
    void Fill(const char* name = "filler", std::size_t bytes = SIZE_MAX) {
        const std::filesystem::path filler = mountPoint / name;
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        std::size_t done = 0;
        for (std::size_t chunk : {std::size_t{4096}, std::size_t{512}, std::size_t{1}}) {
            while (done < bytes && ::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk))
                done += chunk;
        }
        ::close(fd);
        if (bytes != SIZE_MAX) return;
        struct Probe {
            int fd;
            ~Probe() { ::close(fd); }
        } probe{::open((mountPoint / "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)};
        ASSERT_LT(::write(probe.fd, "x", 1), 1) << "the disk still has room";
    }
    void Free() {
        std::filesystem::remove(mountPoint / "filler");
        std::filesystem::remove(mountPoint / "ballast");
    }

    nlohmann::json Profile() {
        const Result r = RunGame("--print-profile --data-dir " + profile.string());
        EXPECT_EQ(r.status, 0) << r.output;
        const size_t at = r.output.rfind("\n{") != std::string::npos ? r.output.rfind("\n{") + 1
                                                                     : r.output.find('{');
        return nlohmann::json::parse(r.output.substr(at, r.output.find('\n', at) - at));
    }

    mergetd::test::TempDir outside;
    std::filesystem::path mountPoint, profile;
    bool mounted = false;
};

TEST_F(DiskFull, RefusedWritesAreHeldReadBackAndWrittenWhenThereIsRoomAgain) {
    std::filesystem::create_directory(profile);
    const auto file = profile / "prefs.sqlite";
    std::map<std::string, int> written, acknowledged;
    engine::LogCapture log;
    {
        engine::PreferencesStore prefs(file);
        prefs.WriteAtomically([&] {
            for (int i = 0; i < 40; ++i) prefs.SetInt("key" + std::to_string(i), i);
        });
    }
    // The store's log keeps the space it once took, so part of the disk is taken first:
    // freeing it later gives room for the database to grow.
    Fill("ballast", 60 * 1024);
    {
        // A settled store, as a long-played game has: the database holds every key (closing
        // folded the log into it) and the log file has room for a few commits.
        engine::PreferencesStore prefs(file);
        // (Strings are written to the database itself, ints to the write ring.)
        for (int i = 0; i < 10; ++i) prefs.SetString("key" + std::to_string(i), "50");
        acknowledged = written = {};
        Fill();
        // An int goes to the write ring, whose room was taken when the store opened.
        prefs.SetInt("m_GoldCoin", 7);
        EXPECT_EQ(prefs.UnwrittenCount(), 0u);
        written["m_GoldCoin"] = acknowledged["m_GoldCoin"] = 7;
        // Changing values only (strings, which go to the database itself): a refused write
        // waits for the log to be checkpointed and emptied, which needs no new space, and the
        // next write takes it along.
        int heldThenWritten = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::string key = "key" + std::to_string(i % 40);
            const bool wasHeld = prefs.UnwrittenCount() > 0;
            prefs.SetString(key, std::to_string(100 + i));
            written[key] = 100 + i;
            if (prefs.UnwrittenCount() == 0) {
                acknowledged = written;
                heldThenWritten += wasHeld;
            }
            ASSERT_EQ(prefs.GetString(key), std::to_string(100 + i));
            // The game writes at its frame pace; give the checkpoint thread that time.
            if (prefs.UnwrittenCount() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(heldThenWritten, 0);
        RecordProperty("held_then_written_on_the_full_disk", heldThenWritten);
        int held = 0;
        // Old keys change; new keys with long values need pages the disk does not have.
        for (int i = 0; i < 3000; ++i) {
            const bool grows = i % 30 == 0;
            const std::string key =
                grows ? "new" + std::to_string(i) : "key" + std::to_string(i % 40);
            if (grows) {
                prefs.SetString(key, std::string(200, 'v'));
            } else {
                prefs.SetInt(key, 1000 + i);
            }
            written[key] = 1000 + i;
            if (prefs.UnwrittenCount() == 0) {
                acknowledged = written;
            } else {
                ++held;
            }
            // Every read sees the last value written, held or stored.
            if (!grows) ASSERT_EQ(prefs.GetInt(key), 1000 + i);
            ASSERT_TRUE(prefs.HasKey(key));
        }
        ASSERT_GT(held, 0) << "the disk never refused a write";
        RecordProperty("writes_held", held);
        // Once per kind of failure, not once per write.
        EXPECT_GE(log.Count(engine::LogLevel::Error, "Cannot write"), 1);
        EXPECT_LE(log.Count(engine::LogLevel::Error, "Cannot write"), 3);
        EXPECT_LT(std::filesystem::file_size(profile / "prefs.sqlite-wal"), 200u * 1024);

        // Room again: the next write takes everything held with it.
        Free();
        prefs.SetInt("after", 1);
        EXPECT_EQ(prefs.UnwrittenCount(), 0u);
        acknowledged = written;
        EXPECT_EQ(log.Count("again"), 1);
    }
    engine::PreferencesStore prefs(file);
    for (const auto& [key, value] : acknowledged) {
        ASSERT_TRUE(prefs.HasKey(key)) << key;
        if (key.rfind("key", 0) == 0) EXPECT_EQ(prefs.GetInt(key), value) << key;
    }
    EXPECT_EQ(prefs.GetInt("m_GoldCoin"), 7);
    EXPECT_EQ(prefs.GetInt("after"), 1);
}

TEST_F(DiskFull, TheGameRunsToItsEndAndKeepsTheOldSaveAndEveryAcknowledgedValue) {
    const std::string dataDir = "--data-dir " + profile.string();
    const Result first = RunGame("--headless --seconds 8 --start-level 3 " + dataDir);
    ASSERT_EQ(first.status, 0) << first.output;
    const nlohmann::json before = Profile();
    const engine::Bytes save = ReadFile(profile / "save");

    Fill();
    const Result full = RunGame("--headless --levels 3 " + dataDir);
    EXPECT_EQ(full.status, 0) << full.output;
    EXPECT_NE(full.output.find("totals"), std::string::npos) << full.output;
    EXPECT_EQ(full.output.find("disk I/O error"), std::string::npos) << full.output;
    EXPECT_EQ(ReadFile(profile / "save"), save);

    Free();
    const nlohmann::json after = Profile();
    for (const auto& [key, value] : before["preferences"].items())
        EXPECT_TRUE(after["preferences"].contains(key)) << key;
    EXPECT_GE(after["preferences"]["m_level"].get<int>(),
              before["preferences"]["m_level"].get<int>());
    EXPECT_EQ(after["save"], before["save"]);
}

TEST_F(DiskFull, WithNoRoomAtAllTheStartSaysTheDiskIsFull) {
    Fill();
    const Result r = RunGame("--headless --seconds 1 --data-dir " + profile.string());
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
    EXPECT_NE(r.output.find("the disk is full"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("disk I/O error"), std::string::npos) << r.output;
}

}  // namespace
