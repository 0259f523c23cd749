#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "platform/core/entity.h"
#include "platform/render/render_types.h"

namespace engine {

// A perspective camera looking along its transform's forward (+Z), x to the right, y up.
// Screen points are pixels from the bottom-left corner; a screen point's z is the distance
// along the view direction.
class Camera final : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor = Color{0.12f, 0.14f, 0.18f, 1.0f};
    // The camera the world is drawn through; the first enabled one marked so wins, otherwise
    // the first enabled camera found.
    bool isMain = true;
    // Lower depth is drawn first when several cameras are live (only the main one draws now).
    int depth = 0;

    static Camera* main();

    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    Ray ScreenPointToRay(glm::vec2 screen) const;
    Ray ScreenPointToRay(glm::vec3 screen) const { return ScreenPointToRay(glm::vec2(screen)); }
    // x, y in pixels; z the distance in front of the camera (negative behind it).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The inverse of WorldToScreenPoint (z is the distance in front of the camera).
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // World to camera space (x right, y up, z forward).
    glm::vec3 WorldToCameraSpace(const glm::vec3& world) const;

    // Projection helpers shared with the renderer: a camera-space point to pixels.
    struct View {
        glm::vec3 position;
        glm::quat inverseRotation;
        float focal;  // pixels per unit at distance 1 (vertical)
        float halfWidth, halfHeight;
        float nearPlane, farPlane;
        glm::vec3 ToCamera(const glm::vec3& world) const {
            return inverseRotation * (world - position);
        }
        glm::vec2 Project(const glm::vec3& cam) const {
            return glm::vec2(halfWidth + cam.x * focal / cam.z, halfHeight + cam.y * focal / cam.z);
        }
    };
    View view() const;

    void OnActivate() override;
    void OnDeactivate() override;
};

}  // namespace engine
