#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/entity.h"

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static Color FromRGBA(unsigned rgba) {
        return Color{((rgba >> 24) & 255) / 255.0f, ((rgba >> 16) & 255) / 255.0f,
                     ((rgba >> 8) & 255) / 255.0f, (rgba & 255) / 255.0f};
    }
};

enum class ShapePrimitive { Box, Sphere, Cylinder, Disc, Quad };

// How an entity looks in the world: a primitive of a colour and size, offset from the
// entity's origin. Plain data; the renderer draws it.
class ShapeRenderer final : public Component {
public:
    ShapePrimitive primitive = ShapePrimitive::Box;
    Color color;
    glm::vec3 size{1.0f};
    glm::vec3 offset{0.0f};
};

// A text drawn at a world position (above the entity by default).
class WorldLabel final : public Component {
public:
    std::string text;
    Color color;
    float fontSize = 24.0f;
    glm::vec3 offset{0.0f, 1.0f, 0.0f};
};

}  // namespace engine
