/*
 * Turns gestures, held keys and the cursor's place into camera pans and zooms, with one scheme for
 * keyboard and mouse and one for touch, and switches between schemes as the player changes device.
 * The schemes move the camera through cameraRig and leave it alone while that is null. Gestures
 * arrive through subscriptions to the InputController, while continuous effects such as edge
 * panning, the flick's glide and the zoom's spring back run in OnTick. The switcher acts on
 * framePolled, before the frame's gestures, so the newly activated scheme can receive them.
 */
#include "input/InputScheme.h"

#include "input/KeyBindings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"

namespace Core::Input {

namespace {
constexpr float kEpsilon = std::numeric_limits<float>::min();
const char* const kNeedsController = "[UI] Keyboard and Mouse UI requires InputController";

float SquaredLength(const glm::vec3& v) {
    return glm::dot(v, v);
}
}  // namespace

void InputScheme::Activate(InputScheme*) {
    if (!enabled()) SetEnabled(true);
}

void InputScheme::Deactivate(InputScheme*) {
    if (enabled()) SetEnabled(false);
}

// ---------------------------------------------------------------- camera schemes

float CameraInputScheme::GetPanSpeedForZoomLevel() const {
    if (!cameraRig) return 1.0f;
    const float t = cameraRig->CalculateZoomRatio();
    return nearZoomPanSpeedModifier + (1.0f - nearZoomPanSpeedModifier) * t;
}

// Pans when p lies within e pixels of a screen edge, at speed s. Each edge is tested on its own,
// so a corner pans along both axes. An e of zero or less turns this off and keeps the division in
// strength valid.
void CameraInputScheme::PanWithScreenCoordinates(glm::vec2 p, float e, float s) {
    if (!cameraRig || e <= 0) return;
    const float z = GetPanSpeedForZoomLevel();
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // Depth d runs from 0 at the band's inner side to e at the screen edge. The logarithm gives
    // full strength at the edge, about 0.31 halfway, and nothing below roughly 37% of the band, so
    // the pan starts softly.
    auto strength = [e](float d) { return std::clamp(std::log(d / e) + 1.0f, 0.0f, 1.0f); };
    auto pan = [&](const glm::vec3& direction, float depth) {
        // Edge panning yields to a tracked object, so a cursor resting near the border does not
        // break tracking; keys and drags do end it.
        if (cameraRig->trackingObject) return;
        cameraRig->PanCamera(direction * FrameTime() * s * strength(depth) * z);
        cameraRig->StopTracking();
    };
    if (p.x < e) pan({-1, 0, 0}, e - p.x);
    if (p.x > w - e) pan({1, 0, 0}, p.x - (w - e));
    if (p.y < e) pan({0, 0, -1}, e - p.y);
    if (p.y > h - e) pan({0, 0, 1}, p.y - (h - e));
}

// ---------------------------------------------------------------- keyboard and mouse

bool KeyboardMouseInput::shouldActivate() const {
    if (engine::Input::touchCount() > 0) return false;
    if (engine::Input::anyKey()) return true;
    const InputController* c = InputController::instance.get();
    return c && c->mouseActiveThisFrame();
}

void KeyboardMouseInput::OnActivate() {
    m_Controller = InputController::instance;
    // Without a controller there are no gestures, but OnTick still pans by edge and keys because
    // it reads the platform input directly.
    if (!m_Controller) {
        engine::Log::Error(kNeedsController);
        return;
    }
    m_WheelSub = m_Controller->spunWheel.Subscribe(this, &KeyboardMouseInput::OnWheel);
    m_DragSub = m_Controller->dragged.Subscribe(this, &KeyboardMouseInput::OnDrag);
    m_PressSub = m_Controller->pressed.Subscribe(this, &KeyboardMouseInput::OnPress);
}

void KeyboardMouseInput::OnDeactivate() {
    m_WheelSub.Reset();
    m_DragSub.Reset();
    m_PressSub.Reset();
}

void KeyboardMouseInput::OnTick() {
    if (!cameraRig) return;
    const glm::vec2 mouse = engine::Input::mousePosition();
    const glm::vec2 screen = engine::Screen::size();
    // A cursor outside the window would otherwise count as deep in an edge band and keep the
    // camera panning.
    if (engine::Input::mousePresent() && mouse.x >= 0 && mouse.y >= 0 && mouse.x <= screen.x &&
        mouse.y <= screen.y)
        PanWithScreenCoordinates(mouse, screenPanThreshold, mouseEdgePanSpeed);

    // Keys share the edge pan's speed, but at full strength.
    const float step = FrameTime() * mouseEdgePanSpeed * GetPanSpeedForZoomLevel();
    using engine::Key;
    auto keyPan = [&](Key arrow, Key letter, const glm::vec3& direction) {
        if (!engine::Input::GetKey(arrow) && !engine::Input::GetKey(letter)) return;
        cameraRig->PanCamera(direction * step);
        cameraRig->StopTracking();
    };
    namespace Keys = Core::Input::Keys;
    keyPan(Keys::kPanLeft[0], Keys::kPanLeft[1], {-1, 0, 0});
    keyPan(Keys::kPanRight[0], Keys::kPanRight[1], {1, 0, 0});
    keyPan(Keys::kPanDown[0], Keys::kPanDown[1], {0, 0, -1});
    keyPan(Keys::kPanUp[0], Keys::kPanUp[1], {0, 0, 1});
    // The spring back runs on every tick here, whereas touch holds it off while fingers are down.
    cameraRig->ZoomDecay();
}

// Works like a joystick: the offset from where button 1 went down sets a speed, not a distance, so
// the camera keeps moving while the mouse is held away from that point. An offset equal to
// screenPanThreshold gives mouseRmbPanSpeed, twice that offset gives double, both scaled by the
// zoom level.
void KeyboardMouseInput::OnDrag(PointerActionInfo& pointer) {
    auto* mouse = dynamic_cast<MouseButtonInfo*>(&pointer);
    if (!cameraRig || !mouse || mouse->mouseButtonId != 1 || screenPanThreshold <= 0) return;
    const glm::vec2 v = (pointer.currentPosition - pointer.startPosition) * FrameTime() *
                        mouseRmbPanSpeed * GetPanSpeedForZoomLevel() / screenPanThreshold;
    cameraRig->PanCamera({v.x, 0, v.y});
    cameraRig->StopTracking();
}

// Zooms towards the cursor by moving the look point the same fraction of the way to the floor
// point under it as the distance shrank. Going from 40 to 30 covers 1 - 30/40, a quarter of the
// way; zooming out gives a negative factor and moves away.
void KeyboardMouseInput::OnWheel(WheelInfo wheel) {
    if (!cameraRig) return;
    const float before = cameraRig->zoomDist;
    cameraRig->ZoomCameraRelative(-wheel.zoomAmount);
    // Read back from the rig, since its limits can make the real change differ from the one
    // requested.
    const float after = cameraRig->zoomDist;
    if (before <= 0) return;
    const glm::vec3 q = cameraRig->FloorPointUnder(engine::Input::mousePosition());
    cameraRig->PanCamera((q - cameraRig->lookPosition) * (1 - after / before));
}

void KeyboardMouseInput::OnPress(PointerActionInfo& pointer) {
    auto* mouse = dynamic_cast<MouseButtonInfo*>(&pointer);
    if (!cameraRig || !mouse || mouse->mouseButtonId != 2) return;
    const engine::Ray ray = cameraRig->GetRayForPointer(pointer);
    float enter = 0;
    // A ray that misses the floor leaves the look point alone, though tracking still ends.
    if (cameraRig->floorPlane().Raycast(ray, enter)) cameraRig->PanTo(ray.GetPoint(enter));
    cameraRig->StopTracking();
}

// ---------------------------------------------------------------- touch

bool TouchInput::shouldActivate() const {
    return engine::Input::touchCount() > 0;
}

void TouchInput::OnActivate() {
    m_Controller = InputController::instance;
    if (!m_Controller) {
        engine::Log::Error(kNeedsController);
        return;
    }
    m_PressSub = m_Controller->pressed.Subscribe(this, &TouchInput::OnPress);
    m_ReleaseSub = m_Controller->released.Subscribe(this, &TouchInput::OnRelease);
    m_DragSub = m_Controller->dragged.Subscribe(this, &TouchInput::OnDrag);
    m_PinchSub = m_Controller->pinched.Subscribe(this, &TouchInput::OnPinch);
}

void TouchInput::OnDeactivate() {
    m_PressSub.Reset();
    m_ReleaseSub.Reset();
    m_DragSub.Reset();
    m_PinchSub.Reset();
}

void TouchInput::OnTick() {
    if (!cameraRig) return;
    // The flick is a floor velocity in units per second, so the frame time turns it into this
    // tick's step. The decay then shrinks it until the test treats it as zero.
    if (SquaredLength(m_FlickDirection) > kEpsilon) {
        cameraRig->PanCamera(m_FlickDirection * FrameTime());
        m_FlickDirection *= flickDecayFactor;
    }
    // Springing back during a pinch would work against the fingers, so it waits until none are
    // left.
    if (!m_Controller || m_Controller->activeTouchCount() == 0) cameraRig->ZoomDecay();
}

// A new finger stops the glide at once, as if catching the map.
void TouchInput::DoFlickCatch() {
    m_FlickDirection = glm::vec3(0.0f);
    if (cameraRig) cameraRig->StopTracking();
}

// flickVelocity is in pixels per frame, so the floor points under the finger now and one such step
// back are a frame apart, and dividing by dt gives units per second. If they lie 0.2 units apart
// with dt 0.02, the glide starts at 10 units per second. Subtracting the current point sends the
// camera against the finger, so the floor follows it.
void TouchInput::DoReleaseFlick(const PointerActionInfo& p) {
    if (!cameraRig) return;
    const float dt = FrameTime();
    // A zero step (a stalled or paused clock) has no speed to give the flick.
    if (glm::dot(p.flickVelocity, p.flickVelocity) <= kEpsilon || dt <= 0) return;
    const glm::vec3 a = cameraRig->FloorPointUnder(p.currentPosition - p.flickVelocity);
    const glm::vec3 b = cameraRig->FloorPointUnder(p.currentPosition);
    const glm::vec3 flick = (a - b) / dt;
    if (std::isfinite(flick.x) && std::isfinite(flick.y) && std::isfinite(flick.z))
        m_FlickDirection = flick;
}

// Moves the camera by the previous floor point minus the current one, which keeps the floor under
// the finger. Each dragging finger raises its own event, so the step is shared out: two fingers
// moving together add two halves, not a double pan.
void TouchInput::DoDragPan(const PointerActionInfo& p) {
    if (!cameraRig) return;
    const glm::vec3 a = cameraRig->FloorPointUnder(p.currentPosition);
    const glm::vec3 b = cameraRig->FloorPointUnder(p.previousPosition);
    const int touches = m_Controller ? m_Controller->activeTouchCount() : 1;
    cameraRig->StopTracking();
    if (touches >= 1) cameraRig->PanCamera((b - a) / static_cast<float>(touches));
}

void TouchInput::OnPress(PointerActionInfo& pointer) {
    // The controller's events carry mouse buttons as well, and the cast lets only fingers through.
    if (dynamic_cast<TouchInfo*>(&pointer)) DoFlickCatch();
}

void TouchInput::OnRelease(PointerActionInfo& pointer) {
    if (dynamic_cast<TouchInfo*>(&pointer)) DoReleaseFlick(pointer);
}

void TouchInput::OnDrag(PointerActionInfo& pointer) {
    if (dynamic_cast<TouchInfo*>(&pointer)) DoDragPan(pointer);
}

void TouchInput::OnPinch(PinchInfo pinch) {
    if (!cameraRig) return;
    const float now = glm::length(pinch.touch1.currentPosition - pinch.touch2.currentPosition);
    const float before = glm::length(pinch.touch1.previousPosition - pinch.touch2.previousPosition);
    // Two fingers on one point have no spread to compare: this frame says nothing of zoom.
    if (now <= 1e-3f || before <= 1e-3f) return;
    const float oldZoom = cameraRig->zoomDist;
    // Scaling the raw distance by the ratio of spreads makes the zoom follow the fingers:
    // spreading from 100 to 200 pixels halves it.
    cameraRig->SetZoom(cameraRig->rawZoomDist * before / now);
    const float newZoom = cameraRig->zoomDist;
    if (oldZoom <= 0) return;
    // The same pull as in OnWheel, towards the floor point midway between the fingers.
    const glm::vec3 m = cameraRig->FloorPointUnder(
        (pinch.touch1.currentPosition + pinch.touch2.currentPosition) * 0.5f);
    cameraRig->StopTracking();
    cameraRig->PanCamera((m - cameraRig->lookPosition) * (1 - newZoom / oldZoom));
}

// ---------------------------------------------------------------- switcher

void InputSchemeSwitcher::OnCreate() {
    std::vector<InputScheme*> schemes;
    entity().GetComponents(schemes);
    m_InputSchemes.clear();
    m_DefaultScheme = nullptr;
    // All schemes start deactivated so that only the default is switched on below. If several
    // claim to be the default, the last one wins.
    for (InputScheme* scheme : schemes) {
        m_InputSchemes.emplace_back(scheme);
        scheme->Deactivate(nullptr);
        if (scheme->isDefault()) m_DefaultScheme = scheme;
    }
    m_Controller = InputController::instance;
    // Subscribed before the default is checked, so schemes can still be switched in by activity
    // when no default exists.
    if (m_Controller)
        m_PolledSub = m_Controller->framePolled.Subscribe(this, &InputSchemeSwitcher::OnFramePolled);
    if (!m_DefaultScheme) {
        engine::Log::Error("[InputSchemeSwitcher] Default scheme not set.");
        return;
    }
    m_DefaultScheme->Activate(nullptr);
    m_CurrentScheme = m_DefaultScheme;
}

void InputSchemeSwitcher::OnTick() {
    if (m_Controller) return;
    // A controller created after the switcher is joined as soon as it exists.
    m_Controller = InputController::instance;
    if (m_Controller) {
        m_PolledSub = m_Controller->framePolled.Subscribe(this, &InputSchemeSwitcher::OnFramePolled);
        return;
    }
    // With no controller to raise framePolled, the switcher polls for itself on each tick.
    OnFramePolled();
}

void InputSchemeSwitcher::OnFramePolled() {
    if (isActiveAndEnabled()) SwitchSchemes();
}

// Makes at most one switch per call, to the first scheme in component order that is disabled and
// wants to be active. If none asks, the current one stays, so lifting the last finger does not by
// itself end the touch scheme.
void InputSchemeSwitcher::SwitchSchemes() {
    for (const engine::Ref<InputScheme>& ref : m_InputSchemes) {
        InputScheme* next = ref.get();
        if (!next || next->enabled() || !next->shouldActivate()) continue;
        InputScheme* previous = m_CurrentScheme.get();
        // The old scheme lets go before the new one subscribes, so no gesture reaches both.
        if (previous) previous->Deactivate(next);
        next->Activate(previous);
        m_CurrentScheme = next;
        return;
    }
}

}  // namespace Core::Input
