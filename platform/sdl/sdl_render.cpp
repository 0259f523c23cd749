#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"

namespace engine::sdl {

namespace {
constexpr int kPageSize = 1024;
constexpr int kMaxPages = 16;
}  // namespace

bool EnsureTtf(std::string& error) {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return false;
    }
    return true;
}

std::string FindChineseFont(const std::string& overridePath, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!overridePath.empty()) {
        if (fs::is_regular_file(overridePath, ec)) return overridePath;
        error = "font file not found: " + overridePath;
        return "";
    }
    static const char* kCandidates[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/arphic/uming.ttc",
    };
    std::string looked;
    for (const char* c : kCandidates) {
        if (fs::is_regular_file(c, ec)) return c;
        looked += looked.empty() ? c : std::string(", ") + c;
    }
    error = "no Chinese font found (looked in " + looked +
            "); install fonts-wqy-microhei or pass --font FILE";
    return "";
}

// --- TtfFont ---

std::shared_ptr<TtfFont> TtfFont::Open(const std::string& path, SDL_Renderer* renderer,
                                       TextureRegistry* textures, std::string& error) {
    if (!EnsureTtf(error)) return nullptr;
    TTF_Font* ref = TTF_OpenFont(path.c_str(), static_cast<int>(kRef));
    if (!ref) {
        error = "cannot open font " + path + ": " + TTF_GetError();
        return nullptr;
    }
    auto f = std::shared_ptr<TtfFont>(new TtfFont());
    f->m_Path = path;
    f->m_Reference = ref;
    f->m_Ascent = static_cast<float>(TTF_FontAscent(ref));
    f->m_Descent = static_cast<float>(-TTF_FontDescent(ref));
    f->m_LineSkip = static_cast<float>(TTF_FontLineSkip(ref));
    f->m_Atlas.Attach(renderer, textures);
    return f;
}

TtfFont::~TtfFont() {
    for (auto& [px, font] : m_Sized) TTF_CloseFont(font);
    if (m_Reference) TTF_CloseFont(m_Reference);
    // Atlas textures belong to the registry.
}

void TtfFont::Detach() {
    m_Atlas.Detach();
    m_Glyphs.clear();
}

float TtfFont::Advance(char32_t cp, float size) const {
    if (cp == U'\n') return 0;
    auto it = m_Advances.find(cp);
    float adv;
    if (it != m_Advances.end()) {
        adv = it->second;
    } else {
        int minx, maxx, miny, maxy, advance = 0;
        if (TTF_GlyphMetrics32(m_Reference, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy,
                               &advance) != 0)
            advance = static_cast<int>(kRef * 0.5f);
        adv = static_cast<float>(advance);
        m_Advances.emplace(cp, adv);
    }
    return adv * size / kRef;
}

