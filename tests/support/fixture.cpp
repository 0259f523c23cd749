#include "tests/support/fixture.h"

#include <unistd.h>

#include <atomic>
#include <random>
#include <string>

#include "platform/core/random.h"
#include "platform/persistence/persistence.h"

namespace mergetd::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_Path = std::filesystem::temp_directory_path() /
             ("mergetd-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(rd()));
    std::filesystem::create_directories(m_Path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

namespace {
std::unique_ptr<TempDir>& FixtureDir() {
    static std::unique_ptr<TempDir> dir;
    return dir;
}
}  // namespace

void EngineTest::SetUp() {
    log = std::make_unique<engine::LogCapture>();
    engine::Log::SetConsoleThreshold(engine::LogLevel::Error);
    engine::Random::Seed(12345);
    wallClock = std::make_shared<engine::ManualWallClock>();
    engine::SetWallClock(wallClock);
    FixtureDir() = std::make_unique<TempDir>();
    dataDir = FixtureDir()->path();
    engine::OpenPersistence(dataDir);
    engine =
        std::make_unique<engine::Engine>(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
}

void EngineTest::TearDown() {
    engine.reset();
    engine::ClosePersistence();
    engine::SetWallClock(nullptr);
    FixtureDir().reset();
    log.reset();
}

}  // namespace mergetd::test
