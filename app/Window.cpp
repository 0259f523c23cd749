#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "app/AutoBuild.h"
#include "app/Headless.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "content/TowerPanels.h"
#include "content/LevelCore.h"
#include "content/MainScreen.h"
#include "content/Overlay.h"
#include "content/Presentation.h"
#include "content/Weapons.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/render_data.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/navigation/navigation.h"
#include "platform/render/camera.h"
#include "platform/sdl/sdl_backend.h"

namespace app {

namespace {

// Keeps a view of the level while the scene brings no camera of its own (a scene camera
// marked main always wins over this one): each time a scene becomes active it frames the
// walkable region, or else every shape, from above and in front.
class FallbackCamera : public engine::Component {
public:
    void OnCreate() override {
        m_Camera = entity().AddComponent<engine::Camera>();
        m_Camera->isMain = false;
        m_Camera->fieldOfView = 50;
        Frame();
    }
    void OnLateTick() override {
        const std::string& scene = engine::Engine::instance().activeSceneName();
        if (scene != m_Scene) {
            m_Scene = scene;
            Frame();
        }
    }

private:
    void Frame() {
        glm::vec3 lo(1e9f), hi(-1e9f);
        auto grow = [&](const glm::vec3& p) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        };
        engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
            if (!e.activeInHierarchy()) return;
            if (auto* s = e.GetComponent<engine::NavMeshSurface>())
                for (const glm::vec3& v : s->vertices) grow(e.transform().TransformPoint(v));
        });
        if (lo.x > hi.x) {
            engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
                if (e.activeInHierarchy() && e.GetComponent<engine::ShapeRenderer>())
                    grow(e.transform().position());
            });
        }
        if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
        const glm::vec3 centre = (lo + hi) * 0.5f;
        const float halfX = std::max(4.0f, (hi.x - lo.x) * 0.5f + 3.0f);
        const float halfZ = std::max(4.0f, (hi.z - lo.z) * 0.5f + 3.0f);
        // Far enough that both the width (through the narrow portrait angle) and the depth fit.
        const float vFov = glm::radians(m_Camera->fieldOfView);
        const float hFov = 2.0f * std::atan(std::tan(vFov * 0.5f) * m_Camera->aspect());
        const float pitch = glm::radians(60.0f);
        const float distance = std::max(halfX / std::tan(hFov * 0.5f),
                                        halfZ * std::sin(pitch) / std::tan(vFov * 0.5f)) +
                               2.0f;
        transform().SetPosition(centre +
                                glm::vec3(0, std::sin(pitch), -std::cos(pitch)) * distance);
        transform().LookAt(centre);
    }

    engine::Camera* m_Camera = nullptr;
    std::string m_Scene;
};

}  // namespace

