/*
 * Turns the scene and the UI into one DrawList per frame, with the canvases painted over the
 * world. BuildWorld gathers the drawable components into m_Items, sorts them and hands each to its
 * Draw method, which projects it to pixels and emits convex polygons. Overlap is decided by the
 * order of the commands alone, so sorting and call order matter. Screen y grows upwards. The
 * scratch vectors (m_Cam, m_Clip, m_Screen, m_Poly, m_Poly2) are shared and overwritten by the
 * drawing methods, so their contents must not be relied on across such calls.
 */
#include "platform/render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/render_data.h"
#include "platform/navigation/navigation.h"
#include "platform/render/effects.h"
#include "platform/render/screen.h"
#include "platform/ui/icons.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

Color Shade(const Color& c, float k) {
    // Each channel saturates at 1, so a factor above 1 cannot overflow the colour. Alpha is left
    // alone.
    return Color{std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
Color Mul(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color WithAlpha(Color c, float a) {
    c.a *= a;
    return c;
}

// One light from above and slightly behind the usual camera, plus ambient.
float Lighting(const glm::vec3& normal) {
    static const glm::vec3 kLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.55f));
    // The result runs from 0.58 for a face turned away from the light to 1 for one facing it. An
    // upward face gets about 0.93.
    return 0.58f + 0.42f * std::max(0.0f, glm::dot(normal, kLight));
}

// Clips a convex polygon in camera space to z >= near.
void ClipNear(const std::vector<glm::vec3>& in, float nearZ, std::vector<glm::vec3>& out) {
    // The output is emptied first, so in and out must be different vectors. Cutting a convex
    // polygon with one plane adds at most one point, and a polygon wholly behind the plane comes
    // out empty.
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3& a = in[i];
        const glm::vec3& b = in[(i + 1) % n];
        const bool ina = a.z >= nearZ, inb = b.z >= nearZ;
        if (ina) out.push_back(a);
        if (ina != inb) {
            // The two ends lie on different sides, so their depths differ and the division is
            // sound. With near 0.5, a.z 0 and b.z 2, t is 0.25.
            const float t = (nearZ - a.z) / (b.z - a.z);
            out.push_back(a + (b - a) * t);
        }
    }
}

// Clips a convex screen polygon to one side of an axis-aligned line: keep coord[axis] <= limit
// (keepBelow) or >= limit.
void ClipAxis(const std::vector<glm::vec2>& in, int axis, float limit, bool keepBelow,
              std::vector<glm::vec2>& out) {
    // This is the same walk as in ClipNear, for one screen axis, and in and out must again be
    // different vectors. To cut on two sides, a caller passes two buffers back and forth.
    out.clear();
    const size_t n = in.size();
    auto inside = [&](const glm::vec2& p) {
        return keepBelow ? p[axis] <= limit : p[axis] >= limit;
    };
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2& a = in[i];
        const glm::vec2& b = in[(i + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) {
            const float t = (limit - a[axis]) / (b[axis] - a[axis]);
            out.push_back(a + (b - a) * t);
        }
    }
}

// The outline of a sprite shape in a pixel box, counter-clockwise.
void ShapeOutline(Sprite::Shape shape, float cornerRadius, float x, float y, float w, float h,
                  std::vector<glm::vec2>& out) {
    out.clear();
    switch (shape) {
        case Sprite::Shape::Circle: {
            const int n = 32;
            const glm::vec2 c(x + w * 0.5f, y + h * 0.5f);
            for (int i = 0; i < n; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / n;
                out.emplace_back(c.x + std::cos(a) * w * 0.5f, c.y + std::sin(a) * h * 0.5f);
            }
            break;
        }
        case Sprite::Shape::Diamond:
            out = {
                {x + w * 0.5f, y}, {x + w, y + h * 0.5f}, {x + w * 0.5f, y + h}, {x, y + h * 0.5f}};
            break;
        case Sprite::Shape::RoundedRect: {
            // The radius is a fraction of the shorter side, capped at half of it. A 100 by 40 box
            // with 0.25 gets 10 pixels; with 0.5 or more it gets 20, which makes a capsule.
            const float r =
                std::min(std::min(w, h) * 0.5f, std::max(0.0f, cornerRadius) * std::min(w, h));
            if (r < 0.5f) {
                out = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
                break;
            }
            // Bottom right, top right, top left, bottom left: the order matches the quarter arcs
            // below, which start at -90 degrees and advance by 90, so the arcs join into one
            // counter-clockwise outline.
            const glm::vec2 centres[4] = {
                {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
            const int seg = 5;
            for (int c = 0; c < 4; ++c) {
                const float a0 = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(c);
                for (int i = 0; i <= seg; ++i) {
                    const float a = a0 + kPi * 0.5f * static_cast<float>(i) / seg;
                    out.emplace_back(centres[c].x + std::cos(a) * r,
                                     centres[c].y + std::sin(a) * r);
                }
            }
            break;
        }
        case Sprite::Shape::Rect:
        case Sprite::Shape::File:
        default:
            out = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            break;
    }
}

// Where a ray from the centre leaves a convex polygon.
float RayExit(const std::vector<glm::vec2>& poly, glm::vec2 c, glm::vec2 dir) {
    float best = 0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = poly[i] - c, b = poly[(i + 1) % n] - c;
        const glm::vec2 e = b - a;
        const float den = dir.x * e.y - dir.y * e.x;
        if (std::abs(den) < 1e-9f) continue;
        // Solves c + t * dir = a + u * e with cross products. Here t is the distance along the
        // ray, in pixels when dir has length 1, and u is the position along the edge from 0 to 1.
        const float t = (a.x * e.y - a.y * e.x) / den;
        const float u = (a.x * dir.y - a.y * dir.x) / den;
        // The small slack on u keeps a ray through a corner from slipping between the two edges
        // that meet there. Edges behind the centre have a negative t and are ignored.
        if (t > 0 && u >= -1e-4f && u <= 1 + 1e-4f) best = std::max(best, t);
    }
    return best;
}

}  // namespace

// --- FrameRenderer ---

void FrameRenderer::Build(DrawList& out, IFont& font, ITextureSource* textures) {
    font.NewFrame();
    if (IIconSource* icons = Icons::current()) icons->NewFrame();
    // Without a main camera the frame is cleared to a dark default and only the canvases are
    // drawn.
    const Camera* cam = Camera::main();
    out.Begin(Screen::width(), Screen::height(),
              cam ? cam->backgroundColor : Color{0.08f, 0.09f, 0.11f, 1});
    BuildWorld(out, font);
    BuildCanvases(out, font, textures);
}

