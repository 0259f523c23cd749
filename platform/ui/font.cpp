/*
 * Turns UTF-8 text into positioned glyphs: bytes are decoded to code points, broken into lines
 * against the box width, then aligned in the box. Layout takes its widths from the font passed in
 * and does not look up the current font. MeasureText goes through the same layout and keeps only
 * its totals. The current font and its version counter are shared by the whole program; a cached
 * layout is stale once the version differs from the one it was made with.
 */
#include "platform/ui/font.h"

#include <algorithm>

namespace engine {

// Both ends of each range are inclusive. The answer also steers LayoutText, which may break a line
// beside a wide character without a space.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Widths are fixed fractions of the size: at size 40, U+4E2D takes 40, 'm' 32, 'a' 22 and 'i'
// 11.2. A newline takes none.
float BuiltinFont::Advance(char32_t c, float size) const {
    if (c == U'\n') return 0;
    if (IsWide(c)) return size;
    if (c == U' ') return size * 0.3f;
    if (c == U'i' || c == U'l' || c == U'.' || c == U',' || c == U':' || c == U'!' || c == U'|')
        return size * 0.28f;
    if (c == U'm' || c == U'w' || c == U'M' || c == U'W') return size * 0.8f;
    return size * 0.55f;
}

namespace {
std::shared_ptr<IFont>& CurrentFont() {
    static std::shared_ptr<IFont> font = std::make_shared<BuiltinFont>();
    return font;
}
uint32_t g_FontVersion = 1;
}  // namespace

namespace Fonts {
IFont& current() {
    return *CurrentFont();
}
void SetCurrent(std::shared_ptr<IFont> font) {
    // Null puts the built-in metrics back, so current() can dereference without a test.
    CurrentFont() = font ? std::move(font) : std::make_shared<BuiltinFont>();
    ++g_FontVersion;
}
uint32_t version() {
    return g_FontVersion;
}
}  // namespace Fonts

void DecodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the top bits and each continuation byte adds six more: E4 B8 AD
            // goes 0x4, 0x138, 0x4E2D.
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= extra; ++k) {
            if (i + k >= n || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) break;
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (k <= extra) {
            // A truncated sequence is one replacement character.
            out.push_back(0xFFFD);
            // k counts the bytes accepted so far, lead included. The byte that broke the sequence
            // is decoded afresh: E4 B8 41 gives U+FFFD, then 'A'.
            i += static_cast<size_t>(k);
            continue;
        }
        // Overlong forms, surrogates and values past the Unicode range are malformed too.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Just the lead byte is skipped, so its continuation bytes are replaced in turn: C0 80
            // gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    DecodeUtf8(text, out);
    return out;
}

namespace {
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}
// Closing punctuation stays on the line of the character before it.
bool NoBreakBefore(char32_t c) {
    switch (c) {
        case U'，':
        case U'。':
        case U'、':
        case U'；':
        case U'：':
        case U'！':
        case U'？':
        case U'）':
        case U'」':
        case U'』':
        case U'》':
        case U',':
        case U'.':
        case U'!':
        case U'?':
        case U')':
        case U':':
        case U';':
            return true;
        default:
            return false;
    }
}
}  // namespace

