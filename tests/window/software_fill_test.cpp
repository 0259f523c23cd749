// The software backend writes triangles (flat, shaded, translucent), rectangles and one-to-one
// images straight into its target surface, and keeps the flat ground layers as one image while
// they stay the same. All of it must give the picture the renderer itself would draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    // A texture of the renderer with its pixel copy beside it, as the glyph atlas keeps them:
    // alpha runs across, colour down, with a clear border.
    int AddTexture(int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                const uint32_t a = border ? 0 : static_cast<uint32_t>(x * 255 / (w - 1));
                px[static_cast<size_t>(y) * w + x] =
                    a << 24 | static_cast<uint32_t>(y * 255 / (h - 1)) << 16 |
                    static_cast<uint32_t>(255 - x * 255 / (w - 1)) << 8 | 0x40u;
            }
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
        SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(copy->pixels) + y * copy->pitch,
                        &px[static_cast<size_t>(y) * w], static_cast<size_t>(w) * 4);
        return textures->Add(t, copy);
    }
    // A white texture (text) with its copy kept as alpha alone, as the text atlas keeps it.
    int AddWhiteTexture(int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = static_cast<uint32_t>((x * 255 / (w - 1) + y * 40) % 256);
                px[static_cast<size_t>(y) * w + x] = a << 24 | 0xffffffu;
                static_cast<uint8_t*>(copy->pixels)[y * copy->pitch + x] = static_cast<uint8_t>(a);
            }
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
        return textures->Add(t, copy);
    }
};

// Draws the list into both targets, the renderer alone and with the direct fill, and counts
// the pixels that differ. A triangle's edge may fall on the other side of a pixel centre than
// the renderer puts it, never more than a pixel off, so a pixel that differs must have a
// neighbour with the colour the renderer gave it; `tolerance` (per channel) lets shaded
// triangles round their colours differently.
struct Comparison {
    int differing = 0, unexplained = 0;
};
Comparison Compare(const Target& byRenderer, const Target& direct, int size, int tolerance = 0) {
    auto close = [&](uint32_t a, uint32_t b) {
        for (int s = 0; s < 24; s += 8) {
            const int d = static_cast<int>((a >> s) & 255u) - static_cast<int>((b >> s) & 255u);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    };
    Comparison c;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t want = byRenderer.At(x, y), got = direct.At(x, y);
            if (close(want, got)) continue;
            ++c.differing;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
                    near = close(direct.At(nx, ny), want) || close(byRenderer.At(nx, ny), got);
                }
            c.unexplained += !near;
        }
    return c;
}

void DrawBoth(const DrawList& list, Target& byRenderer, Target& direct) {
    sdl::DrawToRenderer(byRenderer.renderer, list, *byRenderer.textures);
    sdl::DrawToRenderer(direct.renderer, list, *direct.textures, direct.surface);
    SDL_RenderFlush(byRenderer.renderer);
    SDL_RenderFlush(direct.renderer);
}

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
    // See-through triangles of one colour: a fan sharing edges (a rounded corner), scattered
    // particles, one fully see-through corner.
    for (int k = 0; k < 6; ++k) {
        const float a0 = 0.26f * static_cast<float>(k), a1 = a0 + 0.26f;
        list.Triangle({100, 100}, {100 + 40 * std::cos(a0), 100 + 40 * std::sin(a0)},
                      {100 + 40 * std::cos(a1), 100 + 40 * std::sin(a1)},
                      Color{0.9f, 0.8f, 0.1f, 0.55f});
    }
    for (int i = 0; i < 25; ++i) {
        const float x = static_cast<float>((i * 41) % (size - 10)) + 5.0f;
        const float y = static_cast<float>((i * 23) % (size - 10)) + 5.0f;
        list.Quad({x, y - 4}, {x + 4, y}, {x, y + 4}, {x - 4, y},
                  Color{1, 0.6f, 0.2f, 0.1f + 0.035f * static_cast<float>(i)});
    }
    list.SetClip(20, 20, 60, 50);
    list.Triangle({0, 0}, {size * 1.0f, 10}, {40, size * 1.0f}, Color{1, 1, 0, 1});
    list.Rect(0, 0, static_cast<float>(size), static_cast<float>(size), Color{1, 0, 1, 0.25f});
    list.Triangle({10, 10}, {90, 30}, {30, 90}, Color{0, 1, 1, 0.4f});
    list.NoClip();
}

