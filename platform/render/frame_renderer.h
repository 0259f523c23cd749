#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/sprite.h"

namespace engine {

class Label;
class Image;
class UiRect;
struct UiBox;
class Material;
struct TextLayout;

// Textures a backend made from files (sprite images). Headless runs have none.
class ITextureSource {
public:
    virtual ~ITextureSource() = default;
    // The texture of a file sprite, or 0 when it could not be loaded.
    virtual int SpriteTexture(const Sprite& sprite) = 0;
};

// Builds one frame's draw list: the world through the main camera, far to near (flat ground
// layers first, then shapes, particles and trails, then labels and bars), then the canvases in
// sort order. Backend independent: the window backend only uploads the result.
class FrameRenderer {
public:
    // The walkable region of the navigation surfaces, as a tint over the floor.
    bool drawWalkableRegion = true;
    Color walkableRegionColor{1.0f, 1.0f, 1.0f, 0.12f};

    void Build(DrawList& out, IFont& font, ITextureSource* textures);
    void BuildWorld(DrawList& out, IFont& font);
    void BuildCanvases(DrawList& out, IFont& font, ITextureSource* textures);

    // Draws laid-out text with its top-left corner at `topLeft` (pixels, origin bottom-left),
    // layout units scaled by `scale` pixels each.
    static void DrawText(DrawList& out, IFont& font, const TextLayout& layout, float size,
                         glm::vec2 topLeft, float scale, Color color);

    size_t lastWorldItems() const { return m_LastItems; }

private:
    struct Item {
        float depth;
        int pass;  // 0 flat ground, 1 solids and effects, 2 labels and bars
        float height;
        int kind;
        Component* component;
    };
    // Everything the flat layers (the first flatEnd items) are drawn from.
    uint64_t StaticLayerKey(const DrawList& out, const Camera::View& v, size_t flatEnd) const;
    void DrawShape(DrawList& out, const Camera::View& v, const class ShapeRenderer& s);
    void DrawParticles(DrawList& out, const Camera::View& v, const class ParticleSystem& p);
    void DrawWalkable(DrawList& out, const Camera::View& v, const class NavMeshSurface& nav);
    void DrawTrail(DrawList& out, const Camera::View& v, const class TrailRenderer& t);
    void DrawLabel(DrawList& out, IFont& font, const Camera::View& v, const class WorldLabel& l);
    void DrawBar(DrawList& out, const Camera::View& v, const class WorldBar& b);
    void DrawImage(DrawList& out, IFont& font, ITextureSource* textures, const Image& image,
                   const UiRect& rect, float scale, float alpha);
    // The sprite's picture from the icon font, centred in the box; false when there is none
    // (no icon font, or no picture for the sequence) and the fallback shape is to be drawn.
    bool DrawIcon(DrawList& out, const Sprite& sprite, const UiBox& box, Color tint);
    // A widget's drawing program over what DrawImage drew (platform/ui/material.h).
    void DrawMaterial(DrawList& out, const Material& material, const UiBox& box,
                      float alpha);
    void DrawLabelWidget(DrawList& out, IFont& font, const Label& label, const UiRect& rect,
                         float scale, float alpha);
    // Near-plane clipping and projection of a convex world polygon.
    void WorldPolygon(DrawList& out, const Camera::View& v, const glm::vec3* pts, size_t n,
                      Color color);

    std::vector<Item> m_Items;
    std::vector<glm::vec3> m_Cam, m_Clip;
    std::vector<glm::vec2> m_Screen, m_Poly, m_Poly2;
    size_t m_LastItems = 0;
};

}  // namespace engine