// The window mode. Answers -1 when no window can be opened (the caller then runs headless),
// 1 when the font is missing or the screenshot cannot be written, 0 otherwise.
int RunWindow(const Options& options) {
    std::string error;
    // No Chinese font is an error of its own: the game cannot show its texts.
    if (engine::sdl::FindChineseFont(options.fontFile, error).empty()) {
        std::cerr << "mergetd: " << error << "\n";
        return 1;
    }
    const bool screenshot = !options.screenshotFile.empty();
    Report report(options.reportFile);
    if (!report.ok()) {
        std::cerr << "mergetd: cannot write the report file '" << options.reportFile << "'\n";
        return 1;
    }
    Session replaySession;
    const bool replaying = !options.replayFile.empty();
    if (replaying && !LoadSession(options.replayFile, replaySession, error)) {
        std::cerr << "mergetd: " << error << "\n";
        return 1;
    }
    // A screenshot run steps fixed frames, so that frame N shows the same moment every time.
    std::unique_ptr<engine::IFrameClock> clock;
    ReplayFrameClock* replaySteps = nullptr;
    if (replaying) {
        auto steps = std::make_unique<ReplayFrameClock>(replaySession.steps);
        replaySteps = steps.get();
        clock = std::move(steps);
    } else if (screenshot) {
        clock = std::make_unique<engine::FixedFrameClock>(1.0 / 60.0);
    } else {
        clock = std::make_unique<engine::RealFrameClock>();
    }
    SessionRecorder recorder;
    const bool recording = !options.recordFile.empty();
    if (recording) clock = recorder.Wrap(std::move(clock));
    engine::Engine eng(std::move(clock));
    eng.SetGameSpeed(options.speed);

    engine::sdl::WindowOptions wo;
    wo.fontPath = options.fontFile;
    wo.iconFontPath = options.iconFontFile;
    wo.width = options.windowWidth;
    wo.height = options.windowHeight;
    wo.screenshotPath = options.screenshotFile;
    wo.screenshotFrame = options.frames.value_or(60);
    wo.targetFrameRate = engine::Application::targetFrameRate;
    auto backend = engine::sdl::WindowBackend::Create(wo, error);
    if (!backend) {
        std::cerr << "mergetd: " << error << "\n";
        return -1;
    }
    eng.AddSystem(backend.get());
    engine::InputSystem& input = eng.Service<engine::InputSystem>();
    std::unique_ptr<ReplayInput> replayInput;
    if (replaying) {
        const SessionHeader& h = replaySession.header;
        engine::Random::Seed(h.seed);
        eng.SetGameSpeed(h.speed);
        input.mousePresent = h.mousePresent;
        replayInput = std::make_unique<ReplayInput>(std::move(replaySession.events));
        eng.AddSystem(replayInput.get());
        replayInput->Start(input);
    }
    if (recording) {
        SessionHeader h;
        h.seed = options.seed.value_or(0);
        h.screenWidth = engine::Screen::width();
        h.screenHeight = engine::Screen::height();
        h.mousePresent = input.mousePresent;
        // The session's calendar runs on its own clock (main put it in place), so that its
        // replay sees the same seconds.
        if (const SessionWallClock* c = CurrentSessionClock()) {
            h.wallStart = c->start();
            h.localOffset = c->localOffset();
        }
        h.speed = options.speed;
        h.profileDigest = ProfileDigest();
        if (!recorder.Open(options.recordFile, h, error)) {
            std::cerr << "mergetd: " << error << "\n";
            return 1;
        }
        recorder.Listen(input);
    }

    content::RegisterPresentation();
    content::EnableDemoWeapons(options.demoWeapons);
    content::EnableDeveloperTools(options.developer);
    content::RegisterScenes(eng);
    if (options.autoBuild) StartAutoBuild(eng, MakeGreedyBuilder(), nullptr);
    if (options.grantFragments) GrantFragmentsAtLevelStart(eng);
    content::InstallRewardedVideo(eng, options.ads);
    content::EnableGuide(true);
    engine::Entity* cameraEntity = eng.CreateEntity("FallbackCamera");
    cameraEntity->DontDestroyOnLoad();
    cameraEntity->AddComponent<FallbackCamera>();
    content::CreateDebugOverlay();
    // A person plays this window: its links may open a browser. A picture or a replay has
    // nobody to read the page.
    engine::Application::SetOpensLinks(!screenshot && !replaySteps);
    if (!options.scene.empty() && !eng.HasScene(options.scene)) {
        std::cerr << "mergetd: no scene named '" << options.scene << "'\n";
        return 2;
    }
    AttachSessionReport(report, eng);
    eng.LoadScene(options.scene.empty() ? content::FirstScene(eng) : options.scene);

    const int frameLimit = !screenshot && options.frames ? *options.frames : -1;
    const double secondLimit = options.seconds.value_or(-1);  // real seconds: a paused game still ends
    while (!backend->quitRequested() && !engine::Application::quitRequested()) {
        backend->targetFrameRate = engine::Application::targetFrameRate;
        eng.RunFrame();
        if (screenshot && backend->screenshotTaken()) break;
        if (frameLimit >= 0 && eng.shownFrameCount() >= frameLimit) break;
        if (secondLimit >= 0 && eng.unscaledTime() >= secondLimit) break;
        if (replaySteps && replaySteps->done()) break;
    }
    EmitSessionEnd(report, eng);
    if (recording) {
        recorder.Finish(eng.shownFrameCount());
        input.pushObserver = nullptr;
    }
    if (replayInput) eng.RemoveSystem(replayInput.get());
    eng.RemoveSystem(backend.get());
    const int rc = backend->screenshotError().empty() ? 0 : 1;
    if (rc) std::cerr << "mergetd: " << backend->screenshotError() << "\n";
    backend.reset();
    return rc;
}

}  // namespace app

// What the executable looks up after opening this module (app/WindowModule.cpp).
extern "C" int mergetd_run_window(const app::Options* options) {
    return app::RunWindow(*options);
}

extern "C" bool mergetd_metrics_font(const app::Options* options,
                                     std::shared_ptr<engine::IFont>* out) {
    std::string error;
    const std::string path = engine::sdl::FindChineseFont(options->fontFile, error);
    if (path.empty()) return false;
    *out = engine::sdl::OpenMetricsFont(path, error);
    return *out != nullptr;
}
