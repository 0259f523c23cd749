/*
 * Turns draw lists into pixels with SDL's 2D renderer and supplies the glyph and sprite textures
 * they refer to. Glyphs are rendered on demand, packed into atlas pages and addressed by registry
 * id plus texture coordinates. Drawing first lays down the static layer or a clear, then walks the
 * remaining commands in order. Where the target is a plain 32-bit surface, rows are written
 * straight into it, so renderer calls still queued must be flushed before such a write. Fonts and
 * sprites borrow the renderer and registry, which is why the offscreen renderer tears its parts
 * down in a fixed order.
 */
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
// Page side in pixels. At four bytes a pixel one page texture takes 1024 · 1024 · 4 = 4 MiB.
constexpr int kPageSize = 1024;
// Limit for one atlas, so its textures stop growing at 16 · 4 MiB = 64 MiB. Reaching it marks the
// atlas full instead of evicting single images.
constexpr int kMaxPages = 16;
}  // namespace

// TTF_WasInit reports how often the library was started, so a positive count returns at once and
// TTF_Init does not run a second time. The error text is written on failure alone.
bool EnsureTtf(std::string& error) {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return false;
    }
    return true;
}

// Returns the path of a usable font file, or an empty string with the reason in error. A given
// override is final: when that file is missing the search fails rather than falling back to the
// system fonts, so a mistyped path is noticed.
std::string FindChineseFont(const std::string& overridePath, std::string& error) {
    namespace fs = std::filesystem;
    // The overload taking an error code reports an unreadable path as false instead of throwing,
    // so ec itself need not be read.
    std::error_code ec;
    if (!overridePath.empty()) {
        if (fs::is_regular_file(overridePath, ec)) return overridePath;
        error = "font file not found: " + overridePath;
        return "";
    }
    // Tried from top to bottom, and the first existing file wins; the order is therefore the order
    // of preference.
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
    // Opens the one reference size that all metrics are scaled from. A null renderer or registry
    // is allowed: the atlas then stays unattached, Glyph answers null, and the font serves for
    // measuring alone.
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
    // SDL_ttf gives the descent as a negative number below the baseline. It is stored with the
    // sign turned, so Descent returns a positive distance.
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

// Has to run while a holder may still keep the font after the registry is gone. Clearing the
// glyphs drops texture ids that no longer mean anything, and pointers returned earlier by Glyph
// become invalid. The reference font stays open, so the metrics keep working.
void TtfFont::Detach() {
    m_Atlas.Detach();
    m_Glyphs.clear();
}

// Width of a character at any size, scaled from the 64-pixel reference. An advance of 40 there
// gives 40 · 16 / 64 = 10 at size 16. The method is const but fills the m_Advances cache, so calls
// on one font must not run at the same time on several threads.
float TtfFont::Advance(char32_t cp, float size) const {
    if (cp == U'\n') return 0;
    auto it = m_Advances.find(cp);
    float adv;
    if (it != m_Advances.end()) {
        adv = it->second;
    } else {
        // A character whose metrics cannot be read counts as half the reference size, 32 units, or
        // 8 at size 16. The substitute is cached like a real value, so the lookup is not repeated.
        int minx, maxx, miny, maxy, advance = 0;
        if (TTF_GlyphMetrics32(m_Reference, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy,
                               &advance) != 0)
            advance = static_cast<int>(kRef * 0.5f);
        adv = static_cast<float>(advance);
        m_Advances.emplace(cp, adv);
    }
    return adv * size / kRef;
}

// Opens the font file once per pixel size and keeps the handle until the destructor. A failed open
// is stored as null too, so a size that cannot be opened is not tried again for each new
// character.
TTF_Font* TtfFont::SizedFont(int px) {
    auto it = m_Sized.find(px);
    if (it != m_Sized.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(m_Path.c_str(), px);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    m_Sized[px] = f;
    return f;
}

// Belongs at the start of a frame, before text is laid out. Glyph records and atlas space are
// dropped together: a record that survived the reset would point at coordinates soon holding
// another image. While the atlas still has room nothing happens, and earlier Glyph pointers stay
// valid.
void TtfFont::NewFrame() {
    if (!m_Atlas.full()) return;
    m_Glyphs.clear();
    m_Atlas.Reset();
}

// --- GlyphAtlas ---

void GlyphAtlas::ClearPage(const Page& p) {
    // Transparent: unfilled atlas space must not show through linear filtering.
    std::vector<uint32_t> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    // A new static texture has undefined contents, so a page is cleared when it is made as well as
    // on Reset. The copy is cleared with it, since direct drawing reads the copy and the renderer
    // reads the texture, and both must show the same.
    SDL_UpdateTexture(p.sdl, nullptr, clear.data(), kPageSize * 4);
    if (p.pixels) SDL_FillRect(p.pixels, nullptr, 0);
}

// Rewinds the packing position of the pages and keeps their textures, so the ids given out by the
// registry go on naming live textures. m_FullLogged is left set, which limits the warning to one
// per atlas.
void GlyphAtlas::Reset() {
    m_Full = false;
    for (Page& p : m_Pages) {
        ClearPage(p);
        p.x = p.y = p.rowHeight = 0;
    }
}

void GlyphAtlas::Detach() {
    m_Renderer = nullptr;
    m_Textures = nullptr;
    // Pages hold borrowed pointers. The registry destroys the textures and copies, so dropping the
    // records is enough here, and freeing them would destroy them twice.
    m_Pages.clear();
}

// Mirrors an image just uploaded to the page's texture into the page's copy, at the same position.
// Rows are copied one by one because the glyph and the page have different pitches. The caller has
// already made sure that the rectangle lies inside the page.
void GlyphAtlas::CopyIntoPage(Page& p, SDL_Surface* glyph, int w, int h) {
    auto* to = static_cast<uint8_t*>(p.pixels->pixels);
    const auto* from = static_cast<const uint8_t*>(glyph->pixels);
    if (p.pixels->format->BytesPerPixel == 4) {
        for (int row = 0; row < h; ++row)
            std::memcpy(to + static_cast<ptrdiff_t>(p.y + row) * p.pixels->pitch +
                            static_cast<ptrdiff_t>(p.x) * 4,
                        from + static_cast<ptrdiff_t>(row) * glyph->pitch,
                        static_cast<size_t>(w) * 4);
        return;
    }
    for (int row = 0; row < h; ++row) {
        const auto* src = reinterpret_cast<const uint32_t*>(from + row * glyph->pitch);
        uint8_t* dst = to + static_cast<ptrdiff_t>(p.y + row) * p.pixels->pitch + p.x;
        for (int x = 0; x < w; ++x) {
            const uint32_t px = src[x];
            // The 8-bit copy can express white pixels alone. 0x80FFFFFF is stored as 0x80, whereas
            // 0x80FF0000 would lose its red, so the whole copy is given up. Fully transparent
            // pixels pass with any colour because they show nothing.
            if ((px >> 24) != 0 && (px & 0xffffffu) != 0xffffffu) {
                // Not white after all: the page is drawn by the renderer from now on.
                m_Textures->DropPixels(p.texture);
                // DropPixels has freed the surface, so the page must forget it as well or the next
                // Place would write into freed memory. The half-written copy does not matter,
                // since the texture already holds the complete image.
                p.pixels = nullptr;
                return;
            }
            dst[x] = static_cast<uint8_t>(px >> 24);
        }
    }
}

// Packs images left to right in rows on the last page, each row as tall as its tallest image. On
// success it fills the texture id and coordinates of out and leaves its size and bearing to the
// caller; on failure out is untouched. The surface must be ARGB8888, because its bytes go to the
// texture as they are.
bool GlyphAtlas::Place(SDL_Surface* glyph, GlyphImage& out) {
    if (!attached() || m_Full) return false;
    const int w = glyph->w, h = glyph->h;
    // Nothing wider or higher than 1022 pixels is accepted. An image that passes is sure to fit an
    // empty page, so the loop below needs no third attempt.
    if (w + 2 > kPageSize || h + 2 > kPageSize) return false;
    // The first pass tries the current last page. If that has no room, a new page is added and the
    // second pass places the image there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_Pages.empty()) {
            Page& p = m_Pages.back();
            // Starts a new row when the image and its one-pixel gap would cross the right edge.
            // With x = 1000 and w = 30, 1031 exceeds 1024, so x returns to 0 and y moves below the
            // row's tallest image plus one. The gaps keep linear filtering from picking up a
            // neighbour's pixels.
            if (p.x + w + 1 > kPageSize) {
                p.x = 0;
                p.y += p.rowHeight + 1;
                p.rowHeight = 0;
            }
            if (p.y + h + 1 <= kPageSize) {
                SDL_Rect r{p.x, p.y, w, h};
                SDL_UpdateTexture(p.sdl, &r, glyph->pixels, glyph->pitch);
                if (p.pixels) CopyIntoPage(p, glyph, w, h);
                out.texture = p.texture;
                // Coordinates are fractions of the page. An image 16 wide at x = 128 gets u0 = 128
                // / 1024 = 0.125 and u1 = 144 / 1024 = 0.140625. Both are exact in a float, so the
                // drawing code gets whole texels back.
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
            // From here on Place refuses at once until Reset. Resetting in the middle of a frame
            // would overwrite images that commands already recorded still refer to.
            m_Full = true;
            return false;
        }
        SDL_Texture* t = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        Page page;
        page.sdl = t;
        // Only a software renderer's target is written directly, so only it needs the copy.
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(m_Renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
            page.pixels = m_White ? SDL_CreateRGBSurfaceWithFormat(0, kPageSize, kPageSize, 8,
                                                                   SDL_PIXELFORMAT_INDEX8)
                                  : SDL_CreateRGBSurfaceWithFormat(0, kPageSize, kPageSize, 32,
                                                                   SDL_PIXELFORMAT_ARGB8888);
        ClearPage(page);
        // Ownership of the texture and its copy passes to the registry here; the page keeps plain
        // pointers to both. The id returned is the one that draw commands carry.
        page.texture = m_Textures->Add(t, page.pixels);
        m_Pages.push_back(page);
    }
    return false;
}

// Returns the cached image of a character at a pixel size, rendering it on first use. Null means
// nothing to draw: no renderer, a blank, or an image that could not be made or placed. The pointer
// stays good until NewFrame empties a full atlas or Detach is called, since an unordered_map does
// not move its elements when it grows.
const GlyphImage* TtfFont::Glyph(char32_t cp, int px) {
    if (!m_Atlas.attached() || px <= 0) return nullptr;
    // The size has to fit the low eight bits of the key, or it would run into the character.
    // U+0041 at 32 pixels gives 0x4120. Larger requests share the 255-pixel image, whose own width
    // and height are reported.
    px = std::min(px, 255);
    const uint64_t key = (static_cast<uint64_t>(cp) << 8) | static_cast<uint64_t>(px);
    auto it = m_Glyphs.find(key);
    if (it != m_Glyphs.end()) return it->second.width > 0 ? &it->second : nullptr;
    GlyphImage img;
    TTF_Font* f = SizedFont(px);
    if (f && cp != U' ' && cp != U'\n' && cp != U'\t') {
        // Rendered in white, so one cached image serves every text colour: the draw command's
        // colour tints it. White is also what lets the atlas keep the alpha alone in its copy.
        if (SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(cp),
                                                       SDL_Color{255, 255, 255, 255})) {
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb && m_Atlas.Place(argb, img)) {
                img.width = static_cast<float>(argb->w);
                img.height = static_cast<float>(argb->h);
                img.left = 0;
                // The distance from the baseline up to the top of the image. SDL_ttf renders a
                // glyph into a surface whose top lies at the font's ascent.
                img.top = static_cast<float>(TTF_FontAscent(f));
            }
            // Without a conversion argb and s are the same surface, which must be freed once.
            if (argb && argb != s) SDL_FreeSurface(argb);
            SDL_FreeSurface(s);
        }
    }
    // An image that was not made is stored with width 0. That marks the key as known to be empty,
    // so later calls return null without rendering again.
    auto [pos, _] = m_Glyphs.emplace(key, img);
    return pos->second.width > 0 ? &pos->second : nullptr;
}