void FrameRenderer::WorldPolygon(DrawList& out, const Camera::View& v, const glm::vec3* pts,
                                 size_t n, Color color) {
    // Clipping comes before projection because points at or behind the eye have no usable screen
    // position. Clipping and projecting both keep the polygon convex, which the final call needs,
    // so pts must be convex and in order around the outline.
    m_Cam.clear();
    for (size_t i = 0; i < n; ++i) m_Cam.push_back(v.ToCamera(pts[i]));
    ClipNear(m_Cam, v.nearPlane, m_Clip);
    // Fewer than three points remain when the polygon lies behind the near plane.
    if (m_Clip.size() < 3) return;
    m_Screen.clear();
    for (const glm::vec3& c : m_Clip) m_Screen.push_back(v.Project(c));
    out.ConvexPolygon(m_Screen.data(), m_Screen.size(), color);
}

// The kind stored while gathering selects the static_cast in the drawing loop, so a new kind needs
// an entry in both places.
enum ItemKind { kShape, kParticles, kTrail, kLabel, kBar, kWalkable };

void FrameRenderer::BuildWorld(DrawList& out, IFont& font) {
    const Camera* cam = Camera::main();
    if (!cam || !Engine::exists()) return;
    const Camera::View v = cam->view();
    m_Items.clear();
    Engine::instance().ForEachEntity([&](Entity& e) {
        if (!e.activeInHierarchy()) return;
        for (const auto& c : e.components()) {
            Component* comp = c.get();
            if (!comp->enabled()) continue;
            // Pass 0 holds the floor layers, pass 1 the solid things and effects sorted by
            // distance, pass 2 the labels and bars drawn over both. A kind of -1 means the
            // component has nothing to draw.
            int kind = -1, pass = 1;
            glm::vec3 at = e.transform().position();
            float height = at.y;
            if (auto* s = dynamic_cast<ShapeRenderer*>(comp)) {
                kind = kShape;
                at = e.transform().TransformPoint(s->offset);
                const glm::vec3 scale = e.transform().lossyScale() * s->size;
                // Absolute values keep a mirrored scale from looking thin. A 4 by 0.2 by 4 slab is
                // flat because 0.2 is below a quarter of 4, while a unit cube is not. Comparing
                // with the smaller of the two ground sides keeps a long, narrow wall out of the
                // floor layers.
                const float thickness = std::abs(scale.y);
                // Flat things (ground, roads, pads, rings) are layers on the floor: drawn first,
                // lowest top surface first, whatever their distance.
                const bool flat =
                    s->primitive == ShapePrimitive::Quad || s->primitive == ShapePrimitive::Disc ||
                    s->primitive == ShapePrimitive::Ring ||
                    thickness < 0.25f * std::min(std::abs(scale.x), std::abs(scale.z));
                if (flat) {
                    // A slab of thickness 0.2 centred at height 0 sorts at 0.1; a disc lying at
                    // 0.1 sorts at 0.102 and is drawn over it. The 0.002 is well above the
                    // tolerance used in the sort.
                    pass = 0;
                    // A plane lying on a slab's top surface goes over it.
                    height =
                        s->primitive == ShapePrimitive::Quad || s->primitive == ShapePrimitive::Disc ||
                                s->primitive == ShapePrimitive::Ring
                            ? at.y + 0.002f
                            : at.y + thickness * 0.5f;
                } else {
                    height = at.y;
                }
            } else if (dynamic_cast<ParticleSystem*>(comp)) {
                // Particles and trails sort as a whole by their entity's position, not point by
                // point.
                kind = kParticles;
            } else if (dynamic_cast<TrailRenderer*>(comp)) {
                kind = kTrail;
            } else if (auto* l = dynamic_cast<WorldLabel*>(comp)) {
                kind = kLabel;
                pass = 2;
                at += l->offset;
            } else if (auto* b = dynamic_cast<WorldBar*>(comp)) {
                kind = kBar;
                pass = 2;
                at += b->offset;
            } else if (auto* nav = dynamic_cast<NavMeshSurface*>(comp)) {
                if (!drawWalkableRegion || nav->vertices.empty()) continue;
                kind = kWalkable;
                pass = 0;
                // Just over the floor it was authored on, under the pads and rings lying there.
                float top = -1e9f;
                // The highest vertex in world space stands for the whole region. On a floor whose
                // top is at 0.1 it sorts at 0.101, between the slab at 0.1 and a disc at 0.102.
                for (const glm::vec3& p : nav->vertices)
                    top = std::max(top, e.transform().TransformPoint(p).y);
                height = top + 0.001f;
            }
            if (kind < 0) continue;
            // Things behind the camera are listed as well; the drawing methods clip or reject them
            // against the near plane.
            m_Items.push_back(Item{v.ToCamera(at).z, pass, height, kind, comp});
        }
    });
    // Flat layers that tie (two discs at the same distance) go by the component's slot: an
    // order that changed with whatever else is in the list would change the flat layers' key
    // below and redraw them every frame.
    std::sort(m_Items.begin(), m_Items.end(), [](const Item& a, const Item& b) {
        // Lower passes are painted first, so whatever a later pass draws lands on top of them
        // regardless of distance.
        if (a.pass != b.pass) return a.pass < b.pass;
        if (a.pass == 0 && std::abs(a.height - b.height) > 1e-4f) return a.height < b.height;
        if (a.pass == 0 && a.depth == b.depth)
            return a.component->refSlot() < b.component->refSlot();
        // Farther things come first, so that nearer ones paint over them.
        return a.depth > b.depth;
    });
    m_LastItems = m_Items.size();

    // The flat layers come first and rarely change: their key is everything they are drawn
    // from, so that a backend can keep them as one image while it stays the same.
    size_t flatEnd = 0;
    while (flatEnd < m_Items.size() && m_Items[flatEnd].pass == 0) ++flatEnd;
    // The layer can only be the beginning of the list, so it is used only when nothing has been
    // drawn before it and there is at least one flat item.
    const bool layer = out.keepStaticLayer && flatEnd > 0 && out.commands().empty();
    const uint64_t key = layer ? StaticLayerKey(out, v, flatEnd) : 0;

    for (size_t i = 0; i < m_Items.size(); ++i) {
        // The mark goes in just before the first item that is not flat, so the commands ahead of
        // it are exactly the flat ones.
        if (layer && i == flatEnd) out.MarkStaticLayer(key);
        const Item& it = m_Items[i];
        switch (it.kind) {
            case kShape:
                DrawShape(out, v, *static_cast<ShapeRenderer*>(it.component));
                break;
            case kParticles:
                DrawParticles(out, v, *static_cast<ParticleSystem*>(it.component));
                break;
            case kTrail:
                DrawTrail(out, v, *static_cast<TrailRenderer*>(it.component));
                break;
            case kLabel:
                DrawLabel(out, font, v, *static_cast<WorldLabel*>(it.component));
                break;
            case kBar:
                DrawBar(out, v, *static_cast<WorldBar*>(it.component));
                break;
            case kWalkable:
                DrawWalkable(out, v, *static_cast<NavMeshSurface*>(it.component));
                break;
        }
    }
    // With only flat items the loop ends before reaching flatEnd, so the mark is set here instead.
    if (layer && flatEnd == m_Items.size()) out.MarkStaticLayer(key);
}