TEST_F(SoftwareFillTest, DirectFillDrawsWhatTheRendererDraws) {
    constexpr int kSize = 160;
    Target byRenderer(kSize, kSize), direct(kSize, kSize);
    if (!byRenderer.renderer || !direct.renderer) GTEST_SKIP() << SDL_GetError();
    DrawList list;
    Scene(list, kSize);
    DrawBoth(list, byRenderer, direct);
    // Rectangles and blending match exactly; only triangle edges may differ.
    const Comparison c = Compare(byRenderer, direct, kSize);
    EXPECT_EQ(c.unexplained, 0);
    EXPECT_LT(c.differing, kSize * kSize / 25) << "more than edge pixels differ";
}

// Streaks fade along their length and across: colours and alpha interpolated over each
// triangle, some of them clipped.
TEST_F(SoftwareFillTest, ShadedTranslucentTrianglesMatchTheRenderer) {
    constexpr int kSize = 128;
    Target byRenderer(kSize, kSize), direct(kSize, kSize);
    if (!byRenderer.renderer || !direct.renderer) GTEST_SKIP() << SDL_GetError();
    DrawList list;
    list.Begin(kSize, kSize, Color{0.3f, 0.5f, 0.2f, 1});
    list.Rect(30, 30, 60, 60, Color{0.9f, 0.9f, 0.9f, 1});
    for (int i = 0; i < 8; ++i) {
        const float y = 8.0f + 14.0f * static_cast<float>(i);
        const Color head{1, 1, 0.8f, 0.9f}, tail{1, 0.5f, 0.1f, 0.05f * static_cast<float>(i)};
        list.Quad({4, y}, {120, y + 3.0f * static_cast<float>(i - 4)},
                  {120, y + 6 + 3.0f * static_cast<float>(i - 4)}, {4, y + 9}, head, tail, tail,
                  head);
        if (i == 3) list.SetClip(0, 0, 70, 128);
    }
    list.NoClip();
    DrawBoth(list, byRenderer, direct);
    const Comparison c = Compare(byRenderer, direct, kSize, 2);
    EXPECT_EQ(c.unexplained, 0);
    EXPECT_LT(c.differing, kSize * kSize / 25) << "more than edge pixels differ";
}

