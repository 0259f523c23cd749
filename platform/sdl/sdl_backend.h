#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/render/frame_renderer.h"
#include "platform/ui/font.h"
#include "platform/ui/icons.h"

// The window backend on SDL2. This header keeps SDL's own types out, so that the app and the
// tests can use the backend without seeing SDL.
namespace engine::sdl {

// Finds the Chinese font: the override when given (it must exist), then the usual system
// locations of WenQuanYi Micro Hei and a few other CJK fonts. Empty, with `error` explaining,
// when none is there.
std::string FindChineseFont(const std::string& overridePath, std::string& error);

// Finds the colour icon font: the override when given (it must exist), then the usual system
// locations of Noto Color Emoji. Empty, with `error` explaining, when none is there; the game
// then draws its icons' fallback shapes.
std::string FindIconFont(const std::string& overridePath, std::string& error);

struct WindowOptions {
    int width = 540, height = 960;  // window points
    std::string title = "mergetd";
    std::string fontPath;        // override; empty searches the system
    std::string iconFontPath;    // override; empty searches the system
    int targetFrameRate = 60;    // 0 = as fast as possible
    std::string screenshotPath;  // when set, frame `screenshotFrame` is saved and the run ends
    int screenshotFrame = 60;
    bool audio = true;
    bool forceSoftware = false;
};

class WindowBackend final : public System {
public:
    // The window, its renderer, the font and the sound device; null with `error` set when
    // the window or the font cannot be had (no sound device only logs a warning).
    static std::unique_ptr<WindowBackend> Create(const WindowOptions& options, std::string& error);
    ~WindowBackend() override;

    void PollInput() override;
    void Render() override;

    bool quitRequested() const;
    // Set once the screenshot was written (or failed: see screenshotError()).
    bool screenshotTaken() const;
    const std::string& screenshotError() const;
    FrameRenderer& frameRenderer();
    int targetFrameRate = 60;
    // Set by the backend: whether the renderer is the software one.
    bool software() const;

    struct Impl;

private:
    explicit WindowBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

// A renderer that draws into memory with SDL's software renderer: benchmarks and tests.
class OffscreenRenderer {
public:
    static std::unique_ptr<OffscreenRenderer> Create(int width, int height,
                                                     const std::string& fontPath,
                                                     std::string& error);
    ~OffscreenRenderer();
    // The font bound to this renderer (glyphs go to its textures).
    std::shared_ptr<IFont> font();
    // The icon font bound to this renderer, null when none was found (not an error).
    std::shared_ptr<IIconSource> icons();
    ITextureSource* textures();
    void Draw(const DrawList& list);
    bool SavePng(const std::string& path, std::string& error);
    // RGBA of one pixel of the last drawing (origin top-left).
    uint32_t Pixel(int x, int y);

    struct Impl;

private:
    explicit OffscreenRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

// A font on SDL_ttf for measuring only (no renderer): lets headless runs lay text out with the
// real font's metrics.
std::shared_ptr<IFont> OpenMetricsFont(const std::string& path, std::string& error);

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA rows, top first
    uint32_t At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};
// Reads a PNG (or any format SDL_image knows) into RGBA.
bool LoadImageRgba(const std::string& path, RgbaImage& out, std::string& error);

}  // namespace engine::sdl
