#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/frame_renderer.h"
#include "platform/ui/font.h"
#include "platform/ui/icons.h"

namespace engine::sdl {

// Texture ids of the draw list to SDL textures (id 0 is "no texture").
class TextureRegistry {
public:
    // `pixels`, when given, is a copy of the texture that its owner keeps equal to it; the
    // registry owns it. A software target copies from it directly instead of asking the
    // renderer (which cannot hand out a static texture's pixels). The copy is ARGB8888, or
    // INDEX8 holding only the alpha of a texture whose colour is white everywhere (text).
    int Add(SDL_Texture* t, SDL_Surface* pixels = nullptr) {
        m_Textures.push_back(t);
        m_Pixels.push_back(pixels);
        return static_cast<int>(m_Textures.size());
    }
    SDL_Texture* Get(int id) const {
        return id > 0 && id <= static_cast<int>(m_Textures.size())
                   ? m_Textures[static_cast<size_t>(id - 1)]
                   : nullptr;
    }
    SDL_Surface* Pixels(int id) const {
        return id > 0 && id <= static_cast<int>(m_Pixels.size())
                   ? m_Pixels[static_cast<size_t>(id - 1)]
                   : nullptr;
    }
    // The texture has no copy from now on (what its owner put in no longer fits one).
    void DropPixels(int id) {
        if (id <= 0 || id > static_cast<int>(m_Pixels.size())) return;
        SDL_Surface*& s = m_Pixels[static_cast<size_t>(id - 1)];
        if (s) SDL_FreeSurface(s);
        s = nullptr;
    }
    ~TextureRegistry() {
        for (SDL_Texture* t : m_Textures)
            if (t) SDL_DestroyTexture(t);
        for (SDL_Surface* s : m_Pixels)
            if (s) SDL_FreeSurface(s);
        if (staticLayer) SDL_DestroyTexture(staticLayer);
        if (staticLayerPixels) SDL_FreeSurface(staticLayerPixels);
    }

    // The draw list's static layer as last drawn (see DrawList::keepStaticLayer), and the key
    // it was drawn for.
    SDL_Texture* staticLayer = nullptr;
    // Its pixels in the format of the surface a software renderer draws into, read back when
    // it is drawn: copying rows from here leaves the target in the cache for what is drawn
    // over it (the renderer's own copy writes past the cache).
    SDL_Surface* staticLayerPixels = nullptr;
    uint64_t staticLayerKey = 0;
    int staticLayerWidth = 0, staticLayerHeight = 0;

private:
    std::vector<SDL_Texture*> m_Textures;
    std::vector<SDL_Surface*> m_Pixels;
};

// Glyph images packed in rows on 1024x1024 pages of the renderer's textures. A full atlas
// refuses further images until Reset(), which its owner calls at the start of a frame.
class GlyphAtlas {
public:
    // `white`: the images placed are white with alpha (text), so the pages' copies keep only
    // the alpha, a quarter of the memory a copy reads through.
    explicit GlyphAtlas(std::string what, bool white = false)
        : m_What(std::move(what)), m_White(white) {}
    void Attach(SDL_Renderer* renderer, TextureRegistry* textures) {
        m_Renderer = renderer;
        m_Textures = textures;
    }
    bool attached() const { return m_Renderer && m_Textures; }
    // Copies an ARGB8888 surface into the atlas; false when it does not fit.
    bool Place(SDL_Surface* argb, GlyphImage& out);
    bool full() const { return m_Full; }
    void Reset();
    // The renderer and its textures went away (they own the pages).
    void Detach();

private:
    struct Page;
    static void ClearPage(const Page& p);
    void CopyIntoPage(Page& p, SDL_Surface* glyph, int w, int h);
    std::string m_What;
    bool m_White = false;
    SDL_Renderer* m_Renderer = nullptr;
    TextureRegistry* m_Textures = nullptr;
    struct Page {
        int texture = 0;
        SDL_Texture* sdl = nullptr;
        SDL_Surface* pixels = nullptr;  // the page's copy, owned by the registry
        int x = 0, y = 0, rowHeight = 0;
    };
    std::vector<Page> m_Pages;
    bool m_Full = false, m_FullLogged = false;
};

// A TrueType font on SDL_ttf. Metrics come from one reference size and scale linearly; glyph
// images are rendered per whole pixel size into atlas textures when a renderer is given.
class TtfFont final : public IFont {
public:
    static std::shared_ptr<TtfFont> Open(const std::string& path, SDL_Renderer* renderer,
                                         TextureRegistry* textures, std::string& error);
    ~TtfFont() override;
    float Advance(char32_t codepoint, float size) const override;
    float Ascent(float size) const override { return m_Ascent * size / kRef; }
    float Descent(float size) const override { return m_Descent * size / kRef; }
    float LineHeight(float size) const override { return m_LineSkip * size / kRef; }
    const GlyphImage* Glyph(char32_t codepoint, int pixelSize) override;
    // A full atlas starts afresh, so text of new sizes (after a resize) still draws.
    void NewFrame() override;
    std::string name() const override { return m_Path; }
    // Called when the renderer and texture registry go away: a holder of the font that
    // outlives them keeps the metrics, and glyphs answer null.
    void Detach();

private:
    static constexpr float kRef = 64.0f;
    TTF_Font* SizedFont(int px);