namespace {
struct KeyHash {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Hashes the raw bytes of the value. T must be trivially copyable and free of padding, since
    // padding bytes may differ between equal values and would change the key for no visible
    // reason.
    template <class T>
    void Add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
};
}  // namespace

uint64_t FrameRenderer::StaticLayerKey(const DrawList& out, const Camera::View& v,
                                       size_t flatEnd) const {
    KeyHash k;
    k.Add(out.width());
    k.Add(out.height());
    k.Add(out.clearColor());
    // The camera is part of the key because the layer is stored as projected pixels: a moved
    // camera changes each of them.
    k.Add(v.position);
    k.Add(v.inverseRotation);
    k.Add(v.focal);
    k.Add(v.nearPlane);
    k.Add(drawWalkableRegion);
    k.Add(walkableRegionColor);
    k.Add(flatEnd);
    // Items are hashed in their sorted order, so two layers that swap places change the key even
    // when neither was edited.
    for (size_t i = 0; i < flatEnd; ++i) {
        const Item& it = m_Items[i];
        const Component& c = *it.component;
        k.Add(it.kind);
        k.Add(c.refSlot());
        k.Add(c.refGeneration());
        k.Add(c.transform().worldVersion());
        if (it.kind == kShape) {
            const auto& s = static_cast<const ShapeRenderer&>(c);
            k.Add(s.primitive);
            k.Add(s.color);
            k.Add(s.size);
            k.Add(s.offset);
        } else if (it.kind == kWalkable) {
            const auto& nav = static_cast<const NavMeshSurface&>(c);
            k.Add(nav.vertices.data());
            k.Add(nav.vertices.size());
            k.Add(nav.triangles.size());
        }
    }
    return k.h;
}

