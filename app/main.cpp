#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/Headless.h"
#include "app/Options.h"
#include "app/Profile.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/persistence/persistence.h"

#ifdef MERGETD_HAVE_SDL
#include "app/WindowModule.h"
#endif

namespace {

// The system clock moved by --clock-offset, for scripted checks of the timers that pay.
class OffsetWallClock final : public engine::IWallClock {
public:
    explicit OffsetWallClock(long long offset) : m_Offset(offset) {}
    int64_t UtcNowSeconds() const override { return m_System.UtcNowSeconds() + m_Offset; }
    int64_t UtcNowMilliseconds() const override {
        return m_System.UtcNowMilliseconds() + m_Offset * 1000;
    }
    int LocalOffsetSeconds(int64_t utcSeconds) const override {
        return m_System.LocalOffsetSeconds(utcSeconds - m_Offset);
    }

private:
    engine::SystemWallClock m_System;
    long long m_Offset;
};

[[maybe_unused]] bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::ParseOptions(argc, argv, options, error)) {
        std::cerr << "mergetd: " << error << "\n" << app::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << app::Usage();
        return 0;
    }
    engine::Log::SetConsoleThreshold(options.verbose ? engine::LogLevel::Info
                                                     : engine::LogLevel::Warning);
    // The assets root: --assets, else the MERGETD_ASSETS setting, else the built-in default.
    if (!options.assetsDir.empty()) {
        engine::Resources::SetAssetsRoot(options.assetsDir);
    } else if (const char* env = std::getenv("MERGETD_ASSETS"); env && *env) {
        engine::Resources::SetAssetsRoot(env);
    }
    if (!options.recordFile.empty() && !options.replayFile.empty()) {
        std::cerr << "mergetd: --record and --replay cannot be used together\n" << app::Usage();
        return 2;
    }
    // A recording keeps its seed, so a time-seeded session is still replayable.
    if (!options.recordFile.empty() && !options.seed) options.seed = static_cast<unsigned long long>(
            std::chrono::system_clock::now().time_since_epoch().count());
    if (options.seed) {
        engine::Random::Seed(*options.seed);
    } else if (!options.screenshotFile.empty()) {
        // The same flags give the same picture.
        engine::Random::Seed(0);
    } else {
        engine::Random::SeedFromTime();
    }
    if (!app::InstallSessionClock(options, error)) {
        std::cerr << "mergetd: " << error << "\n";
        return 1;
    }
    if (options.clockOffset != 0)
        engine::SetWallClock(std::make_shared<OffsetWallClock>(options.clockOffset));
    try {
        // Printing alone only looks: it opens the store read-only and creates nothing.
        engine::PreferencesStore::Options store;
        store.readOnly = options.printProfile && !options.resetProfile && !options.startLevel;
        engine::OpenPersistence(options.dataDir.empty() ? engine::DefaultDataDirectory()
                                                        : std::filesystem::path(options.dataDir),
                                store);
        // The reset comes first: a level asked for with it is set on the fresh profile.
        if (options.resetProfile) app::ResetProfile();
        if (options.startLevel) engine::Prefs().SetInt("m_level", *options.startLevel);
        if (options.printProfile) {
            const int printed = app::PrintProfile(std::cout);
            engine::ClosePersistence();
            return printed;
        }

        int rc = -1;
#ifdef MERGETD_HAVE_SDL
        // Scripted gestures are a headless run by nature.
        const bool headless = options.headless || !options.inputScript.empty();
        if (!headless && HaveDisplay()) rc = app::RunWindowMode(options);
        if (rc == -1 && !headless && options.screenshotFile.empty())
            std::cerr << "mergetd: no display available, running headless\n";
#endif
        // A picture needs a window: running headless instead would write nothing and look
        // like success.
        if (rc == -1 && !options.screenshotFile.empty()) {
            std::cerr << "mergetd: --screenshot needs a display, and none is available "
                         "(set DISPLAY, or run under xvfb-run)\n";
            engine::ClosePersistence();
            return 1;
        }
        if (rc == -1 && !options.recordFile.empty()) {
            std::cerr << "mergetd: --record records a window session and needs a display\n";
            engine::ClosePersistence();
            return 1;
        }
        if (rc == -1 && !options.replayFile.empty()) rc = app::RunReplayHeadless(options);
        if (rc == -1 && !options.inputScript.empty()) rc = app::RunInputScript(options);
        if (rc == -1) rc = app::RunHeadless(options);
        engine::ClosePersistence();
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "mergetd: " << e.what() << "\n";
        return 1;
    }
}
