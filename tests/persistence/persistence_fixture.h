/*
 * Supplies temporary directories, raw file access and a ready-made fixture to the persistence
 * tests. The fixture opens persistence on a fresh directory, then replaces process-wide settings
 * such as the device identifier and wall clock, and undoes all of it after each test so that
 * nothing leaks into the next. The free helpers don't depend on the fixture.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/persistence/device_id.h"
#include "platform/persistence/file_operations.h"
#include "platform/persistence/persistence.h"

namespace mergetd_test {

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("mergetd-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the trailing X's in place, which is why the pattern is a writable string
    // and is itself the result. The caller removes the directory.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
    return engine::PosixFileOperations().ReadAll(p, SIZE_MAX);
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    engine::PosixFileOperations ops;
    const int fd = ops.OpenForWrite(p);
    ops.Write(fd, bytes);
    ops.Close(fd);
}

inline std::vector<std::uint8_t> Utf8(std::string_view s) {
    return {s.begin(), s.end()};
}

// Files in `dir` whose name starts with `prefix`.
inline std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                            const std::string& prefix) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // Searching backwards from position 0 can match only at the start of the name. The order
        // of the results is whatever the directory iterator gives.
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
}

// Leaves out the disk flushes where a test is about content, not durability.
class NoFlushFileOperations : public engine::PosixFileOperations {
public:
    void Flush(Handle) override {}
    void SyncDirectory(const std::filesystem::path&) override {}
};

// A temporary data directory opened as the persistent data directory, a fixed device
// identifier, a manual wall clock, and the save log captured.
class PersistenceTest : public ::testing::Test {
protected:
    static constexpr const char* kDeviceId = "0123456789abcdef0123456789abcdef";

    void SetUp() override {
        dir = MakeTempDir("persist");
        engine::OpenPersistence(dir);
        engine::OverrideDeviceUniqueIdentifier(std::string(kDeviceId));
        clock = std::make_shared<engine::ManualWallClock>();
        engine::SetWallClock(clock);
        // Added last, so lines logged while persistence opens are not captured. The sink holds
        // `this` and must be removed before the fixture goes away.
        m_Sink = engine::Log::AddSink(
            [this](engine::LogLevel, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        engine::Log::RemoveSink(m_Sink);
        // SetUp installs no file operations; this clears any that a test has put in.
        engine::SetFileOperations(nullptr);
        engine::SetWallClock(nullptr);
        engine::OverrideDeviceUniqueIdentifier(std::nullopt);
        // Closed before the directory is deleted, so the store is not left open on removed files.
        engine::ClosePersistence();
        std::filesystem::remove_all(dir);
    }

    int LogCount(std::string_view text) const {
        int n = 0;
        // Counts matching lines, not occurrences: a line with the text twice adds one.
        for (const auto& line : log) n += line.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path dir;
    std::shared_ptr<engine::ManualWallClock> clock;
    std::vector<std::string> log;

private:
    int m_Sink = 0;
};

}  // namespace mergetd_test
