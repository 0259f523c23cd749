/*
 * Moves a camera that looks at a point on a flat floor, with panning, zooming and tracking.
 * Requests change only the goal pose, lookPosition and cameraPosition; OnTick then eases the real
 * transform towards it. The camera's goal is the look point plus a direction and distance set by
 * the zoom, so each change of either recomputes it. The look point is clamped to lookBounds, which
 * is measured from what the screen shows of the floor and so has to be refreshed as the view
 * changes.
 */
#include "input/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "platform/render/screen.h"

namespace Core::Camera {

namespace {
const glm::vec3 kUp(0, 1, 0);

float LogBase(float value, float base) {
    return std::log(value) / std::log(base);
}
}  // namespace

// Eases towards a moving target like a critically damped spring. The caller keeps velocity between
// calls, one per smoothed value. From 10 towards 0 at rest, with smoothTime 0.2 and a step of
// 0.05, omega is 10, x is 0.5, decay is about 0.606 and the result is about 9.09.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float deltaTime) {
    if (deltaTime <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 out = target + (change + temp) * decay;
    // No overshoot past the target.
    if (glm::dot(target - current, out - target) > 0) {
        out = target;
        velocity = (out - target) / deltaTime;
    }
    return out;
}

void CameraRig::OnCreate() {
    cachedCamera = GetComponent<engine::Camera>();
    m_FloorPlane = engine::Plane(kUp, glm::vec3(0, floorY, 0));
    const engine::Transform& t = transform();
    float enter = 0;
    engine::Ray forward{t.position(), t.forward()};
    // If the view ray misses the floor, both look positions keep their earlier values.
    if (m_FloorPlane.Raycast(forward, enter)) lookPosition = currentLookPosition = forward.GetPoint(enter);
    cameraPosition = t.position();
    // These rotations carry the up axis onto the direction from the look point back to the camera;
    // GetToCamVector blends between them.
    m_MinZoomRotation = glm::rotation(kUp, -t.forward());
    m_MaxZoomRotation =
        zoomedCamAngle ? glm::rotation(kUp, -zoomedCamAngle->forward()) : m_MinZoomRotation;
    zoomDist = rawZoomDist = glm::length(currentLookPosition - cameraPosition);
}

void CameraRig::OnBeforeFirstTick() {
    RecalculateBoundingRect();
}

glm::vec3 CameraRig::Clamped(const glm::vec3& p) const {
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    return glm::vec3(std::clamp(p.x, lookBounds.xMin(), std::max(lookBounds.xMin(), lookBounds.xMax())),
                     p.y,
                     std::clamp(p.z, lookBounds.yMin(), std::max(lookBounds.yMin(), lookBounds.yMax())));
}

void CameraRig::PanTo(const glm::vec3& position) {
    // The given height is dropped: the look point stays on the floor.
    lookPosition = Clamped(glm::vec3(position.x, floorY, position.z));
    cameraPosition = lookPosition + GetToCamVector() * zoomDist;
}

void CameraRig::PanCamera(const glm::vec3& panDelta) {
    lookPosition = Clamped(lookPosition + panDelta);
    cameraPosition = lookPosition + GetToCamVector() * zoomDist;
}

void CameraRig::TrackObject(engine::Entity* objectToTrack) {
    trackingObject = objectToTrack;
    if (objectToTrack) PanTo(objectToTrack->transform().position());
}

void CameraRig::SetZoom(float newZoom) {
    // A NaN or infinite zoom would spread into the camera position and stay there, so it is
    // ignored.
    if (!std::isfinite(newZoom)) return;
    if (!springyZoom) {
        zoomDist = rawZoomDist = std::clamp(newZoom, nearestZoom, furthestZoom);
    } else {
        rawZoomDist = newZoom;
        if (newZoom > furthestZoom) {
            // Past the limit the distance grows only logarithmically, like a stretched spring.
            // With furthestZoom 40, zoomLogFactor 10 and maxZoom at least 49, a raw 49 gives 40 +
            // log10(10) = 41. The + 1 makes the logarithm zero at the limit, so there is no jump.
            zoomDist = furthestZoom + LogBase(std::min(newZoom, maxZoom) - furthestZoom + 1, zoomLogFactor);
        } else if (newZoom < nearestZoom) {
            zoomDist = nearestZoom - LogBase(nearestZoom - newZoom + 1, zoomLogFactor);
        } else {
            zoomDist = newZoom;
        }
    }
    RecalculateBoundingRect();
    // A pan by nothing clamps the look point to the new bounds and moves the camera goal to the
    // new distance.
    PanCamera(glm::vec3(0.0f));
}

void CameraRig::ZoomDecay() {
    ZoomDecay(engine::Time::unscaledDeltaTime());
}

void CameraRig::ZoomDecay(float deltaTime) {
    // Pulls a raw zoom outside the limits back by a share of its excess: at 50 with a limit of 40,
    // speed 5 and a step of 0.02 s, it goes to 49. The max and min below stop a long step from
    // passing the limit.
    if (!springyZoom || deltaTime <= 0) return;
    if (rawZoomDist > furthestZoom) {
        SetZoom(std::max(furthestZoom,
                         rawZoomDist - (rawZoomDist - furthestZoom) * zoomRecoverSpeed * deltaTime));
    } else if (rawZoomDist < nearestZoom) {
        SetZoom(std::min(nearestZoom,
                         rawZoomDist + (nearestZoom - rawZoomDist) * zoomRecoverSpeed * deltaTime));
    }
}

float CameraRig::CalculateZoomRatio() const {
    // Equal or reversed limits leave no range to divide by, so the ratio becomes one end or the
    // other.
    if (furthestZoom <= nearestZoom) return zoomDist >= furthestZoom ? 1.0f : 0.0f;
    return std::clamp((zoomDist - nearestZoom) / (furthestZoom - nearestZoom), 0.0f, 1.0f);
}

glm::vec3 CameraRig::GetToCamVector() const {
    const float t = CalculateZoomRatio();
    // Eases out, so the angle changes fastest near the closest zoom: a ratio of 0.5 already gives
    // 0.75 of the way to the far angle.
    const float s = 1 - (1 - t) * (1 - t);
    return glm::slerp(m_MaxZoomRotation, m_MinZoomRotation, s) * kUp;
}

engine::Ray CameraRig::GetRayForPointer(const Input::PointerInfo& pointer) const {
    if (!cachedCamera) return engine::Ray{};
    return cachedCamera->ScreenPointToRay(pointer.currentPosition);
}

glm::vec3 CameraRig::GetScreenPos(const glm::vec3& worldPos) const {
    if (!cachedCamera) return glm::vec3(0.0f);
    return cachedCamera->WorldToScreenPoint(worldPos);
}

// Returns the origin both without a camera and when the ray misses the floor.
glm::vec3 CameraRig::FloorPointUnder(glm::vec2 screenPosition) const {
    if (!cachedCamera) return glm::vec3(0.0f);
    const engine::Ray ray = cachedCamera->ScreenPointToRay(screenPosition);
    float enter = 0;
    if (!m_FloorPlane.Raycast(ray, enter)) return glm::vec3(0.0f);
    return ray.GetPoint(enter);
}

void CameraRig::RecalculateBoundingRect() {
    if (!cachedCamera) return;
    engine::Transform& t = transform();
    const glm::vec3 oldPosition = t.position();
    const glm::quat oldRotation = t.rotation();
    // The camera is put at its goal pose for the measurement, because the screen rays start from
    // the transform, and is put back below. The bounds thus fit where the view is heading, not
    // where the easing has got to.
    t.SetPosition(cameraPosition);
    if (glm::length(lookPosition - cameraPosition) > 1e-6f) t.LookAt(lookPosition);
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const glm::vec3 b = FloorPointUnder({0, 0});
    const glm::vec3 top = FloorPointUnder({0, h});
    const glm::vec3 c = FloorPointUnder({w * 0.5f, h * 0.5f});
    const glm::vec3 a = b - c, u = top - c;
    // The bounds shrink the map by the visible distance from the screen centre to its edges. With
    // a map from 0 to 100 in x and a.x of -10, the look point may move from 10 to 90. In z the two
    // edges are measured separately, as a tilted view sees further on one side.
    lookBounds.x = mapSize.xMin() - a.x;
    lookBounds.y = mapSize.yMin() - a.z;
    // When the view is larger than the map the size stops at zero, which pins the look point on
    // that axis.
    lookBounds.width = std::max(0.0f, mapSize.width + 2 * a.x);
    lookBounds.height = std::max(0.0f, mapSize.height + a.z - u.z);
    t.SetPositionAndRotation(oldPosition, oldRotation);
    if (glm::length(currentLookPosition - oldPosition) > 1e-6f) t.LookAt(currentLookPosition);
}

void CameraRig::OnTick() {
    RecalculateBoundingRect();
    if (engine::Entity* tracked = trackingObject.get()) {
        PanTo(tracked->transform().position());
        // An entity that has been deactivated is followed to its position once more and then let
        // go.
        if (!tracked->activeInHierarchy()) trackingObject = nullptr;
    }
    const float dt = engine::Time::unscaledDeltaTime();
    currentLookPosition =
        SmoothDamp(currentLookPosition, lookPosition, m_CurrentLookVelocity, lookDampFactor, dt);
    engine::Transform& t = transform();
    // Look point and camera position are eased separately, each with its own velocity and
    // smoothing time.
    t.SetPosition(SmoothDamp(t.position(), cameraPosition, m_CurrentCamVelocity,
                             movementDampFactor, dt));
    // LookAt needs a direction, so it is skipped when the two points nearly coincide.
    if (glm::length(currentLookPosition - t.position()) > 1e-6f) t.LookAt(currentLookPosition);
}

void CameraInitialState::OnBeforeFirstTick() {
    auto* rig = GetComponent<CameraRig>();
    if (!rig) return;
    // Zoom comes before the look point, because PanTo places the camera using the current zoom
    // distance and bounds.
    switch (startZoomMode) {
        case StartZoomMode::FurthestZoom:
            rig->SetZoom(rig->furthestZoom);
            break;
        case StartZoomMode::NearestZoom:
            rig->SetZoom(rig->nearestZoom);
            break;
        case StartZoomMode::NoChange:
            break;
    }
    if (initialLookAt) rig->PanTo(initialLookAt->position());
}

}  // namespace Core::Camera
