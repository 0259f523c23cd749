/*
 * Turns emoji sequences into cached pictures for the UI, drawn from a colour font at the pixel
 * size asked for. A found path goes to Open, which binds the font to a renderer's texture atlas.
 * Each Icon call looks in a cache keyed by size and sequence, and on a miss renders the text,
 * shrinks it by area averaging and places it in the atlas. Cached entries refer to the atlas, so
 * the two are emptied together, in NewFrame once the atlas is full or in Detach.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"

namespace engine::sdl {

namespace {
// Larger icons than this are drawn stretched from this size; the font's own pictures are
// about 136 pixels wide, so nothing sharper exists anyway.
constexpr int kMaxIconPixels = 160;
}  // namespace

// An override that isn't a regular file is an error and doesn't fall back to the system locations.
// The checks pass an error code, so an unreadable path counts as not found instead of throwing.
std::string FindIconFont(const std::string& overridePath, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!overridePath.empty()) {
        if (fs::is_regular_file(overridePath, ec)) return overridePath;
        error = "icon font file not found: " + overridePath;
        return "";
    }
    static const char* kCandidates[] = {
        "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
        "/usr/share/fonts/noto/NotoColorEmoji.ttf",
        "/usr/share/fonts/google-noto-emoji/NotoColorEmoji.ttf",
        "/usr/share/fonts/noto-emoji/NotoColorEmoji.ttf",
    };
    std::string looked;
    for (const char* c : kCandidates) {
        if (fs::is_regular_file(c, ec)) return c;
        looked += looked.empty() ? c : std::string(", ") + c;
    }
    error = "no icon font found (looked in " + looked +
            "); install fonts-noto-color-emoji or pass --icon-font FILE";
    return "";
}

// Averages the source area under each target pixel, weighting partly covered pixels by their
// overlap. The source must be ARGB8888, since its pixels are read as 32-bit words. The caller
// frees the result, which is null on a null source, an empty size or a failed allocation.
SDL_Surface* ScaleArea(SDL_Surface* src, int w, int h) {
    if (!src || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) return nullptr;
    const double sx = static_cast<double>(src->w) / w, sy = static_cast<double>(src->h) / h;
    auto srcPixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                 static_cast<size_t>(y) * src->pitch)[x];
    };
    for (int ty = 0; ty < h; ++ty) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                                static_cast<size_t>(ty) * dst->pitch);
        const double y0 = ty * sy, y1 = std::min<double>(src->h, (ty + 1) * sy);
        for (int tx = 0; tx < w; ++tx) {
            const double x0 = tx * sx, x1 = std::min<double>(src->w, (tx + 1) * sx);
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            // Going from 4 pixels to 3, the middle target pixel spans 1.33 to 2.67, so source
            // pixels 1 and 2 each weigh 0.67.
            for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                if (wy <= 0) continue;
                for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
                    const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
                    if (wx <= 0) continue;
                    const double k = wx * wy;
                    const uint32_t p = srcPixel(x, y);
                    const double pa = (p >> 24) / 255.0;
                    a += pa * k;
                    // Colour is weighted by alpha as well as area, so the hidden colour of
                    // transparent pixels doesn't bleed into the edges.
                    r += ((p >> 16) & 0xFF) * pa * k;
                    g += ((p >> 8) & 0xFF) * pa * k;
                    b += (p & 0xFF) * pa * k;
                    area += k;
                }
            }
            uint32_t out = 0;
            if (a > 0 && area > 0) {
                auto ch = [](double v) {
                    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
                };
                // Alpha is divided by the area but colour by the summed alpha, which undoes the
                // weighting. Half opaque red and half transparent gives alpha 128 with red still
                // 255.
                out =
                    (ch(a / area * 255.0) << 24) | (ch(r / a) << 16) | (ch(g / a) << 8) | ch(b / a);
            }
            row[tx] = out;
        }
    }
    return dst;
}

std::shared_ptr<TtfIconFont> TtfIconFont::Open(const std::string& path, SDL_Renderer* renderer,
                                               TextureRegistry* textures, std::string& error) {
    if (!EnsureTtf(error)) return nullptr;
    // A bitmap colour font answers every size with its one strike.
    TTF_Font* font = TTF_OpenFont(path.c_str(), 109);
    if (!font) {
        error = "cannot open icon font " + path + ": " + TTF_GetError();
        return nullptr;
    }
    auto f = std::shared_ptr<TtfIconFont>(new TtfIconFont());
    f->m_Path = path;
    f->m_Font = font;
    f->m_Atlas.Attach(renderer, textures);
    return f;
}

TtfIconFont::~TtfIconFont() {
    if (m_Font) TTF_CloseFont(m_Font);
}

void TtfIconFont::Detach() {
    m_Atlas.Detach();
    m_Icons.clear();
}

// Must run between frames, because it drops pictures that a draw list being built may still use.
void TtfIconFont::NewFrame() {
    if (!m_Atlas.full()) return;
    m_Icons.clear();
    m_Atlas.Reset();
}

SDL_Surface* TtfIconFont::Render(std::string_view sequence, int px) {
    if (!m_Font || sequence.empty() || px <= 0) return nullptr;
    DecodeUtf8(sequence, m_Decoded);
    // Tests just the first code point, so a sequence whose later parts are missing from the font
    // still renders.
    if (m_Decoded.empty() || m_Decoded[0] == 0xFFFD ||
        !TTF_GlyphIsProvided32(m_Font, static_cast<Uint32>(m_Decoded[0])))
        return nullptr;
    // The view need not end in a null byte, which SDL_ttf requires.
    const std::string text(sequence);
    SDL_Surface* s = TTF_RenderUTF8_Blended(m_Font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // Also releases the original when the conversion failed and argb is null.
    if (argb != s) SDL_FreeSurface(s);
    if (!argb || argb->w <= 0 || argb->h <= 0) {
        if (argb) SDL_FreeSurface(argb);
        return nullptr;
    }
    px = std::min(px, kMaxIconPixels);
    // The longer side becomes px: 136 by 128 at px 64 gives 64 by 60. The lower bound of 1 keeps
    // very thin pictures from vanishing.
    const double k = static_cast<double>(px) / std::max(argb->w, argb->h);
    const int w = std::max(1, static_cast<int>(std::lround(argb->w * k)));
    const int h = std::max(1, static_cast<int>(std::lround(argb->h * k)));
    SDL_Surface* scaled = ScaleArea(argb, w, h);
    SDL_FreeSurface(argb);
    return scaled;
}

// The result is null when there is no picture. Otherwise it points into the cache or at a
// per-thread scratch image that the next stretched icon overwrites, so copy it rather than keep
// it.
const GlyphImage* TtfIconFont::Icon(std::string_view sequence, int px) {
    if (!m_Atlas.attached() || px <= 0 || sequence.empty()) return nullptr;
    const int asked = px;
    px = std::min(px, kMaxIconPixels);
    // The size is capped at 160, so it fits one byte and each size gets a distinct prefix.
    m_Key.assign(1, static_cast<char>(px));
    m_Key.append(sequence);
    auto it = m_Icons.find(m_Key);
    if (it == m_Icons.end()) {
        GlyphImage img;
        if (SDL_Surface* s = Render(sequence, px)) {
            if (m_Atlas.Place(s, img)) {
                img.width = static_cast<float>(s->w);
                img.height = static_cast<float>(s->h);
            }
            // The set lets the warning appear once per sequence, however many sizes are asked for.
            SDL_FreeSurface(s);
        } else if (m_Missing.insert(std::string(sequence)).second) {
            Log::Warning("[UI] The icon font has no picture for \"" + std::string(sequence) +
                         "\"; drawing its shape instead");
        }
        // A full atlas is tried again after the next frame's reset, not remembered as missing.
        if (img.width <= 0 && m_Atlas.full()) return nullptr;
        // Failures are stored too, with no width, so a missing picture isn't rendered again on
        // every call.
        it = m_Icons.emplace(m_Key, img).first;
    }
    if (it->second.width <= 0) return nullptr;
    if (asked == px) return &it->second;
    // Beyond the largest cached size: the same picture, stretched.
    static thread_local GlyphImage stretched;
    stretched = it->second;
    // Asking for 320 uses the 160 entry with k = 2, and scaling the copy leaves the cached size
    // intact.
    const float k = static_cast<float>(asked) / static_cast<float>(px);
    stretched.width *= k;
    stretched.height *= k;
    return &stretched;
}

}  // namespace engine::sdl
