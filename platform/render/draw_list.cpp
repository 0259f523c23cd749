/*
 * Gathers one frame's shapes into flat arrays of vertices, indices, rectangles and images, with
 * commands that each name a range of them. Begin comes first each frame: it empties the arrays and
 * sets the height used to flip y. Texture and clip are state that applies to later shapes until
 * changed. A shape joins the last command when their state matches and otherwise opens a new one;
 * earlier commands are never reopened, which preserves back-to-front order.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Adding 0.5 rounds to the nearest step instead of down: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

void DrawList::Begin(int width, int height, Color clear) {
    m_Width = std::max(1, width);
    m_Height = std::max(1, height);
    m_Clear = clear;
    m_Vertices.clear();
    m_Indices.clear();
    m_Commands.clear();
    m_Rects.clear();
    m_Images.clear();
    m_Texture = 0;
    m_ClipX = m_ClipY = m_ClipW = m_ClipH = 0;
    m_LayerEnd = 0;
    m_LayerKey = 0;
}

void DrawList::SetTexture(int texture) {
    m_Texture = texture;
}

// With height 100, y = 10.5 and h = 20, the top is floor(69.5) = 69 and the bottom ceil(89.5) =
// 90, so 21 rows are kept.
void DrawList::SetClip(float x, float y, float w, float h) {
    // Bottom-left origin to the backend's top-left one, whole pixels covering the area.
    const int x0 = static_cast<int>(std::floor(x));
    const int x1 = static_cast<int>(std::ceil(x + w));
    const int top = static_cast<int>(std::floor(static_cast<float>(m_Height) - (y + h)));
    const int bottom = static_cast<int>(std::ceil(static_cast<float>(m_Height) - y));
    m_ClipX = x0;
    m_ClipY = top;
    // Width 0 means no clip, so an empty area is widened to one pixel; otherwise it would let
    // everything through.
    m_ClipW = std::max(1, x1 - x0);
    m_ClipH = std::max(1, bottom - top);
}

void DrawList::NoClip() {
    m_ClipX = m_ClipY = m_ClipW = m_ClipH = 0;
}

bool DrawList::SameClip(const DrawCommand& c) const {
    return c.clipX == m_ClipX && c.clipY == m_ClipY && c.clipW == m_ClipW && c.clipH == m_ClipH;
}

void DrawList::StampClip(DrawCommand& c) const {
    c.clipX = m_ClipX;
    c.clipY = m_ClipY;
    c.clipW = m_ClipW;
    c.clipH = m_ClipH;
}

// Gives the triangle command that the next vertices belong to. Call it before Vertex, which counts
// into the last command. The reference holds only until another command is pushed, since the
// vector may move.
DrawCommand& DrawList::Current(bool blend) {
    // Textures carry alpha (glyphs), so textured runs always blend.
    blend = blend || m_Texture != 0;
    if (CanExtendLast()) {
        DrawCommand& c = m_Commands.back();
        if (c.kind == DrawCommand::Kind::Triangles && c.texture == m_Texture && SameClip(c) &&
            c.blend == blend)
            return c;
    }
    DrawCommand c;
    c.texture = m_Texture;
    c.blend = blend;
    c.firstVertex = static_cast<int>(m_Vertices.size());
    c.firstIndex = static_cast<int>(m_Indices.size());
    StampClip(c);
    m_Commands.push_back(c);
    return m_Commands.back();
}

// Returns the index within the current command, not within the whole array: the first vertex of a
// new command is 0 even when earlier commands hold hundreds.
int DrawList::Vertex(glm::vec2 p, const Color& c, float u, float v) {
    m_Vertices.push_back(DrawVertex{p.x, static_cast<float>(m_Height) - p.y, Channel(c.r),
                                    Channel(c.g), Channel(c.b), Channel(c.a), u, v});
    DrawCommand& cmd = m_Commands.back();
    return cmd.vertexCount++;
}

void DrawList::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color) {
    if (color.a <= 0) return;
    DrawCommand& cmd = Current(color.a < 1.0f);
    m_Indices.push_back(Vertex(a, color));
    m_Indices.push_back(Vertex(b, color));
    m_Indices.push_back(Vertex(c, color));
    cmd.indexCount += 3;
}

void DrawList::Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Color color) {
    Quad(a, b, c, d, color, color, color, color);
}

void DrawList::Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Color ca, Color cb,
                    Color cc, Color cd) {
    if (ca.a <= 0 && cb.a <= 0 && cc.a <= 0 && cd.a <= 0) return;
    // One translucent corner is enough to need blending, because colour is interpolated across the
    // quad.
    DrawCommand& cmd = Current(ca.a < 1.0f || cb.a < 1.0f || cc.a < 1.0f || cd.a < 1.0f);
    const int i0 = Vertex(a, ca), i1 = Vertex(b, cb), i2 = Vertex(c, cc), i3 = Vertex(d, cd);
    // Two triangles share the diagonal from a to c, so the corners must be given in order around
    // the quad.
    const int idx[6] = {i0, i1, i2, i0, i2, i3};
    m_Indices.insert(m_Indices.end(), idx, idx + 6);
    cmd.indexCount += 6;
}

// The counterpart of Current for rectangles and images. Colour is stored once on the command, so a
// change of colour starts a new run; it is compared as bytes, so differences too small to show do
// not split one.
DrawCommand& DrawList::Run(DrawCommand::Kind kind, const Color& color) {
    const uint8_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b),
                  a = Channel(color.a);
    // Solid rectangles ignore the current texture, so a leftover SetTexture neither tags nor
    // splits their runs.
    const int texture = kind == DrawCommand::Kind::Images ? m_Texture : 0;
    if (CanExtendLast()) {
        DrawCommand& c = m_Commands.back();
        if (c.kind == kind && c.texture == texture && c.r == r && c.g == g && c.b == b &&
            c.a == a && SameClip(c))
            return c;
    }
    DrawCommand c;
    c.kind = kind;
    c.texture = texture;
    // Images and solid rectangles live in separate arrays; the kind tells which one firstRect and
    // rectCount refer to.
    c.firstRect =
        static_cast<int>(kind == DrawCommand::Kind::Images ? m_Images.size() : m_Rects.size());
    c.firstIndex = static_cast<int>(m_Indices.size());
    c.firstVertex = static_cast<int>(m_Vertices.size());
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    c.blend = a < 255 || kind == DrawCommand::Kind::Images;
    StampClip(c);
    m_Commands.push_back(c);
    return m_Commands.back();
}

void DrawList::Rect(float x, float y, float w, float h, Color color) {
    if (color.a <= 0 || w <= 0 || h <= 0) return;
    // Whole-pixel edges, so that rectangles sharing an edge leave neither a gap nor an overlap.
    const float x0 = std::round(x), x1 = std::round(x + w);
    const float y0 = std::round(y), y1 = std::round(y + h);
    // Slivers can round away: x = 3.1 with w = 0.3 gives edges 3 and 3, and nothing is drawn.
    if (x1 <= x0 || y1 <= y0) return;
    DrawCommand& cmd = Run(DrawCommand::Kind::Rects, color);
    // The upper edge y1 becomes the stored y, because the backend measures from the top.
    m_Rects.push_back(DrawRect{x0, static_cast<float>(m_Height) - y1, x1 - x0, y1 - y0});
    ++cmd.rectCount;
}

void DrawList::TexturedRect(float x, float y, float w, float h, float u0, float v0, float u1,
                            float v1, Color color) {
    if (color.a <= 0 || w <= 0 || h <= 0) return;
    DrawCommand& cmd = Run(DrawCommand::Kind::Images, color);
    // Edges stay fractional here, unlike in Rect.
    m_Images.push_back(
        DrawImage{u0, v0, u1, v1, DrawRect{x, static_cast<float>(m_Height) - (y + h), w, h}});
    ++cmd.rectCount;
}

// Takes one of two routes: large opaque polygons become pixel rows when spans are enabled, the
// rest a triangle fan. Points must run in order around the outline, in either direction.
void DrawList::ConvexPolygon(const glm::vec2* points, size_t count, Color color) {
    if (count < 3 || color.a <= 0) return;
    if (spansForLargePolygons && color.a >= 1.0f) {
        float area = 0, ymin = points[0].y, ymax = points[0].y;
        for (size_t i = 0; i < count; ++i) {
            const glm::vec2& a = points[i];
            const glm::vec2& b = points[(i + 1) % count];
            // Sums twice the signed area; a 4 by 3 rectangle gives 24 or -24 depending on
            // direction, hence the abs and the half below.
            area += a.x * b.y - b.x * a.y;
            ymin = std::min(ymin, a.y);
            ymax = std::max(ymax, a.y);
        }
        if (std::abs(area) * 0.5f >= spanAreaThreshold) {
            // Rows through pixel centres; each row of a convex polygon is one run.
            const int y0 = std::max(0, static_cast<int>(std::ceil(ymin - 0.5f)));
            const int y1 = std::min(m_Height - 1, static_cast<int>(std::floor(ymax - 0.5f)));
            DrawCommand* cmd = nullptr;
            for (int y = y0; y <= y1; ++y) {
                const float cy = static_cast<float>(y) + 0.5f;
                float xl = 1e30f, xr = -1e30f;
                for (size_t i = 0; i < count; ++i) {
                    const glm::vec2& a = points[i];
                    const glm::vec2& b = points[(i + 1) % count];
                    // Counting an end exactly on cy as below makes a corner shared by two edges
                    // count consistently, and skips level edges, so b.y - a.y is not zero in the
                    // division.
                    if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
                        const float x = a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x);
                        xl = std::min(xl, x);
                        xr = std::max(xr, x);
                    }
                }
                const float l = std::max(0.0f, std::round(xl)),
                            r = std::min(static_cast<float>(m_Width), std::round(xr));
                // Also drops rows that no edge crossed, where xl and xr still hold their starting
                // values, and rows wholly off to one side.
                if (r <= l) continue;
                // Opened at the first visible row, so an offscreen polygon leaves no empty
                // command. The pointer stays good because the loop pushes no other command.
                if (!cmd) cmd = &Run(DrawCommand::Kind::Rects, color);
                // Rows given bottom-up here; the stored rectangle is top-down like the rest.
                m_Rects.push_back(DrawRect{l, static_cast<float>(m_Height - 1 - y), r - l, 1.0f});
                ++cmd->rectCount;
            }
            return;
        }
    }
    DrawCommand& cmd = Current(color.a < 1.0f);
    const int first = Vertex(points[0], color);
    // Each later point closes a triangle with the first point and the one before it: five points
    // give 0-1-2, 0-2-3 and 0-3-4.
    int prev = Vertex(points[1], color);
    for (size_t i = 2; i < count; ++i) {
        const int cur = Vertex(points[i], color);
        m_Indices.push_back(first);
        m_Indices.push_back(prev);
        m_Indices.push_back(cur);
        cmd.indexCount += 3;
        prev = cur;
    }
}

}  // namespace engine