// --- sprites from files ---

int SpriteTextures::SpriteTexture(const Sprite& sprite) {
    // Keyed by file name, so sprites that share a file share one texture. A failed load is
    // remembered as id 0, which keeps the disk from being read, and the error from being logged,
    // on each frame.
    auto it = m_ByFile.find(sprite.file);
    if (it != m_ByFile.end()) return it->second;
    int id = 0;
    const std::string path =
        (std::filesystem::path(Sprites::assetsDirectory()) / sprite.file).string();
    if (SDL_Surface* s = IMG_Load(path.c_str())) {
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(m_Renderer, s)) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            // Registered without a copy of its pixels. DirectFill::Images therefore declines these
            // textures and the renderer draws them, with scaling where needed.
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

// Longest run of rectangles that DrawCommands joins with its neighbours into one geometry call;
// longer runs are worth a fill call of their own.
constexpr int kBatchedRunLength = 4;

// Rectangles of several runs (each its own colour) as two triangles each, in one call.
void BatchRects(SDL_Renderer* renderer, const DrawCommand* first, const DrawCommand* end,
                const std::vector<DrawRect>& rects) {
    // Kept between calls so their memory is reused; they are cleared, not freed. The function is
    // therefore not reentrant. The whole batch goes out under one blend mode and one clip, so the
    // caller must pass runs that agree in both.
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
            // Corners run clockwise from the top left, and the two triangles share the diagonal
            // from corner 0 to corner 2. For the second rectangle base is 4, giving 4, 5, 6 and 4,
            // 6, 7.
            const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            indices.insert(indices.end(), quad, quad + 6);
        }
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

// Flat and shaded triangles, rectangles and one-to-one images written straight into a 32-bit
// target surface. SDL's software renderer takes each triangle of a geometry call as its own
// command, fills it through its bounding box, and blends a translucent one by way of a
// temporary surface made for that triangle alone; an image costs a command and a blit set-up.
// The world's solids (a few thousand small faces), the streaks and particles, and the text and
// icons of the interface cost far less as rows. Rows run through pixel centres with half-open
// ends, so triangles sharing an edge leave neither a gap nor an overlap.
//
// Blending gives the renderer's own results: a fill blends with premultiplied, rounded
// arithmetic; a translucent triangle and an unmodulated image with its per-pixel blitter
// (weights in 256ths, the destination's taken as 255 − alpha); a tinted or faded image with
// its exact division by 255.
class DirectFill {
public:
    // With a target that cannot be used the members keep their defaults, and no drawing method may
    // be called: they read m_Target without checking it. Callers ask usable first, and blendable
    // before anything that mixes colours.
    DirectFill(SDL_Surface* target, const TextureRegistry* textures)
        : m_Target(target), m_Textures(textures) {
        if (!usable()) return;
        const SDL_PixelFormat* f = m_Target->format;
        m_Blendable = f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
        m_Rs = f->Rshift;
        m_Gs = f->Gshift;
        m_Bs = f->Bshift;
        // The bits of a pixel that belong to no colour channel. Pack carries them over from the
        // old pixel, so blending leaves an alpha or unused byte alone.
        m_Keep = ~(f->Rmask | f->Gmask | f->Bmask);
        m_RgbLayout = m_Blendable && m_Rs == 16 && m_Gs == 8 && m_Bs == 0;
    }
    bool usable() const {
        // A surface that needs locking has no dependable pixel pointer outside a lock, and these
        // methods take none.
        return m_Target && m_Target->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(m_Target);
    }
    // Eight bits a channel, which the blending below assumes.
    bool blendable() const { return m_Blendable; }

    // False when a triangle has more than one colour (alpha aside).
    static bool Uniform(const DrawVertex* v, const int* idx, int count) {
        // The alpha is ignored because the answer matters for opaque triangles, which are written
        // with alpha 255 anyway. The index count must be a multiple of three.
        for (int i = 0; i < count; i += 3) {
            const DrawVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.r != c.r || a.g != c.g || a.b != c.b)
                return false;
        }
        return true;
    }

    // Opaque triangles, each of its first vertex's colour.
    void Triangles(const DrawVertex* v, const int* idx, int count, const DrawCommand& cmd) {
        const Clip clip = ClipOf(cmd);
        if (clip.empty()) return;
        // A colour key uses 24 bits, so the starting value of all ones matches none and the first
        // triangle always maps its colour. After that, neighbours of equal colour skip
        // SDL_MapRGBA.
        uint32_t color = 0, key = 0xffffffffu;  // the mapped colour of the last triangle
        for (int i = 0; i < count; i += 3) {
            const DrawVertex& a = v[idx[i]];
            const uint32_t rgb =
                static_cast<uint32_t>(a.r) << 16 | static_cast<uint32_t>(a.g) << 8 | a.b;
            if (rgb != key) {
                key = rgb;
                color = SDL_MapRGBA(m_Target->format, a.r, a.g, a.b, 255);
            }
            Spans(a, v[idx[i + 1]], v[idx[i + 2]], clip, [&](uint32_t* row, int, int x0, int x1) {
                std::fill(row + x0, row + x1, color);
            });
        }
    }

    // Translucent triangles, colours interpolated across each one as the renderer does.
    void BlendedTriangles(const DrawVertex* v, const int* idx, int count, const DrawCommand& cmd) {
        const Clip clip = ClipOf(cmd);
        if (clip.empty()) return;
        for (int i = 0; i < count; i += 3) {
            const DrawVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.r == c.r && a.g == c.g &&
                a.b == c.b && a.a == c.a) {
                if (a.a == 0) continue;
                // Weights are 256ths while alpha reaches 255 at most. Red 200 at alpha 128 over
                // 100 gives (200 · 128) >> 8 = 100 plus (100 · 127) >> 8 = 49, so 149. The source
                // part is the same for the whole triangle and is worked out once.
                const unsigned alpha = a.a, inv = 255u - alpha;
                const unsigned sr = (a.r * alpha) >> 8, sg = (a.g * alpha) >> 8,
                               sb = (a.b * alpha) >> 8;
                const uint32_t solid = SDL_MapRGBA(m_Target->format, a.r, a.g, a.b, 255);
                Spans(a, b, c, clip, [&](uint32_t* row, int, int x0, int x1) {
                    // Full alpha needs its own path: (255 · 255) >> 8 is 254, so the weighted form
                    // would darken an opaque colour by one.
                    if (alpha == 255) {
                        std::fill(row + x0, row + x1, solid);
                        return;
                    }
                    for (int x = x0; x < x1; ++x) {
                        const uint32_t d = row[x];
                        row[x] =
                            Pack(d, sr + ((Ch(d, m_Rs) * inv) >> 8),
                                 sg + ((Ch(d, m_Gs) * inv) >> 8), sb + ((Ch(d, m_Bs) * inv) >> 8));
                    }
                });
                continue;
            }
            // Each channel is an affine function of the pixel centre, stepped in 16.16 fixed
            // point along a row.
            const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (det == 0) continue;
            float gx[4], gy[4], g0[4];
            const float va[4] = {a.r * 1.0f, a.g * 1.0f, a.b * 1.0f, a.a * 1.0f};
            const float vb[4] = {b.r * 1.0f, b.g * 1.0f, b.b * 1.0f, b.a * 1.0f};
            const float vc[4] = {c.r * 1.0f, c.g * 1.0f, c.b * 1.0f, c.a * 1.0f};
            for (int k = 0; k < 4; ++k) {
                const float db = vb[k] - va[k], dc = vc[k] - va[k];
                // Solves for the change of a channel per pixel in x and in y. With corners (0,0),
                // (10,0), (0,10) and alpha 0, 100, 0, det is 100, gx is 100 · 10 / 100 = 10 and gy
                // is 0. g0 is the value the plane takes at the origin.
                gx[k] = (db * (c.y - a.y) - dc * (b.y - a.y)) / det;
                gy[k] = (dc * (b.x - a.x) - db * (c.x - a.x)) / det;
                g0[k] = va[k] - gx[k] * a.x - gy[k] * a.y;
            }
            auto fixed = [](float v) {
                // Narrow triangles can have enormous gradients. The clamp keeps the product at
                // 10,000 · 65,536 = 655,360,000, which an int32_t holds.
                return static_cast<int32_t>(std::clamp(v, -1.0e4f, 1.0e4f) * 65536.0f);
            };
            int32_t step[4];
            for (int k = 0; k < 4; ++k) step[k] = fixed(gx[k]);
            // Streaks mostly fade in alpha alone.
            const bool oneColour =
                a.r == b.r && a.g == b.g && a.b == b.b && a.r == c.r && a.g == c.g && a.b == c.b;
            const uint32_t rgb =
                static_cast<uint32_t>(a.r) << 16 | static_cast<uint32_t>(a.g) << 8 | a.b;
            Spans(a, b, c, clip, [&](uint32_t* row, int y, int x0, int x1) {
                const float cy = static_cast<float>(y) + 0.5f, cx = static_cast<float>(x0) + 0.5f;
                int32_t at[4];
                // Each row starts from the exact plane value at its first pixel centre, so the
                // rounding of the fixed-point steps adds up along one row and not down the
                // triangle.
                for (int k = 0; k < 4; ++k) at[k] = fixed(g0[k] + gx[k] * cx + gy[k] * cy);
                if (m_RgbLayout && oneColour) {
                    for (int x = x0; x < x1; ++x, at[3] += step[3]) {
                        const unsigned alpha = Fixed8(at[3]);
                        if (alpha != 0) row[x] = BlitBlendRgb(row[x], rgb, alpha);
                    }
                    return;
                }
                for (int x = x0; x < x1; ++x) {
                    // Fixed8 clamps to 0..255, since stepping may overshoot slightly at the ends
                    // of a row. Colour and alpha all advance, even across pixels whose alpha is
                    // zero, or the rest of the row would be shifted.
                    const unsigned alpha = Fixed8(at[3]);
                    if (alpha != 0) {
                        const uint32_t d = row[x];
                        row[x] = Pack(d, BlitBlend(Fixed8(at[0]), alpha, Ch(d, m_Rs)),
                                      BlitBlend(Fixed8(at[1]), alpha, Ch(d, m_Gs)),
                                      BlitBlend(Fixed8(at[2]), alpha, Ch(d, m_Bs)));
                    }
                    for (int k = 0; k < 4; ++k) at[k] += step[k];
                }
            });
        }
    }

    // A run of rectangles of the command's colour, blended as the renderer blends a fill
    // (source weighted by its alpha over the rest), or copied when opaque.
    void Rects(const DrawRect* rects, int count, const DrawCommand& cmd) {
        const Clip clip = ClipOf(cmd);
        auto* pixels = static_cast<uint8_t*>(m_Target->pixels);
        const int pitch = m_Target->pitch;
        // Without blending the command's alpha is ignored and the colour is written as it is.
        const bool opaque = !cmd.blend || cmd.a == 255;
        const uint32_t solid = SDL_MapRGBA(m_Target->format, cmd.r, cmd.g, cmd.b, 255);
        const unsigned inva = 255u - cmd.a;
        // The source is weighted once per command, and each pixel then adds its own remainder. Red
        // 200 at alpha 128 gives 25600 / 255 = 100; over 100 the remainder is 100 · 127 / 255 =
        // 49, so 149. Both parts are rounded down, so their sum cannot pass 255 and spill into the
        // next channel.
        const unsigned sr = Mul255(cmd.r, cmd.a), sg = Mul255(cmd.g, cmd.a),
                       sb = Mul255(cmd.b, cmd.a);
        for (int i = 0; i < count; ++i) {
            const DrawRect& r = rects[i];
            // Whole pixels as the renderer takes them (truncated, at least one wide).
            const int rx = static_cast<int>(r.x), ry = static_cast<int>(r.y);
            const int x0 = std::max(clip.x0, rx), y0 = std::max(clip.y0, ry);
            const int x1 = std::min(clip.x1, rx + std::max(static_cast<int>(r.w), 1));
            const int y1 = std::min(clip.y1, ry + std::max(static_cast<int>(r.h), 1));
            if (x1 <= x0 || y1 <= y0) continue;
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
                if (opaque) {
                    std::fill(row + x0, row + x1, solid);
                    continue;
                }
                if (m_RgbLayout) {
                    // Red and blue are added together in one word and green apart, leaving an
                    // empty byte between lanes while they are multiplied.
                    const uint32_t srb = sr << 16 | sb, sgp = sg << 8;
                    for (int x = x0; x < x1; ++x) {
                        const uint32_t d = row[x];
                        row[x] = (d & 0xff000000u) | (srb + Mul255Rb(d & 0xff00ffu, inva)) |
                                 (sgp + (Mul255((d >> 8) & 0xffu, inva) << 8));
                    }
                    continue;
                }
                for (int x = x0; x < x1; ++x) {
                    const uint32_t d = row[x];
                    row[x] = Pack(d, sr + Mul255(inva, Ch(d, m_Rs)), sg + Mul255(inva, Ch(d, m_Gs)),
                                  sb + Mul255(inva, Ch(d, m_Bs)));
                }
            }
        }
    }

    // A run of images of one texture. False (and nothing drawn) when the texture has no copy
    // or an image would be scaled: the caller hands the run to the renderer.
    bool Images(const DrawImage* images, int count, const DrawCommand& cmd) {
        SDL_Surface* src = m_Textures ? m_Textures->Pixels(cmd.texture) : nullptr;
        if (!src) return false;
        const bool coverage = src->format->format == SDL_PIXELFORMAT_INDEX8;
        // A copy that holds alpha alone is blended by routines written for the red-green-blue
        // layout; on any other target the run is declined.
        if (!(coverage && m_RgbLayout) && src->format->format != SDL_PIXELFORMAT_ARGB8888)
            return false;
        const int tw = src->w, th = src->h;
        // The whole run is checked before a pixel is written. Finding a scaled image halfway
        // through would leave the first ones drawn, and the renderer would then blend them a
        // second time. A texture span of 0.015625 on a 1024 page is 16 texels, so a width of 16.4
        // passes and 17 does not.
        for (int i = 0; i < count; ++i) {
            const DrawImage& img = images[i];
            const int sw = static_cast<int>((img.u1 - img.u0) * tw + 0.5f);
            const int sh = static_cast<int>((img.v1 - img.v0) * th + 0.5f);
            if (sw != static_cast<int>(img.dst.w) || sh != static_cast<int>(img.dst.h))
                return false;
        }
        const Clip clip = ClipOf(cmd);
        // Entirely clipped away counts as handled; false would send the run to the renderer for
        // nothing.
        if (clip.empty()) return true;
        const bool modulated = cmd.r != 255 || cmd.g != 255 || cmd.b != 255 || cmd.a != 255;
        auto* pixels = static_cast<uint8_t*>(m_Target->pixels);
        const int pitch = m_Target->pitch;
        for (int i = 0; i < count; ++i) {
            const DrawImage& img = images[i];
            const int sx = static_cast<int>(img.u0 * tw + 0.5f);
            const int sy = static_cast<int>(img.v0 * th + 0.5f);
            const int sw = static_cast<int>(img.dst.w), sh = static_cast<int>(img.dst.h);
            // The renderer truncates the corner and the size separately.
            const int dx = static_cast<int>(img.dst.x), dy = static_cast<int>(img.dst.y);
            // Intersects the clip, the image and the texture, all in target coordinates. Column 0
            // of the texture falls on dx - sx: with dx = 50 and sx = 10 that is 40, and a
            // 1024-wide texture ends at 1064. This keeps reads inside the copy even when
            // coordinates reach past it.
            const int x0 = std::max({clip.x0, dx, dx - sx}), y0 = std::max({clip.y0, dy, dy - sy});
            const int x1 = std::min({clip.x1, dx + sw, dx + tw - sx});
            const int y1 = std::min({clip.y1, dy + sh, dy + th - sy});
            if (x1 <= x0 || y1 <= y0) continue;
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
                if (coverage) {
                    // The pointer is shifted so that the target's x also indexes the source. With
                    // sx = 10 and dx = 50, x = 52 reads texel 12.
                    const uint8_t* from = static_cast<const uint8_t*>(src->pixels) +
                                          static_cast<ptrdiff_t>(sy + y - dy) * src->pitch +
                                          (sx - dx);
                    CopyCoverage(row, from, x0, x1, cmd, modulated);
                    continue;
                }
                const auto* from = reinterpret_cast<const uint32_t*>(
                                       static_cast<const uint8_t*>(src->pixels) +
                                       static_cast<ptrdiff_t>(sy + y - dy) * src->pitch) +
                                   (sx - dx);
                if (modulated)
                    CopyModulated(row, from, x0, x1, cmd);
                else
                    Copy(row, from, x0, x1);
            }
        }
        return true;
    }

