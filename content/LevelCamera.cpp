#include "content/LevelCamera.h"

#include <algorithm>
#include <cmath>

#include "content/MainScreen.h"
#include "input/CameraRig.h"
#include "input/InputController.h"
#include "input/InputScheme.h"
#include "input/TowerDefenseInput.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace content {

namespace {
// The phone's portrait shape the zoom distances are chosen for.
constexpr float kFieldOfView = 50.0f;
constexpr float kAspect = 540.0f / 960.0f;
constexpr float kFarPitch = 60.0f;   // degrees below the horizon at the furthest zoom
constexpr float kNearPitch = 42.0f;  // and at the nearest
// The share of the screen's height the main screen's bottom bar covers from below.
constexpr float kConsoleShare = (kConsoleBottom + kConsoleHeight) / 1920.0f;
}  // namespace

engine::Entity* BuildLevelCamera(glm::vec2 mapMin, glm::vec2 mapMax) {
    engine::Engine& eng = engine::Engine::instance();
    auto* controller = eng.CreateEntity("InputController")->AddComponent<Core::Input::InputController>();
    // A mouse click wobbles a pixel or two; it is still a click.
    controller->dragThresholdMouse = 4;
    // One notch of the wheel arrives as a tenth: three units of zoom each.
    controller->mouseWheelSensitivity = 30;

    engine::Entity* e = eng.CreateEntity("GameCamera");
    auto* camera = e->AddComponent<engine::Camera>();
    camera->fieldOfView = kFieldOfView;
    camera->farClipPlane = 2000.0f;

    // The pitch at the nearest zoom, as the forward direction of an entity of its own (a
    // child would turn with the camera).
    engine::Entity* zoomed = eng.CreateEntity("ZoomedCamAngle");
    const float near = glm::radians(kNearPitch);
    zoomed->transform().LookAt(glm::vec3(0, -std::sin(near), std::cos(near)));

    auto* rig = e->AddComponent<Core::Camera::CameraRig>();
    rig->lookDampFactor = 0.12f;
    rig->movementDampFactor = 0.15f;
    rig->zoomedCamAngle = &zoomed->transform();
    auto* initial = e->AddComponent<Core::Camera::CameraInitialState>();
    initial->startZoomMode = Core::Camera::CameraInitialState::StartZoomMode::FurthestZoom;
    initial->initialLookAt = &eng.CreateEntity("InitialLookAt")->transform();
    FitLevelCamera(*e, mapMin, mapMax);

    // Touch first: it is the default scheme, and the switcher takes them in this order.
    e->AddComponent<TowerDefense::Input::TowerDefenseTouchInput>()->cameraRig = rig;
    e->AddComponent<TowerDefense::Input::TowerDefenseKeyboardMouseInput>()->cameraRig = rig;
    e->AddComponent<TowerDefense::Input::TowerDefenseInputSchemeSwitcher>();
    return e;
}

void FitLevelCamera(engine::Entity& e, glm::vec2 mapMin, glm::vec2 mapMax,
                    std::optional<float> clearOfConsole) {
    auto* rig = e.GetComponent<Core::Camera::CameraRig>();
    auto* initial = e.GetComponent<Core::Camera::CameraInitialState>();
    if (!rig || !initial) return;
    // Furthest zoom shows the whole width of the map across the narrow side of the screen.
    const float halfHeightTan = std::tan(glm::radians(kFieldOfView) * 0.5f);
    const float halfWidthTan = halfHeightTan * kAspect;
    const float furthest = std::max(30.0f, (mapMax.x - mapMin.x) * 0.5f / halfWidthTan * 1.05f);
    const float pitch = glm::radians(kFarPitch);
    if (clearOfConsole) {
        // There the view's lower edge lies on the map's, and the bar hides the strip of floor
        // next to it. A wider map is seen from further away, and the strip grows with the
        // distance: the map reaches further down instead, so that the strip is floor below
        // what must stay in sight. (A screen row at v, from 0 at the centre to 1 at the
        // lower edge, looks down at pitch + atan(v tan(fov / 2)).)
        const float height = furthest * std::sin(pitch);
        auto ahead = [&](float v) {
            return height / std::tan(pitch + std::atan(v * halfHeightTan));
        };
        const float hidden = ahead(1 - 2 * kConsoleShare) - ahead(1);
        mapMin.y = std::min(mapMin.y, *clearOfConsole - hidden);
    }
    const glm::vec2 centre = (mapMin + mapMax) * 0.5f;
    const glm::vec2 size = mapMax - mapMin;
    const glm::vec3 look(centre.x, 0, centre.y);
    e.transform().SetPosition(look + glm::vec3(0, std::sin(pitch), -std::cos(pitch)) * furthest);
    e.transform().LookAt(look);
    rig->furthestZoom = furthest;
    rig->nearestZoom = furthest * 0.35f;
    rig->maxZoom = furthest * 1.5f;
    rig->mapSize = {mapMin.x, mapMin.y, size.x, size.y};
    if (engine::Transform* at = initial->initialLookAt.get()) at->SetPosition(look);
}

}  // namespace content