    std::string m_Path;
    TTF_Font* m_Reference = nullptr;
    float m_Ascent = 0, m_Descent = 0, m_LineSkip = 0;
    mutable std::unordered_map<char32_t, float> m_Advances;
    std::map<int, TTF_Font*> m_Sized;
    std::unordered_map<uint64_t, GlyphImage> m_Glyphs;
    GlyphAtlas m_Atlas{"Glyph", true};
};

// The colour icon font. Its pictures come in one bitmap size; each is rendered once per pixel
// size asked for, scaled down by area averaging (sharp at small sizes) and kept in an atlas.
class TtfIconFont final : public IIconSource {
public:
    static std::shared_ptr<TtfIconFont> Open(const std::string& path, SDL_Renderer* renderer,
                                             TextureRegistry* textures, std::string& error);
    ~TtfIconFont() override;
    const GlyphImage* Icon(std::string_view sequence, int pixelSize) override;
    void NewFrame() override;
    std::string name() const override { return m_Path; }
    void Detach();
    // The picture of a sequence at a pixel size as an ARGB8888 surface (the caller frees it),
    // or null when the font lacks the first code point.
    SDL_Surface* Render(std::string_view sequence, int pixelSize);

private:
    std::string m_Path;
    TTF_Font* m_Font = nullptr;
    std::unordered_map<std::string, GlyphImage> m_Icons;  // key: size byte, then the sequence
    std::unordered_set<std::string> m_Missing;            // warned about once each
    std::string m_Key;
    std::u32string m_Decoded;
    GlyphAtlas m_Atlas{"Icon"};
};

// Scales an ARGB8888 surface to w x h by averaging the source area under each target pixel
// (colours weighted by alpha, so transparent edges do not darken).
SDL_Surface* ScaleArea(SDL_Surface* argb, int w, int h);

// File sprites as textures, loaded on first use.
class SpriteTextures final : public ITextureSource {
public:
    SpriteTextures(SDL_Renderer* renderer, TextureRegistry* registry)
        : m_Renderer(renderer), m_Registry(registry) {}
    int SpriteTexture(const Sprite& sprite) override;

private:
    SDL_Renderer* m_Renderer;
    TextureRegistry* m_Registry;
    std::unordered_map<std::string, int> m_ByFile;
};

// With `target` the surface a software renderer draws into, opaque flat triangles are written
// into it directly (far faster than the renderer's own triangle fill).
void DrawToRenderer(SDL_Renderer* renderer, const DrawList& list, TextureRegistry& textures,
                    SDL_Surface* target = nullptr);
// Saves the renderer's current target as PNG.
bool SaveRendererPng(SDL_Renderer* renderer, int width, int height, const std::string& path,
                     std::string& error);
// Makes sure SDL_ttf is initialised (counted, safe to call more than once).
bool EnsureTtf(std::string& error);

}  // namespace engine::sdl