void LayoutText(const IFont& font, const std::u32string& text, const TextSettings& st,
                TextLayout& out) {
    out.glyphs.clear();
    out.lineWidths.clear();
    out.width = out.height = 0;
    const float size = st.size;
    const bool wrap = st.wrap && st.boxWidth > 0;
    const float maxW = st.boxWidth;

    // First pass: break into lines as [begin, end) ranges of the text, with widths.
    struct Line {
        size_t begin, end;
        float width;
    };
    // Kept between calls to reuse its memory. The font's methods must not call LayoutText on the
    // same thread, as that would clear the list in use.
    static thread_local std::vector<Line> lines;
    lines.clear();
    size_t lineBegin = 0;
    float x = 0;
    size_t lastBreak = std::string::npos;  // index where the line may break (the break char)
    auto trimmedWidth = [&](size_t b, size_t e) {
        float w = 0;
        while (e > b && IsSpace(text[e - 1])) --e;
        for (size_t k = b; k < e; ++k) w += font.Advance(text[k], size);
        return w;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\n') {
            lines.push_back({lineBegin, i, trimmedWidth(lineBegin, i)});
            lineBegin = i + 1;
            x = 0;
            lastBreak = std::string::npos;
            continue;
        }
        const float adv = font.Advance(c, size);
        // The tolerance absorbs rounding in the summed widths. A line's first character is placed
        // however wide it is, so a very narrow box still makes progress, and a space may overhang
        // because it is trimmed later. With built-in metrics at size 10 and a box of 20, "ab cd"
        // reaches 25 at 'd' and is cut after the space.
        if (wrap && x + adv > maxW + 1e-3f && i > lineBegin && !IsSpace(c)) {
            size_t cut;
            if (lastBreak != std::string::npos && lastBreak > lineBegin) {
                cut = lastBreak;
            } else {
                cut = i;
                // Keep closing punctuation with the character before it when that fits.
                if (NoBreakBefore(c) && cut - 1 > lineBegin) cut = i - 1;
            }
            lines.push_back({lineBegin, cut, trimmedWidth(lineBegin, cut)});
            lineBegin = cut;
            while (lineBegin < text.size() && IsSpace(text[lineBegin])) ++lineBegin;
            x = 0;
            // The characters from the cut up to i move to the new line, so their width is counted
            // again. c is not a space, so the skip above stops at i at the latest.
            for (size_t k = lineBegin; k < i; ++k) x += font.Advance(text[k], size);
            lastBreak = std::string::npos;
        }
        x += adv;
        // Possible break points: after a space, and between wide characters.
        const bool nextIsWide =
            i + 1 < text.size() && IsWide(text[i + 1]) && !NoBreakBefore(text[i + 1]);
        if (IsSpace(c) || (IsWide(c) && i + 1 < text.size() && !NoBreakBefore(text[i + 1])) ||
            nextIsWide) {
            lastBreak = i + 1;
        }
    }
    // Empty text still yields one line, which keeps lines.size() - 1 below from wrapping round.
    lines.push_back({lineBegin, text.size(), trimmedWidth(lineBegin, text.size())});

    const float lineH = font.LineHeight(size) * st.lineSpacing;
    const float ascent = font.Ascent(size);
    // Line spacing applies between lines and not after the last: at size 40 with built-in metrics,
    // three lines at spacing 1.5 take 2 * 67.2 + 44.8 = 179.2.
    const float total = lineH * static_cast<float>(lines.size() - 1) + font.LineHeight(size);
    out.height = total;
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, so column 2, row 1.
    int col = static_cast<int>(st.alignment) % 3;
    int row = static_cast<int>(st.alignment) / 3;
    float y0 = 0;
    if (row == 1) y0 = (st.boxHeight - total) * 0.5f;
    if (row == 2) y0 = st.boxHeight - total;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        out.lineWidths.push_back(line.width);
        out.width = std::max(out.width, line.width);
        float px = 0;
        if (col == 1) px = (st.boxWidth - line.width) * 0.5f;
        if (col == 2) px = st.boxWidth - line.width;
        const float baseline = y0 + lineH * static_cast<float>(l) + ascent;
        size_t end = line.end;
        while (end > line.begin && IsSpace(text[end - 1])) --end;
        for (size_t k = line.begin; k < end; ++k) {
            const char32_t c = text[k];
            out.glyphs.push_back({c, px, baseline});
            px += font.Advance(c, size);
        }
    }
}

// Without a positive maxWidth only newlines split the text.
TextSize MeasureText(const IFont& font, std::string_view utf8, float size, float maxWidth) {
    TextSettings st;
    st.size = size;
    st.wrap = maxWidth > 0;
    st.boxWidth = maxWidth;
    TextLayout layout;
    LayoutText(font, DecodeUtf8(utf8), st, layout);
    return TextSize{layout.width, layout.height, static_cast<int>(layout.lineWidths.size())};
}

}  // namespace engine
