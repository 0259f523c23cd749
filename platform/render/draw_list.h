#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/render_data.h"

namespace engine {

// One vertex as the window backend consumes it: pixel position (origin top-left), colour,
// texture coordinate. The layout matches what SDL_RenderGeometry reads.
struct DrawVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(DrawVertex) == 20);

// A run of triangles sharing a texture (0 = none) and a clip rectangle (pixels, origin
// top-left; width 0 = no clip).
struct DrawCommand {
    int texture = 0;
    int firstIndex = 0, indexCount = 0;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

// The triangles of one frame, back to front. Callers give positions with the origin at the
// bottom-left (the platform's screen convention); the list flips them for the backend.
// Buffers are kept between frames, so a steady frame allocates nothing.
class DrawList {
public:
    void Begin(int width, int height, Color clear);
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    Color clearColor() const { return m_Clear; }

    void SetTexture(int texture);
    // A clip rectangle in screen pixels (origin bottom-left); NoClip() removes it.
    void SetClip(float x, float y, float w, float h);
    void NoClip();

    void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color);
    void Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Color color);
    void Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Color ca, Color cb, Color cc,
              Color cd);
    void Rect(float x, float y, float w, float h, Color color);
    // A textured axis-aligned rectangle; uv from (u0, v0) at the top-left to (u1, v1).
    void TexturedRect(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                      Color color);
    // A convex polygon as a triangle fan.
    void ConvexPolygon(const glm::vec2* points, size_t count, Color color);

    const std::vector<DrawVertex>& vertices() const { return m_Vertices; }
    const std::vector<int>& indices() const { return m_Indices; }
    const std::vector<DrawCommand>& commands() const { return m_Commands; }
    size_t triangleCount() const { return m_Indices.size() / 3; }

private:
    DrawCommand& Current();
    int Vertex(glm::vec2 p, const Color& c, float u = 0, float v = 0);
    std::vector<DrawVertex> m_Vertices;
    std::vector<int> m_Indices;
    std::vector<DrawCommand> m_Commands;
    int m_Width = 1, m_Height = 1;
    Color m_Clear;
    int m_Texture = 0;
    int m_ClipX = 0, m_ClipY = 0, m_ClipW = 0, m_ClipH = 0;
};

}  // namespace engine
