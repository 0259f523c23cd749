#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A glyph as a backend rasterised it, placed in one of its textures.
struct GlyphImage {
    int texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // Bitmap offset from the pen position: left edge and top edge above the baseline (pixels).
    float left = 0, top = 0;
    float width = 0, height = 0;
};

// Text metrics (and, in a window, glyph images). Metrics scale linearly with the size, so
// layout can be done in canvas units and drawn in pixels.
class IFont {
public:
    virtual ~IFont() = default;
    virtual float Advance(char32_t codepoint, float size) const = 0;
    virtual float Ascent(float size) const = 0;   // above the baseline, positive
    virtual float Descent(float size) const = 0;  // below the baseline, positive
    virtual float LineHeight(float size) const { return Ascent(size) + Descent(size); }
    // The raster of a glyph at a whole pixel size, or null when this font draws nothing
    // (headless) or the glyph is blank.
    virtual const GlyphImage* Glyph(char32_t codepoint, int pixelSize) { return nullptr; }
    // Before a frame's text is drawn: glyph images of earlier frames may be recycled here, so
    // none may be kept from one frame to the next.
    virtual void NewFrame() {}
    virtual std::string name() const = 0;
};

// Metrics without a font file: CJK and other full-width characters one em wide, Latin about
// half. Headless runs and tests use it so that their layout does not depend on the machine.
class BuiltinFont final : public IFont {
public:
    float Advance(char32_t codepoint, float size) const override;
    float Ascent(float size) const override { return size * 0.88f; }
    float Descent(float size) const override { return size * 0.24f; }
    std::string name() const override { return "builtin metrics"; }
};

// True for code points drawn full width (CJK ideographs, kana, hangul, full-width forms).
bool IsWide(char32_t cp);

// The font widgets measure and draw with; a BuiltinFont until a backend installs its own.
namespace Fonts {
IFont& current();
void SetCurrent(std::shared_ptr<IFont> font);
// Moves on whenever the current font changes, so that cached layouts can be refreshed.
uint32_t version();
}  // namespace Fonts

// UTF-8 to code points; a malformed sequence becomes U+FFFD and decoding goes on.
void DecodeUtf8(std::string_view text, std::u32string& out);
std::u32string DecodeUtf8(std::string_view text);

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct PlacedGlyph {
    char32_t codepoint;
    float x, baseline;  // pen position: x from the box's left, baseline from the box's top (down)
};

// Lines broken and aligned inside a box. Coordinates in the units of `size`, measured from the
// box's top-left corner, y downwards.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> lineWidths;
    float width = 0;   // widest line
    float height = 0;  // all lines
};

struct TextSettings {
    float size = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;          // break lines at the box width
    float lineSpacing = 1.0f;  // multiple of the font's line height
    float boxWidth = 0, boxHeight = 0;
};

// Breaks at spaces between words and anywhere between wide characters; a word longer than
// the box is broken where it overflows. "\n" always starts a new line.
void LayoutText(const IFont& font, const std::u32string& text, const TextSettings& settings,
                TextLayout& out);

// Width and height of a text on one line (or wrapped at maxWidth when it is positive).
struct TextSize {
    float width = 0, height = 0;
    int lines = 0;
};
TextSize MeasureText(const IFont& font, std::string_view utf8, float size, float maxWidth = 0);

}  // namespace engine
