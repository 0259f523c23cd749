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

// An axis-aligned rectangle in backend pixels (origin top-left).
struct DrawRect {
    float x, y, w, h;
};

// A textured rectangle: texture coordinates (u0, v0) top-left to (u1, v1), drawn at a pixel
// rectangle (origin top-left).
struct DrawImage {
    float u0, v0, u1, v1;
    DrawRect dst;
};

// A run of triangles sharing a texture (0 = none) and a clip rectangle (pixels, origin
// top-left; width 0 = no clip), or a run of solid rectangles of one colour (software
// rasterisers fill those far faster than the same area as triangles).
struct DrawCommand {
    enum class Kind : uint8_t { Triangles, Rects, Images };
    Kind kind = Kind::Triangles;
    int firstRect = 0, rectCount = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;  // the colour of a rectangle or image run
    int texture = 0;
    // Indices count from the command's first vertex, so a backend can hand over just the
    // vertices of one run.
    int firstIndex = 0, indexCount = 0;
    int firstVertex = 0, vertexCount = 0;
    // Whether any triangle is translucent; opaque runs skip blending, which software
    // rasterisers do much faster.
    bool blend = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

// The triangles of one frame, back to front. Callers give positions with the origin at the
// bottom-left (the platform's screen convention); the list flips them for the backend.
// Buffers are kept between frames, so a steady frame allocates nothing.
class DrawList {
public:
    void Begin(int width, int height, Color clear);
    // Software rasterisers fill rows of pixels much faster than large triangles: with this on,
    // big opaque polygons go out as one rectangle per pixel row.
    bool spansForLargePolygons = false;
    float spanAreaThreshold = 6000;  // pixels
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    Color clearColor() const { return m_Clear; }

    // With this on, the frame renderer marks the static background (the flat ground layers)
    // as the list's first commands with a key of everything they were built from; a backend
    // may then keep them as one image and draw that instead while the key stays the same.
    bool keepStaticLayer = false;
    void MarkStaticLayer(uint64_t key) {
        m_LayerEnd = m_Commands.size();
        m_LayerKey = key;
    }
    // Commands [0, staticLayerEnd()) are the static layer (0: none this frame). What is
    // added after the mark starts a command of its own: merged into the layer's last one, it
    // would be kept in the layer's image and miss the frames that follow.
    size_t staticLayerEnd() const { return m_LayerEnd; }
    uint64_t staticLayerKey() const { return m_LayerKey; }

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
    const std::vector<DrawRect>& rects() const { return m_Rects; }
    const std::vector<DrawImage>& images() const { return m_Images; }
    size_t triangleCount() const {
        return m_Indices.size() / 3 + (m_Rects.size() + m_Images.size()) * 2;
    }

private:
    // The last command may take more, unless it closes the static layer.
    bool CanExtendLast() const {
        return !m_Commands.empty() && (m_LayerEnd == 0 || m_Commands.size() > m_LayerEnd);
    }
    DrawCommand& Current(bool blend);
    DrawCommand& Run(DrawCommand::Kind kind, const Color& color);
    int Vertex(glm::vec2 p, const Color& c, float u = 0, float v = 0);
    std::vector<DrawVertex> m_Vertices;
    std::vector<int> m_Indices;
    std::vector<DrawCommand> m_Commands;
    std::vector<DrawRect> m_Rects;
    std::vector<DrawImage> m_Images;
    int m_Width = 1, m_Height = 1;
    Color m_Clear;
    int m_Texture = 0;
    bool SameClip(const DrawCommand& c) const;
    void StampClip(DrawCommand& c) const;
    int m_ClipX = 0, m_ClipY = 0, m_ClipW = 0, m_ClipH = 0;
    size_t m_LayerEnd = 0;
    uint64_t m_LayerKey = 0;
};

}  // namespace engine
