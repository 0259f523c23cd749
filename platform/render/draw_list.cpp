#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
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
    m_Texture = 0;
    m_ClipX = m_ClipY = m_ClipW = m_ClipH = 0;
}

void DrawList::SetTexture(int texture) {
    m_Texture = texture;
}

void DrawList::SetClip(float x, float y, float w, float h) {
    // Bottom-left origin to the backend's top-left one, whole pixels covering the area.
    const int x0 = static_cast<int>(std::floor(x));
    const int x1 = static_cast<int>(std::ceil(x + w));
    const int top = static_cast<int>(std::floor(static_cast<float>(m_Height) - (y + h)));
    const int bottom = static_cast<int>(std::ceil(static_cast<float>(m_Height) - y));
    m_ClipX = x0;
    m_ClipY = top;
    m_ClipW = std::max(1, x1 - x0);
    m_ClipH = std::max(1, bottom - top);
}

void DrawList::NoClip() {
    m_ClipX = m_ClipY = m_ClipW = m_ClipH = 0;
}

DrawCommand& DrawList::Current() {
    if (!m_Commands.empty()) {
        DrawCommand& c = m_Commands.back();
        if (c.texture == m_Texture && c.clipX == m_ClipX && c.clipY == m_ClipY &&
            c.clipW == m_ClipW && c.clipH == m_ClipH)
            return c;
    }
    DrawCommand c;
    c.texture = m_Texture;
    c.firstIndex = static_cast<int>(m_Indices.size());
    c.clipX = m_ClipX;
    c.clipY = m_ClipY;
    c.clipW = m_ClipW;
    c.clipH = m_ClipH;
    m_Commands.push_back(c);
    return m_Commands.back();
}

int DrawList::Vertex(glm::vec2 p, const Color& c, float u, float v) {
    m_Vertices.push_back(DrawVertex{p.x, static_cast<float>(m_Height) - p.y, Channel(c.r),
                                    Channel(c.g), Channel(c.b), Channel(c.a), u, v});
    return static_cast<int>(m_Vertices.size()) - 1;
}

void DrawList::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color) {
    if (color.a <= 0) return;
    DrawCommand& cmd = Current();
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
    DrawCommand& cmd = Current();
    const int i0 = Vertex(a, ca), i1 = Vertex(b, cb), i2 = Vertex(c, cc), i3 = Vertex(d, cd);
    const int idx[6] = {i0, i1, i2, i0, i2, i3};
    m_Indices.insert(m_Indices.end(), idx, idx + 6);
    cmd.indexCount += 6;
}

void DrawList::Rect(float x, float y, float w, float h, Color color) {
    Quad({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}

void DrawList::TexturedRect(float x, float y, float w, float h, float u0, float v0, float u1,
                            float v1, Color color) {
    if (color.a <= 0) return;
    DrawCommand& cmd = Current();
    // (x, y) is the lower-left corner; v0 belongs to the top edge.
    const int i0 = Vertex({x, y + h}, color, u0, v0);
    const int i1 = Vertex({x + w, y + h}, color, u1, v0);
    const int i2 = Vertex({x + w, y}, color, u1, v1);
    const int i3 = Vertex({x, y}, color, u0, v1);
    const int idx[6] = {i0, i1, i2, i0, i2, i3};
    m_Indices.insert(m_Indices.end(), idx, idx + 6);
    cmd.indexCount += 6;
}

void DrawList::ConvexPolygon(const glm::vec2* points, size_t count, Color color) {
    if (count < 3 || color.a <= 0) return;
    DrawCommand& cmd = Current();
    const int first = Vertex(points[0], color);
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
