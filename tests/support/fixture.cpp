/*
 * Gives a test a fresh engine on a throwaway data directory, then reports the engine objects that
 * outlive it. SetUp notes the next instance id before it makes anything; TearDown destroys the
 * engine first and then lists live objects from that id upward, leaving out templates and
 * prototypes. The temporary directory is held in a function-local static, through which SetUp and
 * TearDown share it.
 */
#include "tests/support/fixture.h"

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <typeinfo>

#include "platform/core/entity.h"
#include "platform/core/random.h"
#include "platform/core/template.h"
#include "platform/persistence/persistence.h"

namespace mergetd::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process id separates test processes running side by side, the counter separates
    // directories made within one process, and the random number covers a directory left behind
    // under a reused process id.
    m_Path = std::filesystem::temp_directory_path() /
             ("mergetd-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(rd()));
    std::filesystem::create_directories(m_Path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec; an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(m_Path, ec);
}

namespace {
std::unique_ptr<TempDir>& FixtureDir() {
    static std::unique_ptr<TempDir> dir;
    return dir;
}
}  // namespace

namespace {
// Templates are authored data that may well outlive a test (a fixture member, a shared
// library); what must not outlive the engine are the objects it ran.
bool IsAuthoredData(const engine::Object& o) {
    if (dynamic_cast<const engine::Template*>(&o)) return true;
    const engine::Entity* e = dynamic_cast<const engine::Entity*>(&o);
    if (!e) {
        if (auto* c = dynamic_cast<const engine::Component*>(&o)) e = &c->entity();
    }
    return e && e->isPrototype();
}

std::string TypeName(const engine::Object& o) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(o).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : typeid(o).name();
    // The demangled text is malloc'd, so it needs free; when demangling fails the pointer is null,
    // which free accepts.
    std::free(readable);
    return name;
}
}  // namespace

std::string DescribeObjectsMadeSince(int firstInstanceId) {
    std::string text;
    size_t count = 0;
    engine::ObjectTable::ForEachLive([&](const engine::Object& o) {
        if (o.GetInstanceID() < firstInstanceId || IsAuthoredData(o)) return;
        // A long list says nothing more than its first few lines.
        if (++count <= 20)
            text += "  #" + std::to_string(o.GetInstanceID()) + " " +
                    (o.name.empty() ? std::string("(unnamed)") : o.name) + " (" + TypeName(o) +
                    ")\n";
    });
    // The count runs on past the 20 listed lines: 23 survivors give 20 lines and "and 3 more".
    if (count > 20) text += "  and " + std::to_string(count - 20) + " more\n";
    return text;
}

void EngineTest::SetUp() {
    m_FirstInstanceId = engine::Object::NextInstanceID();
    log = std::make_unique<engine::LogCapture>();
    engine::Log::SetConsoleThreshold(engine::LogLevel::Error);
    engine::Random::Seed(12345);
    wallClock = std::make_shared<engine::ManualWallClock>();
    engine::SetWallClock(wallClock);
    FixtureDir() = std::make_unique<TempDir>();
    dataDir = FixtureDir()->path();
    // Persistence opens before the engine is made and closes after it is destroyed, so the store
    // is open for the engine's whole life.
    engine::OpenPersistence(dataDir);
    engine =
        std::make_unique<engine::Engine>(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
}

void EngineTest::TearDown() {
    engine.reset();
    const std::string left = DescribeObjectsMadeSince(m_FirstInstanceId);
    if (!left.empty())
        ADD_FAILURE() << "engine objects made by this test outlived its engine:\n" << left;
    engine::ClosePersistence();
    engine::SetWallClock(nullptr);
    FixtureDir().reset();
    log.reset();
}

}  // namespace mergetd::test
