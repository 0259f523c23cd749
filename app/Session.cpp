/*
 * Replays a recorded session without a window and reports what happens in it. The recording
 * supplies the seed, screen, speed, clock steps and input, and these are put in place before the
 * first scene loads, so that the scene starts under the recorded conditions. Frames then run until
 * the recorded steps are used up, and the closing line is written while the engine still exists.
 */
#include "app/Session.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Replay.h"
#include "content/TowerPanels.h"
#include "content/LevelCore.h"
#include "content/MainScreen.h"
#include "content/Overlay.h"
#include "content/Presentation.h"
#include "content/Weapons.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/font.h"
#ifdef MERGETD_HAVE_SDL
#include "app/WindowModule.h"
#endif

namespace app {

namespace {

// Text is laid out with the real font's metrics when it can be had, as the window does.
std::shared_ptr<engine::IFont> MetricsFont(const Options& options) {
#ifdef MERGETD_HAVE_SDL
    return app::MetricsFontFromModule(options);
#else
    return nullptr;
#endif
}

}  // namespace

int RunReplayHeadless(const Options& options) {
    Session session;
    std::string error;
    if (!LoadSession(options.replayFile, session, error)) {
        std::cerr << "mergetd: " << error << "\n";
        return 1;
    }
    Report report(options.reportFile);
    if (!report.ok()) {
        std::cerr << "mergetd: cannot write the report file '" << options.reportFile << "'\n";
        return 1;
    }
    const SessionHeader& h = session.header;
    // A mismatch gives a warning and the replay still runs. A recording without a digest is not
    // compared.
    if (!h.profileDigest.empty() && h.profileDigest != ProfileDigest())
        std::cerr << "mergetd: the profile differs from the one the session was recorded "
                     "with; the replay will not end the same\n";
    if (session.shownFrames < 0)
        std::cerr << "mergetd: the recording was cut short; replaying what it holds\n";

    engine::Random::Seed(h.seed);
    engine::Screen::SetSize(h.screenWidth, h.screenHeight);
    auto clock = std::make_unique<ReplayFrameClock>(session.steps);
    // The engine takes over the clock, so this plain pointer is kept to ask when the steps run
    // out; it must not be used once eng is gone.
    ReplayFrameClock* steps = clock.get();
    engine::Engine eng(std::move(clock));
    eng.SetGameSpeed(h.speed);
    auto font = MetricsFont(options);
    if (font) engine::Fonts::SetCurrent(font);

    engine::InputSystem& input = eng.Service<engine::InputSystem>();
    input.mousePresent = h.mousePresent;
    ReplayInput replay(std::move(session.events));
    eng.AddSystem(&replay);
    replay.Start(input);

    content::RegisterPresentation();
    content::EnableDemoWeapons(options.demoWeapons);
    content::EnableDeveloperTools(options.developer);
    content::RegisterScenes(eng);
    // As the window that recorded it: the same video provider and the tutorial it met.
    content::InstallRewardedVideo(eng, options.ads);
    content::EnableGuide(true);
    content::CreateDebugOverlay();
    AttachSessionReport(report, eng);
    eng.LoadScene(content::FirstScene(eng));
    while (!steps->done()) eng.RunFrame();
    EmitSessionEnd(report, eng);
    // The engine was given a plain pointer, and replay, declared after eng, is destroyed before
    // it, so it is taken out first.
    eng.RemoveSystem(&replay);
    if (font && &engine::Fonts::current() == font.get()) engine::Fonts::SetCurrent(nullptr);
    return 0;
}

}  // namespace app