void FrameRenderer::DrawShape(DrawList& out, const Camera::View& v, const ShapeRenderer& s) {
    // Shapes are defined in a unit box from -0.5 to 0.5. They are scaled by size, moved by offset
    // and then placed by the entity's transform, so the offset is not multiplied by size.
    // BuildWorld transforms the offset the same way for sorting.
    const glm::mat4 M = s.transform().localToWorldMatrix() *
                        glm::translate(glm::mat4(1.0f), s.offset) *
                        glm::scale(glm::mat4(1.0f), s.size);
    // Normals need the inverse transpose: under an uneven scale the plain matrix would tilt them
    // away from perpendicular and upset both the lighting and the facing test.
    const glm::mat3 N = glm::transpose(glm::inverse(glm::mat3(M)));
    auto world = [&](float x, float y, float z) { return glm::vec3(M * glm::vec4(x, y, z, 1.0f)); };
    auto normal = [&](float x, float y, float z) { return glm::normalize(N * glm::vec3(x, y, z)); };
    // A face is visible when its normal points against the direction from the eye to it. Boxes and
    // cylinders are convex, so once the hidden faces are skipped the rest do not overlap and need
    // no sorting.
    auto facing = [&](const glm::vec3& n, const glm::vec3& p) {
        return glm::dot(n, p - v.position) < 0;
    };
    const Color base = s.color;

    switch (s.primitive) {
        case ShapePrimitive::Box: {
            static const float kFaces[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                               {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
            for (const auto& f : kFaces) {
                const glm::vec3 n(f[0], f[1], f[2]);
                // Two axes spanning the face.
                const glm::vec3 u = std::abs(n.x) > 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
                // For the +x face, u is +y and w is +z, so the corners below are (0.5, ±0.5,
                // ±0.5), listed in order around the face.
                const glm::vec3 w = glm::cross(n, u);
                const glm::vec3 c = n * 0.5f;
                const glm::vec3 corners[4] = {
                    world((c - u * 0.5f - w * 0.5f).x, (c - u * 0.5f - w * 0.5f).y,
                          (c - u * 0.5f - w * 0.5f).z),
                    world((c + u * 0.5f - w * 0.5f).x, (c + u * 0.5f - w * 0.5f).y,
                          (c + u * 0.5f - w * 0.5f).z),
                    world((c + u * 0.5f + w * 0.5f).x, (c + u * 0.5f + w * 0.5f).y,
                          (c + u * 0.5f + w * 0.5f).z),
                    world((c - u * 0.5f + w * 0.5f).x, (c - u * 0.5f + w * 0.5f).y,
                          (c - u * 0.5f + w * 0.5f).z)};
                const glm::vec3 wn = normal(n.x, n.y, n.z);
                if (!facing(wn, world(c.x, c.y, c.z))) continue;
                WorldPolygon(out, v, corners, 4, Shade(base, Lighting(wn)));
            }
            break;
        }
        case ShapePrimitive::Cylinder: {
            constexpr int kSeg = 16;
            glm::vec3 ring[2][kSeg];
            for (int i = 0; i < kSeg; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / kSeg;
                ring[0][i] = world(std::cos(a) * 0.5f, -0.5f, std::sin(a) * 0.5f);
                ring[1][i] = world(std::cos(a) * 0.5f, 0.5f, std::sin(a) * 0.5f);
            }
            for (int i = 0; i < kSeg; ++i) {
                const int j = (i + 1) % kSeg;
                // The normal is taken at the middle of the segment, so each side panel gets one
                // flat shade that fits its own direction.
                const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / kSeg;
                const glm::vec3 wn = normal(std::cos(a), 0, std::sin(a));
                // Halfway along the panel's diagonal is its centre, the point used for the facing
                // test.
                const glm::vec3 mid = (ring[0][i] + ring[1][j]) * 0.5f;
                if (!facing(wn, mid)) continue;
                const glm::vec3 q[4] = {ring[0][i], ring[0][j], ring[1][j], ring[1][i]};
                WorldPolygon(out, v, q, 4, Shade(base, Lighting(wn)));
            }
            for (int cap = 0; cap < 2; ++cap) {
                const glm::vec3 wn = normal(0, cap ? 1.0f : -1.0f, 0);
                if (!facing(wn, world(0, cap ? 0.5f : -0.5f, 0))) continue;
                // Each ring is already a convex outline, so it serves as the cap directly. The
                // extra 5 percent sets the caps off from the sides; an upward cap gets about 0.98,
                // and Shade limits the channels at 1.
                WorldPolygon(out, v, ring[cap], kSeg, Shade(base, Lighting(wn) * 1.05f));
            }
            break;
        }
        case ShapePrimitive::Sphere: {
            const glm::vec3 c = world(0, 0, 0);
            // A sphere is drawn as a circle on screen, not as a mesh. Under an uneven scale the
            // longest axis sets the radius, so it stays round.
            const float r =
                0.5f * std::max({glm::length(glm::vec3(M[0])), glm::length(glm::vec3(M[1])),
                                 glm::length(glm::vec3(M[2]))});
            const glm::vec3 cc = v.ToCamera(c);
            // The circle is not clipped against the near plane, so a sphere whose centre comes too
            // close is left out whole.
            if (cc.z < v.nearPlane + r * 0.5f) return;
            const glm::vec2 sc = v.Project(cc);
            // Size shrinks with depth: radius 0.5 with focal 800 at depth 10 gives 40 pixels.
            const float R = r * v.focal / cc.z;
            if (R < 0.3f) return;
            // About one segment per pixel of radius: small spheres stay cheap to rasterise.
            const int seg = std::clamp(static_cast<int>(R), 6, 24);
            m_Poly.clear();
            for (int i = 0; i < seg; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
                m_Poly.emplace_back(sc.x + std::cos(a) * R, sc.y + std::sin(a) * R);
            }
            // The full circle in a darker tone forms the shaded rim; a smaller, brighter circle is
            // then painted over it to suggest volume.
            out.ConvexPolygon(m_Poly.data(), m_Poly.size(), Shade(base, 0.7f));
            if (R < 2.5f) break;
            m_Poly.clear();
            // The shift is about 0.27 R and the bright circle's radius is 0.72 R. Together that is
            // just under R, so the highlight stays within the rim.
            const glm::vec2 hc = sc + glm::vec2(-0.18f, 0.2f) * R;
            for (int i = 0; i < seg; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(seg);
                m_Poly.emplace_back(hc.x + std::cos(a) * R * 0.72f, hc.y + std::sin(a) * R * 0.72f);
            }
            out.ConvexPolygon(m_Poly.data(), m_Poly.size(), Shade(base, 1.0f));
            break;
        }
        case ShapePrimitive::Disc: {
            constexpr int kSeg = 28;
            glm::vec3 pts[kSeg];
            for (int i = 0; i < kSeg; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / kSeg;
                pts[i] = world(std::cos(a) * 0.5f, 0, std::sin(a) * 0.5f);
            }
            // Discs, rings and quads have no facing test: they are drawn from below as well, with
            // the shade of their upper side.
            WorldPolygon(out, v, pts, kSeg, Shade(base, Lighting(normal(0, 1, 0))));
            break;
        }
        case ShapePrimitive::Ring: {
            // Quads between the two circles: each is convex, so the ring's hole stays open.
            constexpr int kSeg = 48;
            // The inner radius is a fraction of the outer one: 0.8 gives 0.4 against 0.5. The
            // limit just under 1 leaves the ring some width, and 0 closes the hole.
            const float inner = 0.5f * std::clamp(s.ringInner, 0.0f, 0.999f);
            const Color shade = Shade(base, Lighting(normal(0, 1, 0)));
            for (int i = 0; i < kSeg; ++i) {
                const float a0 = 2 * kPi * static_cast<float>(i) / kSeg;
                const float a1 = 2 * kPi * static_cast<float>(i + 1) / kSeg;
                const glm::vec3 q[4] = {world(std::cos(a0) * 0.5f, 0, std::sin(a0) * 0.5f),
                                        world(std::cos(a1) * 0.5f, 0, std::sin(a1) * 0.5f),
                                        world(std::cos(a1) * inner, 0, std::sin(a1) * inner),
                                        world(std::cos(a0) * inner, 0, std::sin(a0) * inner)};
                WorldPolygon(out, v, q, 4, shade);
            }
            break;
        }
        case ShapePrimitive::Quad: {
            const glm::vec3 q[4] = {world(-0.5f, 0, -0.5f), world(0.5f, 0, -0.5f),
                                    world(0.5f, 0, 0.5f), world(-0.5f, 0, 0.5f)};
            WorldPolygon(out, v, q, 4, Shade(base, Lighting(normal(0, 1, 0))));
            break;
        }
    }
}

void FrameRenderer::DrawWalkable(DrawList& out, const Camera::View& v, const NavMeshSurface& nav) {
    const Transform& t = nav.transform();
    const auto& tris = nav.triangles;
    const size_t nv = nav.vertices.size();
    // Comparing i + 2 with the size ignores an incomplete triple at the end and also works for an
    // empty list, where subtracting from an unsigned size would wrap around.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        if (tris[i] < 0 || tris[i + 1] < 0 || tris[i + 2] < 0 ||
            static_cast<size_t>(tris[i]) >= nv || static_cast<size_t>(tris[i + 1]) >= nv ||
            static_cast<size_t>(tris[i + 2]) >= nv)
            continue;  // a malformed index draws nothing rather than reading past the vertices
        const glm::vec3 p[3] = {t.TransformPoint(nav.vertices[static_cast<size_t>(tris[i])]),
                                t.TransformPoint(nav.vertices[static_cast<size_t>(tris[i + 1])]),
                                t.TransformPoint(nav.vertices[static_cast<size_t>(tris[i + 2])])};
        // The region is drawn in its plain colour, without lighting.
        WorldPolygon(out, v, p, 3, walkableRegionColor);
    }
}