TTF_Font* TtfFont::SizedFont(int px) {
    auto it = m_Sized.find(px);
    if (it != m_Sized.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(m_Path.c_str(), px);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    m_Sized[px] = f;
    return f;
}

void TtfFont::NewFrame() {
    if (!m_Atlas.full()) return;
    m_Glyphs.clear();
    m_Atlas.Reset();
}

// --- GlyphAtlas ---

void GlyphAtlas::ClearPage(SDL_Texture* t) {
    // Transparent: unfilled atlas space must not show through linear filtering.
    std::vector<uint32_t> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    SDL_UpdateTexture(t, nullptr, clear.data(), kPageSize * 4);
}

void GlyphAtlas::Reset() {
    m_Full = false;
    for (Page& p : m_Pages) {
        ClearPage(p.sdl);
        p.x = p.y = p.rowHeight = 0;
    }
}

void GlyphAtlas::Detach() {
    m_Renderer = nullptr;
    m_Textures = nullptr;
    m_Pages.clear();
}

bool GlyphAtlas::Place(SDL_Surface* glyph, GlyphImage& out) {
    if (!attached() || m_Full) return false;
    const int w = glyph->w, h = glyph->h;
    if (w + 2 > kPageSize || h + 2 > kPageSize) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_Pages.empty()) {
            Page& p = m_Pages.back();
            if (p.x + w + 1 > kPageSize) {
                p.x = 0;
                p.y += p.rowHeight + 1;
                p.rowHeight = 0;
            }
            if (p.y + h + 1 <= kPageSize) {
                SDL_Rect r{p.x, p.y, w, h};
                SDL_UpdateTexture(p.sdl, &r, glyph->pixels, glyph->pitch);
                out.texture = p.texture;
                out.u0 = static_cast<float>(p.x) / kPageSize;
                out.v0 = static_cast<float>(p.y) / kPageSize;
                out.u1 = static_cast<float>(p.x + w) / kPageSize;
                out.v1 = static_cast<float>(p.y + h) / kPageSize;
                p.x += w + 1;
                p.rowHeight = std::max(p.rowHeight, h);
                return true;
            }
        }
        if (static_cast<int>(m_Pages.size()) >= kMaxPages) {
            if (!m_FullLogged)
                Log::Warning("[UI] " + m_What + " atlas is full; it starts afresh next frame");
            m_FullLogged = true;
            m_Full = true;
            return false;
        }
        SDL_Texture* t = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        ClearPage(t);
        Page page;
        page.sdl = t;
        page.texture = m_Textures->Add(t);
        m_Pages.push_back(page);
    }
    return false;
}

const GlyphImage* TtfFont::Glyph(char32_t cp, int px) {
    if (!m_Atlas.attached() || px <= 0) return nullptr;
    px = std::min(px, 255);
    const uint64_t key = (static_cast<uint64_t>(cp) << 8) | static_cast<uint64_t>(px);
    auto it = m_Glyphs.find(key);
    if (it != m_Glyphs.end()) return it->second.width > 0 ? &it->second : nullptr;
    GlyphImage img;
    TTF_Font* f = SizedFont(px);
    if (f && cp != U' ' && cp != U'\n' && cp != U'\t') {
        if (SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(cp),
                                                       SDL_Color{255, 255, 255, 255})) {
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb && m_Atlas.Place(argb, img)) {
                img.width = static_cast<float>(argb->w);
                img.height = static_cast<float>(argb->h);
                img.left = 0;
                img.top = static_cast<float>(TTF_FontAscent(f));
            }
            if (argb && argb != s) SDL_FreeSurface(argb);
            SDL_FreeSurface(s);
        }
    }
    auto [pos, _] = m_Glyphs.emplace(key, img);
    return pos->second.width > 0 ? &pos->second : nullptr;
}

// --- sprites from files ---

int SpriteTextures::SpriteTexture(const Sprite& sprite) {
    auto it = m_ByFile.find(sprite.file);
    if (it != m_ByFile.end()) return it->second;
    int id = 0;
    const std::string path =
        (std::filesystem::path(Sprites::assetsDirectory()) / sprite.file).string();
    if (SDL_Surface* s = IMG_Load(path.c_str())) {
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(m_Renderer, s)) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            id = m_Registry->Add(t);
        }
        SDL_FreeSurface(s);
    }
    if (!id)
        Log::Error("[UI] Cannot read the image of sprite \"" + sprite.name + "\" (" + path +
                   "): " + IMG_GetError() + "; drawing its colour instead");
    m_ByFile[sprite.file] = id;
    return id;
}

// --- drawing ---

