#pragma once
#include <memory>
#include <string_view>

#include "platform/ui/font.h"

namespace engine {

// Pictures from the icon font: a code point or a sequence of them (UTF-8, e.g. a ZWJ
// sequence), rasterised once per pixel size by the backend and kept in its textures.
// Headless runs have none; sprites then draw their fallback shapes.
class IIconSource {
public:
    virtual ~IIconSource() = default;
    // The picture of `sequence` fitted into a square of `pixelSize` pixels (its width or
    // height may be smaller, the aspect is kept), or null when the font has no picture for it.
    virtual const GlyphImage* Icon(std::string_view sequence, int pixelSize) = 0;
    // Before a frame is drawn: a full atlas may start afresh here, so no image may be kept
    // from one frame to the next.
    virtual void NewFrame() {}
    virtual std::string name() const = 0;
};

namespace Icons {
// Null when no icon font is installed.
IIconSource* current();
void SetCurrent(std::shared_ptr<IIconSource> source);
}  // namespace Icons

}  // namespace engine