void FrameRenderer::DrawParticles(DrawList& out, const Camera::View& v, const ParticleSystem& ps) {
    for (const Particle& p : ps.particles()) {
        const glm::vec3 c = v.ToCamera(p.position);
        // A particle is a small mark around one point, so it is dropped whole at the near plane
        // rather than clipped.
        if (c.z < v.nearPlane) continue;
        const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // The size goes linearly from full to endSizeFactor: size 0.2 with factor 0.3 is 0.13 at
        // half its life.
        const float size = p.size * (1.0f - t * (1.0f - ps.endSizeFactor));
        // At least 1.5 pixels across, so distant particles do not fade out between pixels.
        const float half = std::max(0.75f, size * v.focal / c.z * 0.5f);
        const glm::vec2 s = v.Project(c);
        // Each particle is a diamond facing the screen. They are drawn in list order, without
        // sorting by depth within the system.
        out.Quad({s.x, s.y - half}, {s.x + half, s.y}, {s.x, s.y + half}, {s.x - half, s.y},
                 Lerp(ps.startColor, ps.endColor, t));
    }
}

void FrameRenderer::DrawTrail(DrawList& out, const Camera::View& v, const TrailRenderer& tr) {
    const auto& pts = tr.points();
    if (pts.empty() || tr.time <= 0) return;
    // Turns a trail point into a screen position, half a width in pixels and a colour, both
    // blended by age. It returns false for a point in front of the near plane and leaves the
    // outputs untouched.
    auto sample = [&](const glm::vec3& p, float age, glm::vec2& s, float& w, Color& c) {
        const glm::vec3 cc = v.ToCamera(p);
        if (cc.z < v.nearPlane) return false;
        const float t = std::clamp(age / tr.time, 0.0f, 1.0f);
        s = v.Project(cc);
        w = (tr.startWidth + (tr.endWidth - tr.startWidth) * t) * v.focal / cc.z * 0.5f;
        c = Lerp(tr.startColor, tr.endColor, t);
        return true;
    };
    glm::vec2 sa(0.0f), sb(0.0f);
    float wa = 0, wb = 0;
    Color ca, cb;
    // From the head (the entity now) back to the oldest point.
    bool haveA = sample(tr.transform().position(), 0, sa, wa, ca);
    for (size_t i = pts.size(); i-- > 0;) {
        const bool haveB = sample(pts[i].position, tr.now() - pts[i].time, sb, wb, cb);
        if (haveA && haveB) {
            glm::vec2 d = sb - sa;
            const float len = glm::length(d);
            // Points closer than this on screen give no reliable direction for the sideways
            // vector, so the segment is skipped.
            if (len > 0.01f) {
                d /= len;
                const glm::vec2 n(-d.y, d.x);
                // The ribbon widens to both sides of the segment. The colours follow the corners:
                // two at the newer end carry ca, two at the older end cb.
                out.Quad(sa + n * wa, sb + n * wb, sb - n * wb, sa - n * wa, ca, cb, cb, ca);
            }
        }
        sa = sb;
        wa = wb;
        ca = cb;
        // A point that failed to sample leaves a gap: neither segment touching it is drawn, and
        // the ribbon resumes at the next visible pair.
        haveA = haveB;
    }
}

void FrameRenderer::DrawLabel(DrawList& out, IFont& font, const Camera::View& v,
                              const WorldLabel& l) {
    if (l.text.empty() && l.icon.empty()) return;
    const glm::vec3 c = v.ToCamera(l.transform().position() + l.offset);
    if (c.z < v.nearPlane) return;
    const glm::vec2 s = v.Project(c);
    // Sizes are given for a screen 960 pixels high; at 1440 they grow by half.
    const float k = static_cast<float>(Screen::height()) / 960.0f;
    // An icon takes the place of the text. The text is the fallback for when the sprite is not
    // found, has no icon or DrawIcon returns false.
    if (!l.icon.empty()) {
        const float side = std::round(l.iconSize * k);
        const UiBox box{s.x - side * 0.5f, s.y - side * 0.5f, side, side};
        if (const Sprite* sprite = Sprites::Find(l.icon);
            sprite && !sprite->icon.empty() &&
            DrawIcon(out, *sprite, box, Color{1, 1, 1, l.color.a}))
            return;
    }
    if (l.text.empty()) return;
    // The buffers live on between calls, so labels drawn each frame can reuse their memory. Their
    // contents are replaced before each use.
    static thread_local std::u32string decoded;
    static thread_local TextLayout layout;
    DecodeUtf8(l.text, decoded);
    TextSettings st;
    st.size = l.fontSize * k;
    st.wrap = false;
    st.alignment = TextAnchor::MiddleCenter;
    LayoutText(font, decoded, st, layout);
    // Middle-centre layout in a box of no size is already centred on its origin.
    const glm::vec2 topLeft(std::round(s.x), std::round(s.y));
    // A dark copy one pixel right and down goes first, as a shadow that keeps the text readable
    // over the scene. It fades along with the label's alpha.
    DrawText(out, font, layout, st.size, topLeft + glm::vec2(1, -1), 1.0f,
             Color{0, 0, 0, 0.6f * l.color.a});
    DrawText(out, font, layout, st.size, topLeft, 1.0f, l.color);
}

void FrameRenderer::DrawBar(DrawList& out, const Camera::View& v, const WorldBar& b) {
    const float fill = std::clamp(b.fill, 0.0f, 1.0f);
    if (b.hideWhenFull && fill >= 1.0f) return;
    const glm::vec3 c = v.ToCamera(b.transform().position() + b.offset);
    if (c.z < v.nearPlane) return;
    const glm::vec2 s = v.Project(c);
    const float k = static_cast<float>(Screen::height()) / 960.0f;
    const float w = b.width * k, h = b.height * k;
    const float x = std::round(s.x - w * 0.5f), y = std::round(s.y - h * 0.5f);
    // The back is one pixel larger on each side, which leaves a thin frame around the fill.
    out.Rect(x - 1, y - 1, w + 2, h + 2, b.backColor);
    // The fill grows from the left edge; at fill 0 only the back shows.
    out.Rect(x, y, w * fill, h, b.fillColor);
}

// --- canvases ---

void FrameRenderer::DrawText(DrawList& out, IFont& font, const TextLayout& layout, float size,
                             glm::vec2 topLeft, float scale, Color color) {
    // The layout was measured at size, and scale turns its positions into pixels. Glyph images are
    // requested at the final whole pixel size, so they are drawn one to one rather than stretched.
    const int px = static_cast<int>(std::lround(size * scale));
    if (px < 1 || color.a <= 0) return;
    int texture = -1;
    for (const PlacedGlyph& g : layout.glyphs) {
        const GlyphImage* img = font.Glyph(g.codepoint, px);
        if (!img || img->width <= 0 || img->height <= 0) continue;
        // The texture is switched only when it differs from the previous glyph's; the starting
        // value -1 matches no real texture, so the first glyph sets it.
        if (img->texture != texture) {
            texture = img->texture;
            out.SetTexture(texture);
        }
        const float x = std::round(topLeft.x + g.x * scale + img->left);
        // Baselines are measured downwards from the top while the screen's y grows upwards, hence
        // the subtraction. With topLeft.y 100, baseline 20 and img->top 15 the glyph's top is at
        // 95; a height of 18 puts its lower edge at 77.
        const float top = std::round(topLeft.y - g.baseline * scale + img->top);
        out.TexturedRect(x, top - img->height, img->width, img->height, img->u0, img->v0, img->u1,
                         img->v1, color);
    }
    // Back to no texture, because the plain polygon code does not set one itself.
    out.SetTexture(0);
}

