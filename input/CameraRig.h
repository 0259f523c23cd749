#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "input/PointerInfo.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render_types.h"

namespace Core::Camera {

// A rectangle on the floor: x and width along world x, y and height along world z.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
};

// Owns where the level camera looks and how far away it is. The input schemes set targets
// (a look point on the floor and a zoom distance); the rig keeps the look point inside the
// bounds that keep the visible floor within the map, tilts the camera from its far pitch to
// the pitch of zoomedCamAngle as it closes in, and eases the real camera towards the targets.
// Zooming past the limits is damped logarithmically and springs back (ZoomDecay).
//
// The easing runs on unscaled time: the camera is the player's view, not part of the game,
// and must neither freeze nor divide by a zero step while the game is paused.
class CameraRig : public engine::Component {
public:
    float lookDampFactor = 0.1f;
    float movementDampFactor = 0.1f;
    float nearestZoom = 15;
    float furthestZoom = 40;
    float maxZoom = 60;
    float zoomLogFactor = 10;
    float zoomRecoverSpeed = 20;
    float floorY = 0;
    engine::Ref<engine::Transform> zoomedCamAngle;
    Rect mapSize{-10, -10, 20, 20};
    bool springyZoom = true;

    glm::vec3 m_CurrentLookVelocity{0.0f};
    glm::vec3 m_CurrentCamVelocity{0.0f};
    glm::quat m_MinZoomRotation{1, 0, 0, 0};
    glm::quat m_MaxZoomRotation{1, 0, 0, 0};
    engine::Plane m_FloorPlane;

    glm::vec3 lookPosition{0.0f};
    glm::vec3 currentLookPosition{0.0f};
    glm::vec3 cameraPosition{0.0f};
    Rect lookBounds;
    float zoomDist = 0;
    float rawZoomDist = 0;
    engine::Ref<engine::Entity> trackingObject;
    engine::Ref<engine::Camera> cachedCamera;

    const engine::Plane& floorPlane() const { return m_FloorPlane; }

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;

    void PanTo(const glm::vec3& position);
    void PanCamera(const glm::vec3& panDelta);
    void TrackObject(engine::Entity* objectToTrack);
    void StopTracking() { trackingObject = nullptr; }
    void SetZoom(float newZoom);
    void ZoomCameraRelative(float zoomDelta) { SetZoom(rawZoomDist + zoomDelta); }
    // The spring back towards the zoom limits, by this frame's unscaled step.
    void ZoomDecay();
    void ZoomDecay(float deltaTime);
    float CalculateZoomRatio() const;
    glm::vec3 GetToCamVector() const;
    engine::Ray GetRayForPointer(const Input::PointerInfo& pointer) const;
    glm::vec3 GetScreenPos(const glm::vec3& worldPos) const;
    void RecalculateBoundingRect();
    // The floor point under a screen position; (0, 0, 0) when the ray misses the floor.
    glm::vec3 FloorPointUnder(glm::vec2 screenPosition) const;

private:
    glm::vec3 Clamped(const glm::vec3& p) const;
};

// Sets the rig's starting zoom and look point.
class CameraInitialState : public engine::Component {
public:
    enum class StartZoomMode { NoChange = 0, FurthestZoom = 1, NearestZoom = 2 };
    StartZoomMode startZoomMode = StartZoomMode::NoChange;
    engine::Ref<engine::Transform> initialLookAt;

    void OnBeforeFirstTick() override;
};

// Critically damped smoothing towards a target (the usual spring-damper closed form).
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float deltaTime);

}  // namespace Core::Camera
