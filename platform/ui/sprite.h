#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/render_data.h"

namespace engine {

// A named image for widgets: either a file under assets/ or a shape drawn from colours and a
// glyph (the content defines those). Image colour tints the whole sprite. A sprite with an
// `icon` shows that picture of the icon font instead; its shape and glyph are the fallback
// drawn where no icon font is installed or the font lacks the picture.
struct Sprite {
    enum class Shape { Rect, RoundedRect, Circle, Diamond, File };
    std::string name;
    Shape shape = Shape::Rect;
    Color fill{1, 1, 1, 1};
    Color border{0, 0, 0, 0};
    float borderWidth = 0;      // fraction of the smaller side
    float cornerRadius = 0.2f;  // RoundedRect: fraction of the smaller side
    std::string glyph;          // UTF-8, drawn centred
    Color glyphColor{1, 1, 1, 1};
    float glyphScale = 0.6f;          // glyph height as a fraction of the smaller side
    std::string file;                 // Shape::File: path relative to the assets directory
    std::string icon;                 // UTF-8 code point or sequence of the icon font
    float iconScale = 0.92f;          // the icon's side as a fraction of the smaller side
    glm::vec2 naturalSize{100, 100};  // canvas units, for widgets that size themselves
};

// Sprites by name. Registering a name again replaces its look (pointers stay valid).
namespace Sprites {
const Sprite& Register(const Sprite& sprite);
// Null for an unknown name (the first miss of each name is logged).
const Sprite* Find(const std::string& name);
// Whether a sprite of that name is registered (logs nothing).
bool Has(const std::string& name);
// Where Shape::File sprites are looked up.
const std::string& assetsDirectory();
void SetAssetsDirectory(std::string directory);
}  // namespace Sprites

}  // namespace engine
