#include <iostream>
#include <memory>

#include "app/Options.h"
#include "content/LevelCore.h"
#include "content/Weapons.h"
#include "content/Overlay.h"
#include "content/Presentation.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/sdl/sdl_backend.h"

namespace app {

namespace {

// Keeps a view of the level while the scene brings no camera of its own: a scene camera
// marked main always wins over this one.
class FallbackCamera : public engine::Component {
public:
    void OnCreate() override {
        m_Camera = entity().AddComponent<engine::Camera>();
        m_Camera->isMain = false;
        m_Camera->fieldOfView = 50;
        transform().SetPosition({0, 30, -22});
        transform().LookAt({0, 0, 1});
    }

private:
    engine::Camera* m_Camera = nullptr;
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
    // A screenshot run steps fixed frames, so that frame N shows the same moment every time.
    std::unique_ptr<engine::IFrameClock> clock;
    if (screenshot)
        clock = std::make_unique<engine::FixedFrameClock>(1.0 / 60.0);
    else
        clock = std::make_unique<engine::RealFrameClock>();
    engine::Engine eng(std::move(clock));

    engine::sdl::WindowOptions wo;
    wo.fontPath = options.fontFile;
    wo.screenshotPath = options.screenshotFile;
    wo.screenshotFrame = options.frames.value_or(60);
    wo.targetFrameRate = engine::Application::targetFrameRate;
    auto backend = engine::sdl::WindowBackend::Create(wo, error);
    if (!backend) {
        std::cerr << "mergetd: " << error << "\n";
        return -1;
    }
    eng.AddSystem(backend.get());

    content::RegisterPresentation();
    content::EnableDemoWeapons(options.demoWeapons);
    content::RegisterScenes(eng);
    engine::Entity* cameraEntity = eng.CreateEntity("FallbackCamera");
    cameraEntity->DontDestroyOnLoad();
    cameraEntity->AddComponent<FallbackCamera>();
    content::CreateDebugOverlay();
    eng.LoadScene(content::FirstScene(eng));

    const int frameLimit = !screenshot && options.frames ? *options.frames : -1;
    const double secondLimit = options.seconds.value_or(-1);
    while (!backend->quitRequested() && !engine::Application::quitRequested()) {
        backend->targetFrameRate = engine::Application::targetFrameRate;
        eng.RunFrame();
        if (screenshot && backend->screenshotTaken()) break;
        if (frameLimit >= 0 && eng.frameCount() >= frameLimit) break;
        if (secondLimit >= 0 && eng.time() >= secondLimit) break;
    }
    eng.RemoveSystem(backend.get());
    const int rc = backend->screenshotError().empty() ? 0 : 1;
    if (rc) std::cerr << "mergetd: " << backend->screenshotError() << "\n";
    backend.reset();
    return rc;
}

}  // namespace app
