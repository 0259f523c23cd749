#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace mergetd::test {

// A fresh engine per test: fixed 1/60 s frames, a manual wall clock, a seeded random source,
// a captured log and a temporary data directory. A test fails when engine objects it made are
// still alive once its engine is gone: whatever outlives the engine holds dangling state.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Frames of 1/60 s until at least this much scaled time has passed.
    void RunSeconds(double seconds) { engine->RunSeconds(seconds); }
    void RunFrames(int n) { engine->RunFrames(n); }

    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<engine::ManualWallClock> wallClock;
    std::unique_ptr<engine::LogCapture> log;
    std::filesystem::path dataDir;

private:
    int m_FirstInstanceId = 0;
};

// Names the engine objects made since the given instance id that are still alive, one a line
// (empty when there are none).
std::string DescribeObjectsMadeSince(int firstInstanceId);

// A unique empty directory under the system's temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

}  // namespace mergetd::test
