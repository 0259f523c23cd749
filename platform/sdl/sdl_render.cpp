#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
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

// Opaque flat-coloured triangles written straight into a 32-bit target surface. SDL's software
// renderer takes each triangle of a geometry call as its own command and fills it pixel by
// pixel through a bounding box; the world's solids (a few thousand small faces) cost far less
// as rows. Rows run through pixel centres with half-open ends, so triangles sharing an edge
// leave neither a gap nor an overlap.
class DirectFill {
public:
    explicit DirectFill(SDL_Surface* target) : m_Target(target) {}
    bool usable() const {
        return m_Target && m_Target->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(m_Target);
    }
    // False (and nothing drawn) when a triangle has more than one colour.
    static bool Uniform(const DrawVertex* v, const int* idx, int count) {
        for (int i = 0; i < count; i += 3) {
            const DrawVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.r != c.r || a.g != c.g || a.b != c.b)
                return false;
        }
        return true;
    }
    void Triangles(const DrawVertex* v, const int* idx, int count, const DrawCommand& cmd) {
        int cx0 = 0, cy0 = 0, cx1 = m_Target->w, cy1 = m_Target->h;
        if (cmd.clipW > 0) {
            cx0 = std::max(cx0, cmd.clipX);
            cy0 = std::max(cy0, cmd.clipY);
            cx1 = std::min(cx1, cmd.clipX + cmd.clipW);
            cy1 = std::min(cy1, cmd.clipY + cmd.clipH);
        }
        if (cx1 <= cx0 || cy1 <= cy0) return;
        auto* pixels = static_cast<uint8_t*>(m_Target->pixels);
        const int pitch = m_Target->pitch;
        for (int i = 0; i < count; i += 3) {
            const DrawVertex* p[3] = {&v[idx[i]], &v[idx[i + 1]], &v[idx[i + 2]]};
            if (p[0]->y > p[1]->y) std::swap(p[0], p[1]);
            if (p[1]->y > p[2]->y) std::swap(p[1], p[2]);
            if (p[0]->y > p[1]->y) std::swap(p[0], p[1]);
            const float y0 = p[0]->y, y1 = p[1]->y, y2 = p[2]->y;
            if (y2 - y0 <= 0) continue;
            const uint32_t color = Color(*p[0]);
            const int rowFirst = std::max(cy0, static_cast<int>(std::ceil(y0 - 0.5f)));
            const int rowEnd = std::min(cy1, static_cast<int>(std::ceil(y2 - 0.5f)));
            // The long edge p0-p2 against the two short ones.
            const float longSlope = (p[2]->x - p[0]->x) / (y2 - y0);
            for (int y = rowFirst; y < rowEnd; ++y) {
                const float cy = static_cast<float>(y) + 0.5f;
                const float xa = p[0]->x + (cy - y0) * longSlope;
                float xb;
                if (cy < y1)
                    xb = p[0]->x + (cy - y0) * (p[1]->x - p[0]->x) / (y1 - y0);
                else if (y2 > y1)
                    xb = p[1]->x + (cy - y1) * (p[2]->x - p[1]->x) / (y2 - y1);
                else
                    xb = p[1]->x;
                const float l = std::min(xa, xb), r = std::max(xa, xb);
                const int x0 = std::max(cx0, static_cast<int>(std::ceil(l - 0.5f)));
                const int x1 = std::min(cx1, static_cast<int>(std::ceil(r - 0.5f)));
                if (x1 <= x0) continue;
                auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
                std::fill(row + x0, row + x1, color);
            }
        }
    }

    // A run of rectangles of the command's colour, blended as the renderer blends a fill
    // (source weighted by its alpha over the rest), or copied when opaque.
    void Rects(const DrawRect* rects, int count, const DrawCommand& cmd) {
        int cx0 = 0, cy0 = 0, cx1 = m_Target->w, cy1 = m_Target->h;
        if (cmd.clipW > 0) {
            cx0 = std::max(cx0, cmd.clipX);
            cy0 = std::max(cy0, cmd.clipY);
            cx1 = std::min(cx1, cmd.clipX + cmd.clipW);
            cy1 = std::min(cy1, cmd.clipY + cmd.clipH);
        }
        auto* pixels = static_cast<uint8_t*>(m_Target->pixels);
        const int pitch = m_Target->pitch;
        const SDL_PixelFormat* f = m_Target->format;
        const bool opaque = !cmd.blend || cmd.a == 255;
        const uint32_t solid = SDL_MapRGBA(f, cmd.r, cmd.g, cmd.b, 255);
        // The renderer's blend of a fill: premultiplied source plus the destination times the
        // inverse alpha, with its rounding.
        auto mul = [](unsigned a, unsigned b) { return (a * b + 1 + ((a * b) >> 8)) >> 8; };
        const unsigned inva = 255u - cmd.a;
        const unsigned sr = mul(cmd.r, cmd.a), sg = mul(cmd.g, cmd.a), sb = mul(cmd.b, cmd.a);
        for (int i = 0; i < count; ++i) {
            const DrawRect& r = rects[i];
            // Whole pixels as the renderer takes them (truncated, at least one wide).
            const int rx = static_cast<int>(r.x), ry = static_cast<int>(r.y);
            const int x0 = std::max(cx0, rx), y0 = std::max(cy0, ry);
            const int x1 = std::min(cx1, rx + std::max(static_cast<int>(r.w), 1));
            const int y1 = std::min(cy1, ry + std::max(static_cast<int>(r.h), 1));
            if (x1 <= x0 || y1 <= y0) continue;
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
                if (opaque) {
                    std::fill(row + x0, row + x1, solid);
                    continue;
                }
                for (int x = x0; x < x1; ++x) {
                    const uint32_t d = row[x];
                    const unsigned dr = (d & f->Rmask) >> f->Rshift, dg = (d & f->Gmask) >> f->Gshift,
                                   db = (d & f->Bmask) >> f->Bshift;
                    row[x] = (d & ~(f->Rmask | f->Gmask | f->Bmask)) |
                             ((sr + mul(inva, dr)) << f->Rshift) |
                             ((sg + mul(inva, dg)) << f->Gshift) |
                             ((sb + mul(inva, db)) << f->Bshift);
                }
            }
        }
    }