// Text and icons: images copied one to one, plain, tinted and faded, on fractional and
// whole positions, clipped and partly off the target. Image blending has no edge to fall
// either way, so every pixel matches.
TEST_F(SoftwareFillTest, ImagesCopiedOneToOneMatchTheRenderer) {
    constexpr int kSize = 96;
    Target byRenderer(kSize, kSize), direct(kSize, kSize);
    if (!byRenderer.renderer || !direct.renderer) GTEST_SKIP() << SDL_GetError();
    const int texA = byRenderer.AddTexture(64, 32), texB = direct.AddTexture(64, 32);
    ASSERT_EQ(texA, texB);
    DrawList list;
    list.Begin(kSize, kSize, Color{0.1f, 0.15f, 0.3f, 1});
    list.Rect(0, 40, 96, 20, Color{0.95f, 0.9f, 0.2f, 1});
    list.SetTexture(texA);
    const struct {
        float x, y, u0, v0, u1, v1;
        Color tint;
    } images[] = {
        {2, 2, 0, 0, 1, 1, Color{1, 1, 1, 1}},                          // whole, plain
        {30.6f, 50.3f, 0.25f, 0.25f, 0.75f, 0.75f, Color{1, 1, 1, 1}},  // part, fractional spot
        {10, 60, 0, 0, 0.5f, 1, Color{1, 0.5f, 0.2f, 1}},               // tinted
        {50, 30, 0.5f, 0, 1, 1, Color{1, 1, 1, 0.4f}},                  // faded
        {80, -10, 0, 0, 1, 1, Color{0.3f, 1, 1, 0.7f}},                 // off the corner
    };
    for (const auto& im : images) {
        const float w = (im.u1 - im.u0) * 64, h = (im.v1 - im.v0) * 32;
        list.TexturedRect(im.x, im.y, w, h, im.u0, im.v0, im.u1, im.v1, im.tint);
    }
    list.SetClip(5, 5, 40, 30);
    list.TexturedRect(0, 0, 64, 32, 0, 0, 1, 1, Color{1, 1, 1, 1});
    list.NoClip();
    // Text: white, kept as its alpha; plain, coloured, faded.
    const int whiteA = byRenderer.AddWhiteTexture(32, 16), whiteB = direct.AddWhiteTexture(32, 16);
    ASSERT_EQ(whiteA, whiteB);
    list.SetTexture(whiteA);
    list.TexturedRect(4, 70, 32, 16, 0, 0, 1, 1, Color{1, 1, 1, 1});
    list.TexturedRect(40, 70, 32, 16, 0, 0, 1, 1, Color{0.9f, 0.3f, 0.1f, 1});
    list.TexturedRect(60, 45, 32, 16, 0, 0, 1, 1, Color{0.2f, 1, 0.6f, 0.5f});
    list.SetTexture(0);
    DrawBoth(list, byRenderer, direct);
    const Comparison c = Compare(byRenderer, direct, kSize);
    EXPECT_EQ(c.differing, 0);
}

// The text atlas keeps its pages' copies as alpha alone while what it holds is white; an
// image that is not white leaves its page to the renderer, which draws its colours.
TEST_F(SoftwareFillTest, TheTextAtlasDropsItsAlphaCopyForAnImageThatIsNotWhite) {
    Target t(8, 8);
    if (!t.renderer) GTEST_SKIP() << SDL_GetError();
    sdl::GlyphAtlas atlas("Glyph", true);
    atlas.Attach(t.renderer, t.textures.get());
    auto image = [](uint32_t argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        return s;
    };
    SDL_Surface* white = image(0x80ffffffu);
    SDL_Surface* red = image(0xffff0000u);
    GlyphImage a, b;
    ASSERT_TRUE(atlas.Place(white, a));
    ASSERT_NE(t.textures->Pixels(a.texture), nullptr);
    EXPECT_EQ(t.textures->Pixels(a.texture)->format->format,
              static_cast<Uint32>(SDL_PIXELFORMAT_INDEX8));
    ASSERT_TRUE(atlas.Place(red, b));
    EXPECT_EQ(b.texture, a.texture);
    EXPECT_EQ(t.textures->Pixels(a.texture), nullptr);
    SDL_FreeSurface(white);
    SDL_FreeSurface(red);
    atlas.Detach();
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

// What comes after the layer moves over the kept image from frame to frame, even when it is
// of the kind the layer ends with (flat triangles after flat triangles).
TEST_F(SoftwareFillTest, WhatMovesOverTheKeptLayerIsNotKeptInIt) {
    constexpr int kSize = 64;
    Target t(kSize, kSize);
    if (!t.renderer) GTEST_SKIP() << SDL_GetError();
    auto frame = [&](float x) {
        DrawList list;
        list.Begin(kSize, kSize, Color{0, 0, 0, 1});
        list.Quad({0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}, Color{1, 0, 0, 1});
        list.MarkStaticLayer(7);
        list.Quad({x, 10}, {x + 8, 10}, {x + 8, 18}, {x, 18}, Color{0, 0, 1, 1});
        sdl::DrawToRenderer(t.renderer, list, *t.textures, t.surface);
        SDL_RenderFlush(t.renderer);
    };
    frame(10);
    EXPECT_EQ(t.At(14, 50), 0x0000ffu);
    frame(40);
    EXPECT_EQ(t.At(44, 50), 0x0000ffu);
    EXPECT_EQ(t.At(14, 50), 0xff0000u) << "the square of the first frame stayed in the layer";
}

}  // namespace
