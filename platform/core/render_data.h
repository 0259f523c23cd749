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

enum class ShapePrimitive { Box, Sphere, Cylinder, Disc, Quad, Ring };

// How an entity looks in the world: a primitive of a colour and size, offset from the
// entity's origin. Plain data; the renderer draws it. Primitives are unit shapes centred on
// the offset and scaled by size (in the entity's space): a box and a sphere of diameter 1, an
// upright cylinder of diameter 1 and height 1, a disc of diameter 1 and a square quad, both
// lying flat (the disc and quad ignore size.y), and a flat ring of outer diameter 1 whose inner
// diameter is ringInner of it. Flat shapes and thin slabs draw as floor layers under everything
// standing on them.
class ShapeRenderer final : public Component {
public:
    ShapePrimitive primitive = ShapePrimitive::Box;
    Color color;
    glm::vec3 size{1.0f};
    glm::vec3 offset{0.0f};
    float ringInner = 0.9f;  // Ring only: inner diameter / outer diameter
};

// A text drawn at a world position (above the entity by default).
class WorldLabel final : public Component {
public:
    std::string text;
    Color color;
    float fontSize = 24.0f;
    glm::vec3 offset{0.0f, 1.0f, 0.0f};
    // A sprite name: its icon-font picture is drawn instead of the text, `iconSize` pixels
    // high on a 960-pixel-high screen; the text stays the fallback where there is no picture.
    std::string icon;
    float iconSize = 32.0f;
};

}  // namespace engine
