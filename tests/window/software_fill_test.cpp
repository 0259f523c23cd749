// The software backend writes opaque flat triangles and solid rectangles straight into its
// target surface, and keeps the flat ground layers as one image while they stay the same. Both
// must give the picture the renderer itself would draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/support/fixture.h"

using namespace engine;

namespace {

class SoftwareFillTest : public mergetd::test::EngineTest {};

// A surface of the window's format with SDL's own software renderer on it.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::TextureRegistry> textures;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        textures = std::make_unique<sdl::TextureRegistry>();
    }
    ~Target() {
        textures.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] &
               0xffffffu;
    }
};

// Polygons of every kind of edge (steep, flat, slanted, shared between neighbours), opaque and
// see-through rectangles over them, some of it clipped.
void Scene(DrawList& list, int size) {
    list.Begin(size, size, Color{0.1f, 0.2f, 0.3f, 1});
    for (int i = 0; i < 40; ++i) {
        const float cx = 10.0f + static_cast<float>((i * 37) % (size - 20));
        const float cy = 10.0f + static_cast<float>((i * 53) % (size - 20));
        const float r = 3.0f + static_cast<float>(i % 9) * 2.3f;
        std::vector<glm::vec2> poly;
        const int n = 3 + i % 6;
        for (int k = 0; k < n; ++k) {
            const float a = 0.3f * static_cast<float>(i) + 6.2831853f * static_cast<float>(k) / n;
            poly.emplace_back(cx + std::cos(a) * r, cy + std::sin(a) * r * 0.7f);
        }
        list.ConvexPolygon(poly.data(), poly.size(),
                           Color{0.2f + 0.02f * static_cast<float>(i), 0.5f, 0.9f - 0.02f * i, 1});
    }
    // Two triangles sharing a long slanted edge.
    list.Triangle({5, 5}, {120, 40}, {30, 110}, Color{1, 0, 0, 1});
    list.Triangle({120, 40}, {125, 120}, {30, 110}, Color{0, 1, 0, 1});
    for (int i = 0; i < 30; ++i) {
        const float x = static_cast<float>((i * 29) % (size - 30));
        const float y = static_cast<float>((i * 17) % (size - 12));
        list.Rect(x - 1, y - 1, 28, 8, Color{0.1f, 0.1f, 0.1f, 0.7f});
        list.Rect(x, y, 26.0f * static_cast<float>(i % 7) / 6.0f, 6, Color{0.2f, 0.85f, 0.3f, 1});
    }
    list.SetClip(20, 20, 60, 50);
    list.Triangle({0, 0}, {size * 1.0f, 10}, {40, size * 1.0f}, Color{1, 1, 0, 1});
    list.Rect(0, 0, static_cast<float>(size), static_cast<float>(size), Color{1, 0, 1, 0.25f});
    list.NoClip();
}

TEST_F(SoftwareFillTest, DirectFillDrawsWhatTheRendererDraws) {
    constexpr int kSize = 160;
    Target byRenderer(kSize, kSize), direct(kSize, kSize);
    if (!byRenderer.renderer || !direct.renderer) GTEST_SKIP() << SDL_GetError();
    DrawList list;
    Scene(list, kSize);
    sdl::DrawToRenderer(byRenderer.renderer, list, *byRenderer.textures);
    sdl::DrawToRenderer(direct.renderer, list, *direct.textures, direct.surface);
    SDL_RenderFlush(byRenderer.renderer);
    SDL_RenderFlush(direct.renderer);
    // Rectangles and blending match exactly; a triangle's edge may fall on the other side of a
    // pixel centre than the renderer puts it, never more than a pixel off. So a pixel that
    // differs has a neighbour with the colour the renderer gave it.
    int differing = 0, unexplained = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t want = byRenderer.At(x, y), got = direct.At(x, y);
            if (want == got) continue;
            ++differing;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
                    near = direct.At(nx, ny) == want || byRenderer.At(nx, ny) == got;
                }
            unexplained += !near;
        }
    EXPECT_EQ(unexplained, 0);
    EXPECT_LT(differing, kSize * kSize / 25) << "more than edge pixels differ";
}

// The layer is drawn once and then copied while its key stays; a new key draws it again.
TEST_F(SoftwareFillTest, TheStaticLayerIsKeptWhileItsKeyStays) {
    constexpr int kSize = 64;
    Target t(kSize, kSize);
    if (!t.renderer) GTEST_SKIP() << SDL_GetError();
    auto frame = [&](Color ground, uint64_t key) {
        DrawList list;
        list.Begin(kSize, kSize, Color{0, 0, 0, 1});
        list.Rect(0, 0, kSize, kSize, ground);
        list.MarkStaticLayer(key);
        list.Rect(10, 10, 5, 5, Color{1, 1, 1, 1});
        sdl::DrawToRenderer(t.renderer, list, *t.textures, t.surface);
        SDL_RenderFlush(t.renderer);
    };
    frame(Color{1, 0, 0, 1}, 7);
    EXPECT_EQ(t.At(30, 30), 0xff0000u);
    EXPECT_EQ(t.At(12, 52), 0xffffffu);  // list y is bottom-up
    // Same key: the kept image is used, whatever the list says now.
    frame(Color{0, 1, 0, 1}, 7);
    EXPECT_EQ(t.At(30, 30), 0xff0000u);
    frame(Color{0, 1, 0, 1}, 8);
    EXPECT_EQ(t.At(30, 30), 0x00ff00u);
    EXPECT_EQ(t.At(12, 52), 0xffffffu);
}

}  // namespace