namespace {

constexpr int kBatchedRunLength = 4;

// Rectangles of several runs (each its own colour) as two triangles each, in one call.
void BatchRects(SDL_Renderer* renderer, const DrawCommand* first, const DrawCommand* end,
                const std::vector<DrawRect>& rects) {
    static std::vector<SDL_Vertex> vertices;
    static std::vector<int> indices;
    vertices.clear();
    indices.clear();
    for (const DrawCommand* c = first; c != end; ++c) {
        const SDL_Color color{c->r, c->g, c->b, c->a};
        for (int i = 0; i < c->rectCount; ++i) {
            const DrawRect& r = rects[static_cast<size_t>(c->firstRect + i)];
            const int base = static_cast<int>(vertices.size());
            vertices.push_back(SDL_Vertex{{r.x, r.y}, color, {0, 0}});
            vertices.push_back(SDL_Vertex{{r.x + r.w, r.y}, color, {0, 0}});
            vertices.push_back(SDL_Vertex{{r.x + r.w, r.y + r.h}, color, {0, 0}});
            vertices.push_back(SDL_Vertex{{r.x, r.y + r.h}, color, {0, 0}});
            const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            indices.insert(indices.end(), quad, quad + 6);
        }
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

}  // namespace

void DrawToRenderer(SDL_Renderer* renderer, const DrawList& list, const TextureRegistry& textures) {
    const Color c = list.clearColor();
    auto channel = [](float v) {
        return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    SDL_SetRenderDrawColor(renderer, channel(c.r), channel(c.g), channel(c.b), 255);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const auto& vertices = list.vertices();
    const auto& indices = list.indices();
    const auto& rects = list.rects();
    const auto& images = list.images();
    if (list.commands().empty()) return;
    static_assert(sizeof(SDL_Vertex) == sizeof(DrawVertex));
    const SDL_Vertex* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
    bool clipped = false;
    const DrawCommand* skipUntil = nullptr;
    for (const DrawCommand& cmd : list.commands()) {
        if (skipUntil) {
            if (&cmd < skipUntil) continue;
            skipUntil = nullptr;
        }
        if (cmd.indexCount <= 0 && cmd.rectCount <= 0) continue;
        if (cmd.clipW > 0) {
            SDL_Rect r{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH};
            SDL_RenderSetClipRect(renderer, &r);
            clipped = true;
        } else if (clipped) {
            SDL_RenderSetClipRect(renderer, nullptr);
            clipped = false;
        }
        SDL_SetRenderDrawBlendMode(renderer, cmd.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (cmd.kind == DrawCommand::Kind::Images) {
            SDL_Texture* tex = textures.Get(cmd.texture);
            int tw = 0, th = 0;
            if (!tex || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) continue;
            SDL_SetTextureColorMod(tex, cmd.r, cmd.g, cmd.b);
            SDL_SetTextureAlphaMod(tex, cmd.a);
            const DrawImage* img = images.data() + cmd.firstRect;
            for (int i = 0; i < cmd.rectCount; ++i, ++img) {
                const SDL_Rect src{static_cast<int>(img->u0 * tw + 0.5f),
                                   static_cast<int>(img->v0 * th + 0.5f),
                                   static_cast<int>((img->u1 - img->u0) * tw + 0.5f),
                                   static_cast<int>((img->v1 - img->v0) * th + 0.5f)};
                const SDL_FRect dst{img->dst.x, img->dst.y, img->dst.w, img->dst.h};
                SDL_RenderCopyF(renderer, tex, &src, &dst);
            }
            continue;
        }
        if (cmd.kind == DrawCommand::Kind::Rects) {
            // Runs of a few rectangles each (health bars: a frame and a fill, bar after bar)
            // would cost a renderer call per run; they go out together as one batch of
            // triangles, in order. Long runs (the rows of a large polygon) stay rectangle fills.
            const DrawCommand* end = &cmd + 1;
            const DrawCommand* last = list.commands().data() + list.commands().size();
            if (cmd.rectCount <= kBatchedRunLength) {
                while (end != last && end->kind == DrawCommand::Kind::Rects &&
                       end->rectCount <= kBatchedRunLength && end->blend == cmd.blend &&
                       end->clipX == cmd.clipX && end->clipY == cmd.clipY &&
                       end->clipW == cmd.clipW && end->clipH == cmd.clipH)
                    ++end;
            }
            if (end - &cmd >= 2) {
                BatchRects(renderer, &cmd, end, rects);
                skipUntil = end;
                continue;
            }
            static_assert(sizeof(SDL_FRect) == sizeof(DrawRect));
            SDL_SetRenderDrawColor(renderer, cmd.r, cmd.g, cmd.b, cmd.a);
            SDL_RenderFillRectsF(renderer,
                                 reinterpret_cast<const SDL_FRect*>(rects.data() + cmd.firstRect),
                                 cmd.rectCount);
            continue;
        }
        SDL_RenderGeometry(renderer, textures.Get(cmd.texture), v + cmd.firstVertex,
                           cmd.vertexCount, indices.data() + cmd.firstIndex, cmd.indexCount);
    }
    if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
}

bool SaveRendererPng(SDL_Renderer* renderer, int width, int height, const std::string& path,
                     std::string& error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) error = std::string("cannot read the frame: ") + SDL_GetError();
    if (ok) {
        // Screenshots are opaque whatever the alpha the renderer left.
        for (int y = 0; y < height; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
        ok = IMG_SavePNG(s, path.c_str()) == 0;
        if (!ok) error = "cannot write " + path + ": " + IMG_GetError();
    }
    SDL_FreeSurface(s);
    return ok;
}

bool LoadImageRgba(const std::string& path, RgbaImage& out, std::string& error) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        error = "cannot read " + path + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) {
        error = SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

std::shared_ptr<IFont> OpenMetricsFont(const std::string& path, std::string& error) {
    return TtfFont::Open(path, nullptr, nullptr, error);
}

// --- offscreen ---

struct OffscreenRenderer::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextureRegistry> textures;
    std::shared_ptr<TtfFont> font;
    std::shared_ptr<TtfIconFont> icons;
    std::unique_ptr<SpriteTextures> sprites;
    ~Impl() {
        if (icons) icons->Detach();
        icons.reset();
        if (font) font->Detach();
        font.reset();
        sprites.reset();
        textures.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
OffscreenRenderer::~OffscreenRenderer() = default;

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height,
                                                             const std::string& fontPath,
                                                             std::string& error) {
    auto impl = std::make_unique<Impl>();
    // The format of a window surface, so that blits take the same paths as in a window.
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!impl->surface) {
        error = SDL_GetError();
        return nullptr;
    }
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        error = std::string("no software renderer: ") + SDL_GetError();
        return nullptr;
    }
    impl->textures = std::make_unique<TextureRegistry>();
    const std::string path = FindChineseFont(fontPath, error);
    if (path.empty()) return nullptr;
    impl->font = TtfFont::Open(path, impl->renderer, impl->textures.get(), error);
    if (!impl->font) return nullptr;
    std::string iconError;
    const std::string iconPath = FindIconFont("", iconError);
    if (!iconPath.empty())
        impl->icons = TtfIconFont::Open(iconPath, impl->renderer, impl->textures.get(), iconError);
    impl->sprites = std::make_unique<SpriteTextures>(impl->renderer, impl->textures.get());
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(impl)));
}

std::shared_ptr<IFont> OffscreenRenderer::font() {
    return m_Impl->font;
}
std::shared_ptr<IIconSource> OffscreenRenderer::icons() {
    return m_Impl->icons;
}
ITextureSource* OffscreenRenderer::textures() {
    return m_Impl->sprites.get();
}
void OffscreenRenderer::Draw(const DrawList& list) {
    DrawToRenderer(m_Impl->renderer, list, *m_Impl->textures);
    SDL_RenderPresent(m_Impl->renderer);
}
bool OffscreenRenderer::SavePng(const std::string& path, std::string& error) {
    return SaveRendererPng(m_Impl->renderer, m_Impl->surface->w, m_Impl->surface->h, path, error);
}
uint32_t OffscreenRenderer::Pixel(int x, int y) {
    SDL_Surface* s = m_Impl->surface;
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    const uint32_t argb =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    return (argb << 8) | 0xFF;
}

}  // namespace engine::sdl