void FrameRenderer::BuildCanvases(DrawList& out, IFont& font, ITextureSource* textures) {
    if (!Engine::exists()) return;
    UiSystem& ui = Engine::instance().Service<UiSystem>();
    // Must run before drawOrder, visibility and the boxes are read below, so that they belong to
    // this frame.
    ui.Layout();
    bool clipping = false;
    for (const UiSystem::Node& node : ui.drawOrder()) {
        const UiRect& rect = *node.rect;
        if (!rect.visible() || !node.graphic || !rect.canvas()) continue;
        const float scale = rect.canvas()->scaleFactor();
        if (rect.clipped()) {
            const UiBox& c = rect.clipBox();
            // An empty clip box hides the widget completely, so nothing is sent for it.
            if (c.width <= 0 || c.height <= 0) continue;
            // Clip boxes are in canvas units and are scaled to pixels here. The flag records that
            // a clip is active, so that the next unclipped widget, or the end of the list, removes
            // it.
            out.SetClip(c.x * scale, c.y * scale, c.width * scale, c.height * scale);
            clipping = true;
        } else if (clipping) {
            out.NoClip();
            clipping = false;
        }
        if (auto* img = dynamic_cast<const Image*>(node.graphic)) {
            DrawImage(out, font, textures, *img, rect, scale, rect.alpha());
            // The material's effect goes over the finished image, so the order of these two calls
            // matters.
            if (img->material) DrawMaterial(out, *img->material, rect.screenBox(), rect.alpha());
        }
        else if (auto* label = dynamic_cast<const Label*>(node.graphic))
            DrawLabelWidget(out, font, *label, rect, scale, rect.alpha());
    }
    if (clipping) out.NoClip();
}

void FrameRenderer::DrawMaterial(DrawList& out, const Material& m, const UiBox& box, float alpha) {
    if (m.shader != "FlowLight" || box.width <= 0 || box.height <= 0) return;
    // One pass runs from −1.5 to 1.5; the band is visible while its centre crosses 0 … 1.
    float u = m.GetFloat("_UVPosX", -1.5f) + 1.5f;
    // Wraps the position into -1.5 to 1.5, so it may grow without limit: 2 becomes 3.5, then 0.5,
    // then -1. Using floor makes negative positions wrap in the same way.
    u = u - 3.0f * std::floor(u / 3.0f) - 1.5f;
    const Color c = m.GetColor("_FlowlightColor", Color{1, 1, 1, 1});
    const float power = std::clamp(m.GetFloat("_Power", 0.3f), 0.0f, 1.0f) * alpha;
    // Both values are half widths relative to the box: the default 0.005 gives a glow of 0.2 box
    // widths to each side, and 0.0004 a core of 0.016.
    const float glow = std::max(0.0f, m.GetFloat("_LargeWidth", 0.005f)) * 40 * box.width;
    const float core = std::max(0.0f, m.GetFloat("_LittleWidth", 0.0004f)) * 40 * box.width;
    // Slanted by a third of the height, so the sweep reads as a glint rather than a wipe.
    const float cx = box.x + u * box.width, slant = box.height / 3;
    auto band = [&](float half, float a) {
        if (half <= 0 || a <= 0) return;
        m_Poly.clear();
        m_Poly.emplace_back(cx - half - slant, box.y);
        m_Poly.emplace_back(cx + half - slant, box.y);
        m_Poly.emplace_back(cx + half + slant, box.y + box.height);
        m_Poly.emplace_back(cx - half + slant, box.y + box.height);
        // The slanted band may stick out on both sides of the box. The two cuts pass it through
        // m_Poly2 and back, so the result is in m_Poly again.
        ClipAxis(m_Poly, 0, box.x, false, m_Poly2);
        ClipAxis(m_Poly2, 0, box.x + box.width, true, m_Poly);
        out.ConvexPolygon(m_Poly.data(), m_Poly.size(), Color{c.r, c.g, c.b, c.a * a});
    };
    // The wide glow goes first at half strength, and the narrow core on top brightens its middle.
    band(glow, power * 0.5f);
    band(core, power);
}

bool FrameRenderer::DrawIcon(DrawList& out, const Sprite& sprite, const UiBox& box, Color tint) {
    IIconSource* icons = Icons::current();
    // A false result tells the caller to draw something else in the icon's place.
    if (!icons) return false;
    // Cached at whole pixel sizes and drawn one to one: no scaling in the rasteriser.
    const int px =
        static_cast<int>(std::lround(std::min(box.width, box.height) * sprite.iconScale));
    // Too small to see counts as drawn, so the caller does not fall back to a shape or text.
    if (px < 1) return true;
    const GlyphImage* g = icons->Icon(sprite.icon, px);
    if (!g || g->width <= 0 || g->height <= 0) return false;
    // The image is centred in the box and set on whole pixels, which keeps it sharp.
    const float x = std::round(box.x + (box.width - g->width) * 0.5f);
    const float y = std::round(box.y + (box.height - g->height) * 0.5f);
    out.SetTexture(g->texture);
    out.TexturedRect(x, y, g->width, g->height, g->u0, g->v0, g->u1, g->v1, tint);
    out.SetTexture(0);
    return true;
}