private:
    struct Clip {
        int x0, y0, x1, y1;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    struct Gradient {
        float dx, dy, at;
    };

    // The pixels a command may touch, with the right and bottom ends excluded. A clip width of
    // zero or less means that the command has no clip of its own, leaving the whole surface. The
    // result may be empty or inverted, which empty() covers.
    Clip ClipOf(const DrawCommand& cmd) const {
        Clip c{0, 0, m_Target->w, m_Target->h};
        if (cmd.clipW > 0) {
            c.x0 = std::max(c.x0, cmd.clipX);
            c.y0 = std::max(c.y0, cmd.clipY);
            c.x1 = std::min(c.x1, cmd.clipX + cmd.clipW);
            c.y1 = std::min(c.y1, cmd.clipY + cmd.clipH);
        }
        return c;
    }

    // Calls fill(row, y, x0, x1) for each row of pixels whose centres the triangle covers.
    template <class Fill>
    void Spans(const DrawVertex& va, const DrawVertex& vb, const DrawVertex& vc, const Clip& clip,
               Fill&& fill) {
        const DrawVertex* p[3] = {&va, &vb, &vc};
        // Three swaps sort the corners from top to bottom. Just the positions matter from here on,
        // so the winding of the triangle has no effect.
        if (p[0]->y > p[1]->y) std::swap(p[0], p[1]);
        if (p[1]->y > p[2]->y) std::swap(p[1], p[2]);
        if (p[0]->y > p[1]->y) std::swap(p[0], p[1]);
        const float y0 = p[0]->y, y1 = p[1]->y, y2 = p[2]->y;
        if (y2 - y0 <= 0) return;
        // The first row whose centre is at or below the top, and the first whose centre is at or
        // below the bottom. From 2.3 to 5.5 this gives rows 2, 3 and 4: the centre of row 5 lies
        // exactly on the lower edge and goes to the triangle beneath.
        const int rowFirst = std::max(clip.y0, Ceil(y0 - 0.5f));
        const int rowEnd = std::min(clip.y1, Ceil(y2 - 0.5f));
        auto* pixels = static_cast<uint8_t*>(m_Target->pixels);
        const int pitch = m_Target->pitch;
        // The long edge p0-p2 against the two short ones.
        const float longSlope = (p[2]->x - p[0]->x) / (y2 - y0);
        // A level edge has no slope and would divide by zero. Its 0 stands in harmlessly, because
        // no row centre is measured along that edge.
        const float upperSlope = y1 > y0 ? (p[1]->x - p[0]->x) / (y1 - y0) : 0;
        const float lowerSlope = y2 > y1 ? (p[2]->x - p[1]->x) / (y2 - y1) : 0;
        for (int y = rowFirst; y < rowEnd; ++y) {
            const float cy = static_cast<float>(y) + 0.5f;
            const float xa = p[0]->x + (cy - y0) * longSlope;
            float xb;
            if (cy < y1)
                xb = p[0]->x + (cy - y0) * upperSlope;
            else if (y2 > y1)
                xb = p[1]->x + (cy - y1) * lowerSlope;
            else
                xb = p[1]->x;
            // The middle corner may lie on either side of the long edge, so the two crossings are
            // ordered here.
            const float l = std::min(xa, xb), r = std::max(xa, xb);
            const int x0 = std::max(clip.x0, Ceil(l - 0.5f));
            const int x1 = std::min(clip.x1, Ceil(r - 0.5f));
            if (x1 <= x0) continue;
            fill(reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch), y, x0,
                 x1);
        }
    }

    // std::ceil without its library call (the baseline instruction set has no rounding
    // instruction), for coordinates kept within a range an int holds.
    static int Ceil(float v) {
        // Clamping comes first because converting a float beyond the range of int is undefined.
        v = std::clamp(v, -1.0e7f, 1.0e7f);
        const int i = static_cast<int>(v);  // towards zero: already the ceiling below 0
        // Adds one when truncation went below v: 2.1 becomes 2 and then 3, while -1.5 becomes -1
        // and stays.
        return i + (static_cast<float>(i) < v);
    }
    // a·b/255, rounded down, exactly (a·b at most 255·255).
    static unsigned Mul255(unsigned a, unsigned b) {
        const unsigned p = a * b;
        // Avoids a division. For 100 · 200 = 20000 it computes (20000 + 1 + 78) >> 8 = 78, and for
        // 255 · 255 it gives (65025 + 1 + 254) >> 8 = 255, so full alpha leaves a colour
        // unchanged.
        return (p + 1 + (p >> 8)) >> 8;
    }
    static unsigned Fixed8(int32_t v) { return static_cast<unsigned>(std::clamp(v >> 16, 0, 255)); }
    // BlitBlend of a whole pixel, on a target laid out as the images are (red, green, blue
    // from bit 16 down): red and blue share one multiply, each in its own 16 bits.
    static uint32_t BlitBlendRgb(uint32_t d, uint32_t s, unsigned alpha) {
        if (alpha == 255) return (d & 0xff000000u) | (s & 0xffffffu);
        const unsigned inv = 255u - alpha;
        // Masking after each shift removes the fraction that red drops into the gap above blue.
        // The two weights add up to 255, so neither lane can carry into the next.
        const uint32_t rb = ((((s & 0xff00ffu) * alpha) >> 8) & 0xff00ffu) +
                            ((((d & 0xff00ffu) * inv) >> 8) & 0xff00ffu);
        const uint32_t g =
            ((((s & 0xff00u) * alpha) >> 8) & 0xff00u) + ((((d & 0xff00u) * inv) >> 8) & 0xff00u);
        return (d & 0xff000000u) | rb | g;
    }
    // Mul255 of red and blue at once (each lane's product and rounding fit its 16 bits).
    static uint32_t Mul255Rb(uint32_t rb, unsigned y) {
        const uint32_t p = rb * y;
        // Works like Mul255 in two lanes. 0x640064 times 200 holds 20000 in each lane and comes
        // out as 0x4E004E, which is 78 twice. The largest lane value is 65280, so no carry crosses
        // over.
        return ((p + 0x10001u + ((p >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    }
    // The renderer's per-pixel alpha blit of one channel.
    static unsigned BlitBlend(unsigned s, unsigned alpha, unsigned d) {
        if (alpha == 255) return s;
        // Both terms are cut down separately, so a colour blended over itself may lose one: 200
        // over 200 at alpha 128 gives 100 + 99 = 199. Raising the precision here would make direct
        // drawing differ visibly from the renderer's blits.
        return ((s * alpha) >> 8) + ((d * (255u - alpha)) >> 8);
    }
    unsigned Ch(uint32_t d, int shift) const { return (d >> shift) & 0xffu; }
    uint32_t Pack(uint32_t d, unsigned r, unsigned g, unsigned b) const {
        // The channels must already be within 0..255; a larger value would run into the
        // neighbouring bits.
        return (d & m_Keep) | (r << m_Rs) | (g << m_Gs) | (b << m_Bs);
    }

    // A white image kept as its alpha alone; blended as Copy or CopyModulated would blend
    // its white pixels.
    void CopyCoverage(uint32_t* row, const uint8_t* from, int x0, int x1, const DrawCommand& cmd,
                      bool modulated) const {
        if (!modulated) {
            for (int x = x0; x < x1; ++x)
                if (from[x]) row[x] = BlitBlendRgb(row[x], 0xffffffu, from[x]);
            return;
        }
        const uint32_t tintRb = static_cast<uint32_t>(cmd.r) << 16 | cmd.b;
        for (int x = x0; x < x1; ++x) {
            // Glyph coverage and the command's alpha multiply. 128 of each gives 16384 / 255 = 64,
            // and the background keeps a weight of 191. The tint needs no step of its own, since
            // white times a colour is that colour.
            const unsigned alpha = Mul255(from[x], cmd.a);
            if (alpha == 0) continue;
            const unsigned inv = 255u - alpha;
            const uint32_t d = row[x];
            const uint32_t rb = Mul255Rb(tintRb, alpha) + Mul255Rb(d & 0xff00ffu, inv);
            const uint32_t g = Mul255(cmd.g, alpha) + Mul255((d >> 8) & 0xffu, inv);
            row[x] = (d & 0xff000000u) | rb | g << 8;
        }
    }

    void Copy(uint32_t* row, const uint32_t* from, int x0, int x1) const {
        // Both branches use the same arithmetic; this one handles red and blue together, and the
        // one below works on targets with any order of 8-bit channels.
        if (m_RgbLayout) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t s = from[x];
                if (s >> 24) row[x] = BlitBlendRgb(row[x], s, s >> 24);
            }
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = from[x];
            const unsigned alpha = s >> 24;
            if (alpha == 0) continue;
            const uint32_t d = row[x];
            row[x] = Pack(d, BlitBlend((s >> 16) & 0xffu, alpha, Ch(d, m_Rs)),
                          BlitBlend((s >> 8) & 0xffu, alpha, Ch(d, m_Gs)),
                          BlitBlend(s & 0xffu, alpha, Ch(d, m_Bs)));
        }
    }
    void CopyModulated(uint32_t* row, const uint32_t* from, int x0, int x1,
                       const DrawCommand& cmd) const {
        if (m_RgbLayout) {
            // Glyphs are white: their tint is the command's colour.
            const uint32_t tint =
                static_cast<uint32_t>(cmd.r) << 16 | static_cast<uint32_t>(cmd.g) << 8 | cmd.b;
            for (int x = x0; x < x1; ++x) {
                const uint32_t s = from[x];
                const unsigned alpha = Mul255(s >> 24, cmd.a);
                if (alpha == 0) continue;
                const unsigned inv = 255u - alpha;
                const uint32_t d = row[x];
                // The shortcut is exact, because Mul255(255, c) is c. Other pixels are tinted one
                // channel at a time before the blend.
                const uint32_t tinted = (s & 0xffffffu) == 0xffffffu
                                            ? tint
                                            : Mul255((s >> 16) & 0xffu, cmd.r) << 16 |
                                                  Mul255((s >> 8) & 0xffu, cmd.g) << 8 |
                                                  Mul255(s & 0xffu, cmd.b);
                const uint32_t rb =
                    Mul255Rb(tinted & 0xff00ffu, alpha) + Mul255Rb(d & 0xff00ffu, inv);
                const uint32_t g =
                    Mul255((tinted >> 8) & 0xffu, alpha) + Mul255((d >> 8) & 0xffu, inv);
                row[x] = (d & 0xff000000u) | rb | g << 8;
            }
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = from[x];
            const unsigned alpha = Mul255(s >> 24, cmd.a);
            if (alpha == 0) continue;
            const unsigned inv = 255u - alpha;
            const uint32_t d = row[x];
            const unsigned r = Mul255(Mul255((s >> 16) & 0xffu, cmd.r), alpha);
            const unsigned g = Mul255(Mul255((s >> 8) & 0xffu, cmd.g), alpha);
            const unsigned b = Mul255(Mul255(s & 0xffu, cmd.b), alpha);
            row[x] = Pack(d, r + Mul255(inv, Ch(d, m_Rs)), g + Mul255(inv, Ch(d, m_Gs)),
                          b + Mul255(inv, Ch(d, m_Bs)));
        }
    }

    SDL_Surface* m_Target;
    const TextureRegistry* m_Textures;
    bool m_Blendable = false;
    bool m_RgbLayout = false;  // red, green, blue from bit 16 down
    int m_Rs = 16, m_Gs = 8, m_Bs = 0;
    uint32_t m_Keep = 0;
};

// Commands [begin, end) of the list; flat and shaded triangles, rectangles and one-to-one
// images go straight into `direct` when it is the renderer's target surface (null: everything
// through the renderer).
void DrawCommands(SDL_Renderer* renderer, const DrawList& list, const TextureRegistry& textures,
                  size_t begin, size_t end, SDL_Surface* direct = nullptr) {
    DirectFill fill(direct, &textures);
    // Opaque writes need just a usable target, while blending also needs full 8-bit channels. The
    // two flags decide for each command whether it may bypass the renderer.
    const bool canFill = fill.usable();
    const bool canBlend = canFill && fill.blendable();
    // SDL may hold back its draw calls and carry them out later. A direct write made meanwhile
    // would end up beneath them, so each direct path flushes when this is set. It starts out true
    // because the caller may just have issued a clear.
    bool queued = true;  // renderer calls since the last flush (the clear, at first)
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const auto& vertices = list.vertices();
    const auto& indices = list.indices();
    const auto& rects = list.rects();
    const auto& images = list.images();
    static_assert(sizeof(SDL_Vertex) == sizeof(DrawVertex));
    // The draw list's vertices are handed to SDL without conversion, so DrawVertex must match
    // SDL_Vertex field for field. The assertion covers the size alone; a reordering of fields
    // would pass it.
    const SDL_Vertex* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
    bool clipped = false;
    const DrawCommand* const last = list.commands().data() + end;
    for (const DrawCommand* c = list.commands().data() + begin; c < last; ++c) {
        const DrawCommand& cmd = *c;
        if (cmd.indexCount <= 0 && cmd.rectCount <= 0) continue;
        if (cmd.clipW > 0) {
            SDL_Rect r{cmd.clipX, cmd.clipY, cmd.clipW, cmd.clipH};
            // Set even for commands that end up drawn directly, since whether the renderer gets
            // them is decided further down. DirectFill works out its own clip from the command.
            SDL_RenderSetClipRect(renderer, &r);
            clipped = true;
        } else if (clipped) {
            SDL_RenderSetClipRect(renderer, nullptr);
            clipped = false;
        }
        SDL_SetRenderDrawBlendMode(renderer, cmd.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (cmd.kind == DrawCommand::Kind::Images && canBlend) {
            if (queued) SDL_RenderFlush(renderer);
            // False means nothing was drawn, and control falls through to the renderer's version
            // of the same run below.
            if (fill.Images(images.data() + cmd.firstRect, cmd.rectCount, cmd)) {
                queued = false;
                continue;
            }
        }
        if (cmd.kind == DrawCommand::Kind::Images) {
            queued = true;
            SDL_Texture* tex = textures.Get(cmd.texture);
            int tw = 0, th = 0;
            if (!tex || SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) continue;
            // The tint is state of the texture, not of the call, so it is set for each run;
            // otherwise an image would take on the colour of the text drawn before it from the
            // same texture.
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
        // Opaque rectangles can go direct on any usable target. The renderer paths further down
        // serve targets that cannot be written directly, or cannot be blended into.
        if (cmd.kind == DrawCommand::Kind::Rects && (canBlend || (canFill && !cmd.blend))) {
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
                // Joins following runs while their blend mode and clip agree. The commands must be
                // adjacent, because reaching past a different one would change what covers what.
                while (runEnd != last && runEnd->kind == DrawCommand::Kind::Rects &&
                       runEnd->rectCount <= kBatchedRunLength && runEnd->blend == cmd.blend &&
                       runEnd->clipX == cmd.clipX && runEnd->clipY == cmd.clipY &&
                       runEnd->clipW == cmd.clipW && runEnd->clipH == cmd.clipH)
                    ++runEnd;
            }
            if (runEnd - c >= 2) {
                BatchRects(renderer, c, runEnd, rects);
                queued = true;
                // The loop's own increment then moves on to the first command after the batch.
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
        // Opaque triangles whose corners differ in colour are left to the renderer, which shades
        // across them; Triangles would paint each in its first corner's colour.
        if (canFill && !cmd.blend && cmd.texture == 0 &&
            DirectFill::Uniform(vertices.data() + cmd.firstVertex, indices.data() + cmd.firstIndex,
                                cmd.indexCount)) {
            // What the renderer was given so far lands first.
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            fill.Triangles(vertices.data() + cmd.firstVertex, indices.data() + cmd.firstIndex,
                           cmd.indexCount, cmd);
            continue;
        }
        if (canBlend && cmd.blend && cmd.texture == 0) {
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            fill.BlendedTriangles(vertices.data() + cmd.firstVertex,
                                  indices.data() + cmd.firstIndex, cmd.indexCount, cmd);
            continue;
        }
        queued = true;
        // What remains is textured triangles, shaded opaque ones, and anything without a direct
        // target. Texture id 0 yields null, which SDL takes as plain vertex colours.
        SDL_RenderGeometry(renderer, textures.Get(cmd.texture), v + cmd.firstVertex,
                           cmd.vertexCount, indices.data() + cmd.firstIndex, cmd.indexCount);
    }
    // The clip belongs to the renderer and would otherwise cut off whatever is drawn next, such as
    // the next frame's clear.
    if (clipped) SDL_RenderSetClipRect(renderer, nullptr);
}

// Draws the list's static layer into its kept image when its key changed, then the image over
// the whole target (which makes clearing unnecessary). False when there is no layer or no
// image could be made; the caller then draws everything itself.
bool DrawStaticLayer(SDL_Renderer* renderer, const DrawList& list, TextureRegistry& textures,
                     SDL_Color clear, SDL_Surface* target) {
    if (list.staticLayerEnd() == 0) return false;
    if (!textures.staticLayer || textures.staticLayerWidth != list.width() ||
        textures.staticLayerHeight != list.height()) {
        if (textures.staticLayer) SDL_DestroyTexture(textures.staticLayer);
        // The format of a window surface, so the copy is a plain one.
        textures.staticLayer =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                              list.width(), list.height());
        textures.staticLayerWidth = list.width();
        textures.staticLayerHeight = list.height();
        // Key 0 stands for no valid content, so a new image is always drawn once. A list whose own
        // key is 0 is likewise redrawn on each call.
        textures.staticLayerKey = 0;
        if (!textures.staticLayer) return false;
        SDL_SetTextureBlendMode(textures.staticLayer, SDL_BLENDMODE_NONE);
    }
    if (textures.staticLayerKey != list.staticLayerKey() || textures.staticLayerKey == 0) {
        // On failure nothing has been drawn yet, and the caller clears and draws all commands
        // itself.
        if (SDL_SetRenderTarget(renderer, textures.staticLayer) != 0) return false;
        SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, 255);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderClear(renderer);
        // No direct surface is passed: the renderer now draws into the layer's texture, and rows
        // written directly would land in the window's surface instead.
        DrawCommands(renderer, list, textures, 0, list.staticLayerEnd());
        SDL_Surface*& pixels = textures.staticLayerPixels;
        // A copy of another size or pixel format no longer matches the target row for row, so it
        // is discarded before a new one is read.
        if (pixels && (!target || pixels->w != list.width() || pixels->h != list.height() ||
                       pixels->format->format != target->format->format)) {
            SDL_FreeSurface(pixels);
            pixels = nullptr;
        }
        if (target && target->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(target) &&
            target->w == list.width() && target->h == list.height()) {
            if (!pixels)
                pixels = SDL_CreateRGBSurfaceWithFormat(0, list.width(), list.height(), 32,
                                                        target->format->format);
            // Must happen before the render target is switched back, as it reads whatever the
            // renderer currently draws into. If reading fails the copy is dropped and the texture
            // is used below.
            if (pixels && SDL_RenderReadPixels(renderer, nullptr, pixels->format->format,
                                               pixels->pixels, pixels->pitch) != 0) {
                SDL_FreeSurface(pixels);
                pixels = nullptr;
            }
        }
        SDL_SetRenderTarget(renderer, nullptr);
        textures.staticLayerKey = list.staticLayerKey();
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    if (SDL_Surface* pixels = textures.staticLayerPixels; pixels && target) {
        // Commands queued earlier have to reach the surface before the rows are copied over it;
        // run later, they would paint over the layer.
        SDL_RenderFlush(renderer);
        const size_t bytes = static_cast<size_t>(pixels->w) * 4;
        // Row by row, because the two surfaces may pad their rows differently.
        for (int y = 0; y < pixels->h; ++y)
            std::memcpy(
                static_cast<uint8_t*>(target->pixels) + static_cast<ptrdiff_t>(y) * target->pitch,
                static_cast<const uint8_t*>(pixels->pixels) +
                    static_cast<ptrdiff_t>(y) * pixels->pitch,
                bytes);
        return true;
    }
    return SDL_RenderCopy(renderer, textures.staticLayer, nullptr, nullptr) == 0;
}

}  // namespace

// Draws a whole list into the current target. When the static layer is laid down, its commands are
// skipped and drawing starts at staticLayerEnd; otherwise the target is cleared and the list is
// drawn from its first command. The result is not presented here.
void DrawToRenderer(SDL_Renderer* renderer, const DrawList& list, TextureRegistry& textures,
                    SDL_Surface* target) {
    const Color c = list.clearColor();
    auto channel = [](float v) {
        // Clamps and rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and values outside
        // 0..1 end at 0 or 255.
        return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const SDL_Color clear{channel(c.r), channel(c.g), channel(c.b), 255};
    size_t begin = 0;
    if (DrawStaticLayer(renderer, list, textures, clear, target)) {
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
    // Reads the renderer's current target into a surface of its own, so it must be called while
    // the finished picture is still there. The surface is released on both outcomes, and error is
    // set whenever the result is false.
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

// Loads an image file as tightly packed RGBA bytes. On failure out keeps its former contents and
// error holds the reason.
bool LoadImageRgba(const std::string& path, RgbaImage& out, std::string& error) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        error = "cannot read " + path + ": " + IMG_GetError();
        return false;
    }
    // RGBA32 names the order of the bytes in memory, so red comes first on machines of either byte
    // order. The original surface is not needed after the conversion.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) {
        error = SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    // SDL may pad its rows, while out has exactly width · 4 bytes in each, so rows are copied one
    // at a time.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

std::shared_ptr<IFont> OpenMetricsFont(const std::string& path, std::string& error) {
    // Without a renderer the atlas is never attached: widths and line heights work, and Glyph
    // returns null.
    return TtfFont::Open(path, nullptr, nullptr, error);
}

// --- offscreen ---

struct OffscreenRenderer::Impl {
    // The software renderer draws into this surface but does not own it, so the surface is freed
    // after the renderer.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextureRegistry> textures;
    std::shared_ptr<TtfFont> font;
    std::shared_ptr<TtfIconFont> icons;
    std::unique_ptr<SpriteTextures> sprites;
    // The order matters. Fonts may be shared with outside holders, so they are detached before the
    // registry disappears. The registry destroys its textures while the renderer still exists,
    // because SDL_DestroyRenderer would destroy them itself and leave the registry with dead
    // pointers. The surface goes last.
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

// Builds the parts in order of dependence. An early return lets the destructor of Impl release
// whatever exists so far, which is why it checks its pointers. A text font is required; without
// one the result is null.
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
    // Icons are optional. Their failure goes to a separate string, so a successful Create does not
    // leave a message in the caller's error, and icons() then returns null.
    std::string iconError;
    const std::string iconPath = FindIconFont("", iconError);
    if (!iconPath.empty())
        impl->icons = TtfIconFont::Open(iconPath, impl->renderer, impl->textures.get(), iconError);
    impl->sprites = std::make_unique<SpriteTextures>(impl->renderer, impl->textures.get());
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(impl)));
}

// The font may be kept longer than this object; after that it still measures text but yields no
// glyphs.
std::shared_ptr<IFont> OffscreenRenderer::font() {
    return m_Impl->font;
}
std::shared_ptr<IIconSource> OffscreenRenderer::icons() {
    return m_Impl->icons;
}
// A plain pointer owned by this object, valid for its lifetime only.
ITextureSource* OffscreenRenderer::textures() {
    return m_Impl->sprites.get();
}
// Passes the surface along as the direct target, which is the one the renderer was created on.
// Presenting carries out the commands still queued, so Pixel and SavePng see the complete frame
// afterwards.
void OffscreenRenderer::Draw(const DrawList& list) {
    DrawToRenderer(m_Impl->renderer, list, *m_Impl->textures, m_Impl->surface);
    SDL_RenderPresent(m_Impl->renderer);
}
bool OffscreenRenderer::SavePng(const std::string& path, std::string& error) {
    return SaveRendererPng(m_Impl->renderer, m_Impl->surface->w, m_Impl->surface->h, path, error);
}
// Returns a pixel as red, green, blue, alpha from the highest byte down. Outside the picture the
// result is 0, which no real pixel gives because the alpha is always 255.
uint32_t OffscreenRenderer::Pixel(int x, int y) {
    SDL_Surface* s = m_Impl->surface;
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    const uint32_t argb =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    // The shift drops the unused top byte: 0x00112233 becomes 0x112233FF.
    return (argb << 8) | 0xFF;
}

}  // namespace engine::sdl