private:
    uint32_t Color(const DrawVertex& v) const {
        return SDL_MapRGBA(m_Target->format, v.r, v.g, v.b, 255);
    }
    SDL_Surface* m_Target;
};

// Commands [begin, end) of the list; opaque flat triangles go straight into `direct` when it is
// the renderer's target surface (null: everything through the renderer).
void DrawCommands(SDL_Renderer* renderer, const DrawList& list, const TextureRegistry& textures,
                  size_t begin, size_t end, SDL_Surface* direct = nullptr) {
    DirectFill fill(direct);
    const bool canFill = fill.usable();
    bool queued = true;  // renderer calls since the last flush (the clear, at first)
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const auto& vertices = list.vertices();
    const auto& indices = list.indices();
    const auto& rects = list.rects();
    const auto& images = list.images();
    static_assert(sizeof(SDL_Vertex) == sizeof(DrawVertex));
    const SDL_Vertex* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
    bool clipped = false;
    const DrawCommand* const last = list.commands().data() + end;
    for (const DrawCommand* c = list.commands().data() + begin; c < last; ++c) {
        const DrawCommand& cmd = *c;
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
            queued = true;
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
        if (cmd.kind == DrawCommand::Kind::Rects && canFill) {
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            fill.Rects(rects.data() + cmd.firstRect, cmd.rectCount, cmd);
            continue;
        }
        if (cmd.kind == DrawCommand::Kind::Rects) {
            // Runs of a few rectangles each (health bars: a frame and a fill, bar after bar)
            // would cost a renderer call per run; they go out together as one batch of
            // triangles, in order. Long runs (the rows of a large polygon) stay rectangle fills.
            const DrawCommand* runEnd = c + 1;
            if (cmd.rectCount <= kBatchedRunLength) {
                while (runEnd != last && runEnd->kind == DrawCommand::Kind::Rects &&
                       runEnd->rectCount <= kBatchedRunLength && runEnd->blend == cmd.blend &&
                       runEnd->clipX == cmd.clipX && runEnd->clipY == cmd.clipY &&
                       runEnd->clipW == cmd.clipW && runEnd->clipH == cmd.clipH)
                    ++runEnd;
            }
            if (runEnd - c >= 2) {
                BatchRects(renderer, c, runEnd, rects);
                queued = true;
                c = runEnd - 1;
                continue;
            }
            static_assert(sizeof(SDL_FRect) == sizeof(DrawRect));
            queued = true;
            SDL_SetRenderDrawColor(renderer, cmd.r, cmd.g, cmd.b, cmd.a);
            SDL_RenderFillRectsF(renderer,
                                 reinterpret_cast<const SDL_FRect*>(rects.data() + cmd.firstRect),
                                 cmd.rectCount);
            continue;
        }
        if (canFill && !cmd.blend && cmd.texture == 0 &&
            DirectFill::Uniform(vertices.data() + cmd.firstVertex,
                                indices.data() + cmd.firstIndex, cmd.indexCount)) {
            // What the renderer was given so far lands first.
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            fill.Triangles(vertices.data() + cmd.firstVertex, indices.data() + cmd.firstIndex,
                           cmd.indexCount, cmd);
            continue;
        }
        queued = true;
        SDL_RenderGeometry(renderer, textures.Get(cmd.texture), v + cmd.firstVertex,
                           cmd.vertexCount, indices.data() + cmd.firstIndex, cmd.indexCount);
    }
    if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
}