void FrameRenderer::DrawImage(DrawList& out, IFont& font, ITextureSource* textures,
                              const Image& image, const UiRect& rect, float scale, float alpha) {
    UiBox box = rect.screenBox();
    if (box.width <= 0 || box.height <= 0) return;
    const Sprite* sprite = image.sprite;
    // The image's colour, its tint and the inherited alpha are combined once here; everything
    // drawn below is multiplied by the result. A fully transparent image stops at the next test.
    Color tint = WithAlpha(Mul(image.color, image.tint), alpha);
    if (tint.a <= 0) return;
    if (sprite && image.preserveAspect && sprite->naturalSize.x > 0 && sprite->naturalSize.y > 0) {
        const float aspect = sprite->naturalSize.x / sprite->naturalSize.y;
        // The box shrinks on the side that is too long and stays centred. A square sprite in a 200
        // by 100 box ends up 100 wide, moved 50 to the right.
        if (box.width / box.height > aspect) {
            const float w = box.height * aspect;
            box.x += (box.width - w) * 0.5f;
            box.width = w;
        } else {
            const float h = box.width / aspect;
            box.y += (box.height - h) * 0.5f;
            box.height = h;
        }
    }
    const bool filled = image.type == Image::Type::Filled;
    const float fill = filled ? std::clamp(image.fillAmount, 0.0f, 1.0f) : 1.0f;
    // At zero fill nothing is drawn at all, including the border and the glyph.
    if (filled && fill <= 0) return;

    if (sprite && !sprite->icon.empty() && DrawIcon(out, *sprite, box, tint)) return;

    if (sprite && sprite->shape == Sprite::Shape::File) {
        const int tex = textures ? textures->SpriteTexture(*sprite) : 0;
        if (tex) {
            float x = box.x, y = box.y, w = box.width, h = box.height;
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            // The rectangle and its texture range are cut together, so the picture is revealed
            // rather than squashed: fill 0.25 from the left shows the left quarter at a quarter of
            // the width.
            if (filled && image.fillMethod == Image::FillMethod::Horizontal) {
                if (image.fillOrigin == 0) {
                    w *= fill;
                    u1 = fill;
                } else {
                    x += w * (1 - fill);
                    w *= fill;
                    u0 = 1 - fill;
                }
            } else if (filled && image.fillMethod == Image::FillMethod::Vertical) {
                if (image.fillOrigin == 0) {
                    h *= fill;
                    // Texture v runs downwards from the image's top, so keeping the lower part
                    // means keeping the high end of v: fill 0.25 uses 0.75 to 1.
                    v0 = 1 - fill;
                } else {
                    y += h * (1 - fill);
                    h *= fill;
                    v1 = fill;
                }
            }
            out.SetTexture(tex);
            out.TexturedRect(x, y, w, h, u0, v0, u1, v1, tint);
            out.SetTexture(0);
            // A textured sprite is complete at this point; border and glyph belong to the drawn
            // shapes below.
            return;
        }
        // An unreadable image shows as a plain patch of its fill colour (logged by the backend).
    }

    const Sprite::Shape shape = sprite ? sprite->shape : Sprite::Shape::Rect;
    const float corner = sprite ? sprite->cornerRadius : 0;
    const Color fillColor = sprite ? Mul(sprite->fill, tint) : tint;

    // Draws the sprite's shape in the given box and colour. It is called for the border and again
    // for the inside, while a partial fill is measured on the outer box in both cases, so the two
    // are cut along the same line.
    auto emit = [&](float x, float y, float w, float h, Color color) {
        if (w <= 0 || h <= 0) return;
        const bool partial = filled && fill < 1.0f;
        // Rectangles go out as axis-aligned quads, which software rasterisers fill fastest;
        // rounded ones as three of those and four small corner fans.
        if (!partial && shape == Sprite::Shape::Rect) {
            out.Rect(x, y, w, h, color);
            return;
        }
        if (!partial && shape == Sprite::Shape::RoundedRect) {
            // On whole pixels: rasterisers snap triangle corners, and a fan whose edge fell
            // between pixels would leave a seam against the rectangles next to it.
            const float x1 = std::round(x + w), y1 = std::round(y + h);
            x = std::round(x);
            y = std::round(y);
            w = x1 - x;
            h = y1 - y;
            const float r = std::round(
                std::min(std::min(w, h) * 0.5f, std::max(0.0f, corner) * std::min(w, h)));
            if (r < 0.5f) {
                out.Rect(x, y, w, h, color);
                return;
            }
            // A middle column of full height, two side strips between the corners and four corner
            // fans cover the shape without overlapping, so a translucent colour is blended only
            // once.
            out.Rect(x + r, y, w - 2 * r, h, color);
            out.Rect(x, y + r, r, h - 2 * r, color);
            out.Rect(x + w - r, y + r, r, h - 2 * r, color);
            const glm::vec2 centres[4] = {
                {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
            // Larger corners get more segments: radius 8 gets 4, within limits of 2 and 6.
            const int seg = std::clamp(static_cast<int>(r * 0.5f), 2, 6);
            for (int c = 0; c < 4; ++c) {
                const float a0 = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(c);
                m_Poly.clear();
                m_Poly.push_back(centres[c]);
                for (int i = 0; i <= seg; ++i) {
                    const float a =
                        a0 + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(seg);
                    m_Poly.emplace_back(centres[c].x + std::cos(a) * r,
                                        centres[c].y + std::sin(a) * r);
                }
                out.ConvexPolygon(m_Poly.data(), m_Poly.size(), color);
            }
            return;
        }
        // Circles, diamonds and partly filled shapes are built as a polygon, which can then be
        // cut.
        ShapeOutline(shape, corner, x, y, w, h, m_Poly);
        if (partial) {
            if (image.fillMethod == Image::FillMethod::Radial360) {
                const glm::vec2 c(box.x + box.width * 0.5f, box.y + box.height * 0.5f);
                // Origins: bottom, right, top, left; sweeping clockwise (or not).
                static const float kStart[4] = {-kPi * 0.5f, 0.0f, kPi * 0.5f, kPi};
                const float a0 = kStart[std::clamp(image.fillOrigin, 0, 3)];
                const float dirSign = image.fillClockwise ? -1.0f : 1.0f;
                // A full turn would take 48 steps; half a fill takes 24, each 7.5 degrees. At
                // least two are used, so that each wedge stays well under half a turn.
                const int steps = std::max(2, static_cast<int>(48 * fill));
                m_Poly2.clear();
                m_Poly2.push_back(c);
                for (int i = 0; i <= steps; ++i) {
                    const float a = a0 + dirSign * 2 * kPi * fill * static_cast<float>(i) / steps;
                    const glm::vec2 d(std::cos(a), std::sin(a));
                    // The rim follows the shape's outline rather than a circle. RayExit reads the
                    // outline from m_Poly, so the fan has to be built in the other buffer.
                    m_Poly2.push_back(c + d * RayExit(m_Poly, c, d));
                }
                // A fan from the centre; each wedge is convex.
                for (size_t i = 1; i + 1 < m_Poly2.size(); ++i)
                    out.Triangle(m_Poly2[0], m_Poly2[i], m_Poly2[i + 1], color);
                return;
            }
            // The shape is cut at a straight line. For a box at x 10 with width 200 and fill 0.3,
            // origin 0 keeps x up to 70 and another origin keeps x from 150 onwards.
            const int axis = image.fillMethod == Image::FillMethod::Horizontal ? 0 : 1;
            const float lo = axis == 0 ? box.x : box.y;
            const float len = axis == 0 ? box.width : box.height;
            if (image.fillOrigin == 0)
                ClipAxis(m_Poly, axis, lo + len * fill, true, m_Poly2);
            else
                ClipAxis(m_Poly, axis, lo + len * (1 - fill), false, m_Poly2);
            out.ConvexPolygon(m_Poly2.data(), m_Poly2.size(), color);
            return;
        }
        out.ConvexPolygon(m_Poly.data(), m_Poly.size(), color);
    };

    if (sprite && sprite->borderWidth > 0 && sprite->border.a > 0) {
        // The border is a fraction of the shorter side, in whole pixels and never thinner than
        // one.
        const float bw =
            std::max(1.0f, std::round(sprite->borderWidth * std::min(box.width, box.height)));
        const Color borderColor = Mul(sprite->border, tint);
        const bool rectangular =
            shape == Sprite::Shape::Rect || shape == Sprite::Shape::RoundedRect;
        // Leaving the middle unpainted is possible only when the inside covers it fully. Under a
        // translucent inside the border colour would show through, so that case fills the whole
        // shape instead.
        if (rectangular && !(filled && fill < 1.0f) && fillColor.a >= 1.0f &&
            borderColor.a >= 1.0f) {
            // An opaque frame: only the band is filled, not the area the inside covers again.
            // Whole pixels, as for the rounded shape itself.
            const float x = std::round(box.x), y = std::round(box.y);
            const float w = std::round(box.x + box.width) - x,
                        h = std::round(box.y + box.height) - y;
            const float r = shape == Sprite::Shape::Rect
                                ? 0.0f
                                : std::round(std::min(std::min(w, h) * 0.5f,
                                                      std::max(0.0f, corner) * std::min(w, h)));
            // The corner squares must hold both the rounding and the band. Radius 12 with a band
            // of 3 gives 12; square corners give the band's own width.
            const float e = std::max(r, std::round(bw));
            // Four strips run between the corner squares, so neither they nor the corners overlap.
            out.Rect(x + e, y, w - 2 * e, bw, borderColor);
            out.Rect(x + e, y + h - bw, w - 2 * e, bw, borderColor);
            out.Rect(x, y + e, bw, h - 2 * e, borderColor);
            out.Rect(x + w - bw, y + e, bw, h - 2 * e, borderColor);
            // The corners, where the inside's rounding leaves part of them showing.
            const glm::vec2 centres[4] = {
                {x + w - e, y + e}, {x + w - e, y + h - e}, {x + e, y + h - e}, {x + e, y + e}};
            const int seg = r > 0.5f ? std::clamp(static_cast<int>(r * 0.5f), 2, 6) : 1;
            for (int c = 0; c < 4; ++c) {
                const float a0 = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(c);
                m_Poly.clear();
                m_Poly.push_back(centres[c]);
                if (r > 0.5f) {
                    for (int i = 0; i <= seg; ++i) {
                        const float a =
                            a0 + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(seg);
                        m_Poly.emplace_back(centres[c].x + std::cos(a) * e,
                                            centres[c].y + std::sin(a) * e);
                    }
                    out.ConvexPolygon(m_Poly.data(), m_Poly.size(), borderColor);
                } else {
                    // The corners keep the order of centres: bottom right, top right, top left,
                    // bottom left. This finds the lower left point of each square.
                    const float cx = c == 0 || c == 1 ? x + w - e : x,
                                cy = c == 1 || c == 2 ? y + h - e : y;
                    out.Rect(cx, cy, e, e, borderColor);
                }
            }
        } else {
            // The whole shape is painted in the border colour, and the inside is then drawn over
            // it.
            emit(box.x, box.y, box.width, box.height, borderColor);
        }
        // The inside is smaller by the border on each side: 100 by 40 with a border of 2 leaves 96
        // by 36. If nothing is left, emit draws nothing.
        emit(box.x + bw, box.y + bw, box.width - 2 * bw, box.height - 2 * bw, fillColor);
    } else {
        emit(box.x, box.y, box.width, box.height, fillColor);
    }

    if (sprite && !sprite->glyph.empty()) {
        static thread_local std::u32string decoded;
        static thread_local TextLayout layout;
        DecodeUtf8(sprite->glyph, decoded);
        TextSettings st;
        // The glyph's size is a fraction of the box's shorter side and already in pixels, so it is
        // drawn below at scale 1.
        st.size = sprite->glyphScale * std::min(box.width, box.height);
        st.alignment = TextAnchor::MiddleCenter;
        st.wrap = false;
        // Giving the layout the box's size lets the alignment centre the glyph in it; the text
        // then starts from the box's top left corner.
        st.boxWidth = box.width;
        st.boxHeight = box.height;
        LayoutText(font, decoded, st, layout);
        DrawText(out, font, layout, st.size, glm::vec2(box.x, box.y + box.height), 1.0f,
                 Mul(sprite->glyphColor, tint));
    }
}

void FrameRenderer::DrawLabelWidget(DrawList& out, IFont& font, const Label& label,
                                    const UiRect& rect, float scale, float alpha) {
    if (label.text.empty()) return;
    // The text is laid out in the label's own units, before scaling, so its line breaks do not
    // depend on the screen size.
    const UiBox r = rect.rect();
    const TextLayout& layout = label.layout(r.width, r.height);
    const UiBox box = rect.screenBox();
    // From layout units to pixels: the canvas scale times the widget's own vertical scale. The
    // absolute value keeps the text size positive when the widget is mirrored.
    const float s = scale * std::abs(rect.canvasScale().y);
    const glm::vec2 topLeft(box.x, box.y + box.height);
    // The shadow goes first so that the text covers it. Its offset is in layout units and scales
    // with the text, and it fades together with the label's own alpha.
    if (label.shadowColor.a > 0) {
        const glm::vec2 off = label.shadowOffset * s;
        DrawText(out, font, layout, label.fontSize, topLeft + off, s,
                 WithAlpha(label.shadowColor, alpha * label.color.a));
    }
    DrawText(out, font, layout, label.fontSize, topLeft, s,
             WithAlpha(Mul(label.color, label.tint), alpha));
}

}  // namespace engine
