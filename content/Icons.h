#pragma once
#include <cstdint>
#include <span>

#include "platform/ui/sprite.h"

namespace content {

// One named sprite of the game: its picture in the colour icon font, and the shape drawn in
// its place where no icon font is installed. Rows without an icon are plain shapes (panels,
// button faces).
struct IconRow {
    const char* name;
    const char*
        icon;  // UTF-8: one code point (with U+FE0F where the emoji form needs it) or a sequence
    engine::Sprite::Shape shape;
    uint32_t rgba;      // the fallback's fill
    const char* glyph;  // the fallback's character, drawn dark on light fills and light on dark
    uint32_t borderRgba = 0;
    float borderWidth = 0;
    float cornerRadius = 0.2f;
};

// Every row of the table, in the order they are registered.
std::span<const IconRow> IconTable();

// Registers a sprite for every row of the table (again replaces the looks; safe to repeat).
void RegisterIcons();

// The sprite a row describes.
engine::Sprite SpriteOf(const IconRow& row);

}  // namespace content
