#pragma once
#include <glm/glm.hpp>

#include "platform/core/render_data.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane n·x + d = 0.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    Plane() = default;
    Plane(const glm::vec3& n, const glm::vec3& point)
        : normal(glm::normalize(n)), distance(-glm::dot(glm::normalize(n), point)) {}
    // The distance along the ray to the plane, or false when the ray runs parallel to it or
    // points away from it.
    bool Raycast(const Ray& ray, float& enter) const {
        const float vdot = glm::dot(ray.direction, normal);
        const float ndot = -glm::dot(ray.origin, normal) - distance;
        if (std::abs(vdot) < 1e-6f) {
            enter = 0;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

inline Color Lerp(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}

}  // namespace engine