// Draws the list's static layer into its kept image when its key changed, then the image over
// the whole target (which makes clearing unnecessary). False when there is no layer or no
// image could be made; the caller then draws everything itself.
bool DrawStaticLayer(SDL_Renderer* renderer, const DrawList& list, TextureRegistry& textures,
                     SDL_Color clear) {
    if (list.staticLayerEnd() == 0) return false;
    if (!textures.staticLayer || textures.staticLayerWidth != list.width() ||
        textures.staticLayerHeight != list.height()) {
        if (textures.staticLayer) SDL_DestroyTexture(textures.staticLayer);
        // The format of a window surface, so the copy is a plain one.
        textures.staticLayer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                 SDL_TEXTUREACCESS_TARGET, list.width(),
                                                 list.height());
        textures.staticLayerWidth = list.width();
        textures.staticLayerHeight = list.height();
        textures.staticLayerKey = 0;
        if (!textures.staticLayer) return false;
        SDL_SetTextureBlendMode(textures.staticLayer, SDL_BLENDMODE_NONE);
    }
    if (textures.staticLayerKey != list.staticLayerKey() || textures.staticLayerKey == 0) {
        if (SDL_SetRenderTarget(renderer, textures.staticLayer) != 0) return false;
        SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, 255);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderClear(renderer);
        DrawCommands(renderer, list, textures, 0, list.staticLayerEnd());
        SDL_SetRenderTarget(renderer, nullptr);
        textures.staticLayerKey = list.staticLayerKey();
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    return SDL_RenderCopy(renderer, textures.staticLayer, nullptr, nullptr) == 0;
}

}  // namespace

void DrawToRenderer(SDL_Renderer* renderer, const DrawList& list, TextureRegistry& textures,
                    SDL_Surface* target) {
    const Color c = list.clearColor();
    auto channel = [](float v) {
        return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const SDL_Color clear{channel(c.r), channel(c.g), channel(c.b), 255};
    size_t begin = 0;
    if (DrawStaticLayer(renderer, list, textures, clear)) {
        begin = list.staticLayerEnd();
    } else {
        SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, 255);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderClear(renderer);
    }
    if (list.commands().empty()) return;
    DrawCommands(renderer, list, textures, begin, list.commands().size(), target);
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
    DrawToRenderer(m_Impl->renderer, list, *m_Impl->textures, m_Impl->surface);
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
