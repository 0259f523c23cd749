#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "content/Icons.h"
#include "content/Presentation.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/screen.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/ui/icons.h"
#include "platform/ui/ui_system.h"
#include "tests/support/fixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// Runs the game under a virtual display; answers its exit code and fills its error output.
// Tests run side by side, and two `xvfb-run -a` starting at once can pick the same display, so
// each process starts its search for a free one at a display of its own.
// The display has no GPU, so the game draws with the software renderer, as in the draw
// benchmark; keeping the GL driver out also keeps its unloading from hiding leak reports.
int RunGame(const std::string& args, const fs::path& dir, std::string& errors) {
    const fs::path err = dir / "stderr.txt";
    std::ostringstream cmd;
    cmd << "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy "
           "LSAN_OPTIONS=suppressions="
        << MERGETD_SOURCE_DIR
        << "/tests/window/lsan.supp timeout 120 xvfb-run -a -n " << 100 + getpid() % 4000
        << " -s '-screen 0 1080x1920x24' "
        << MERGETD_BINARY << " --data-dir " << (dir / "data").string() << " " << args << " 2>"
        << err.string() << " >/dev/null";
    const int rc = std::system(cmd.str().c_str());
    std::ifstream in(err);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool Near(uint32_t rgba, uint32_t want, int tolerance) {
    for (int shift = 8; shift < 32; shift += 8) {
        const int a = static_cast<int>((rgba >> shift) & 255),
                  b = static_cast<int>((want >> shift) & 255);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

TEST(WindowTest, ScreenshotShowsTheSceneAndTheOverlay) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    mergetd::test::TempDir dir;
    const fs::path shot = dir.path() / "shot.png";
    std::string errors;
    // Past level 0, whose guide darkens the battle.
    ASSERT_EQ(RunGame("--start-level 1 --screenshot " + shot.string() + " --frames 720", dir.path(),
                      errors),
              0)
        << errors;
    sdl::RgbaImage img;
    std::string error;
    ASSERT_TRUE(sdl::LoadImageRgba(shot.string(), img, error)) << error;
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);

    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x < img.width; x += 3) colours.insert(img.At(x, y));
    EXPECT_GT(colours.size(), 20u) << "the picture is (nearly) uniform";

    // The top band's gold read-out sits in the top-left corner; its texts are light glyph
    // pixels on a dark band.
    int glyphPixels = 0;
    for (int y = 12; y < 110; ++y)
        for (int x = 12; x < 210; ++x)
            if (Near(img.At(x, y), 0xf4f1e8ff, 40)) ++glyphPixels;
    EXPECT_GT(glyphPixels, 80) << "no text in the top band";

    // Agents (red walkers) on the grey road: red pixels with road right next to them.
    auto isAgent = [](uint32_t c) {
        const int r = c >> 24, g = (c >> 16) & 255, b = (c >> 8) & 255;
        return r > 140 && g < 100 && b < 100;
    };
    auto isRoad = [](uint32_t c) {
        const int r = c >> 24, g = (c >> 16) & 255, b = (c >> 8) & 255;
        return std::abs(r - g) < 14 && std::abs(g - b) < 14 && r > 100 && r < 210;
    };
    int agentOnRoad = 0;
    for (int y = 120; y < img.height - 4; ++y)
        for (int x = 4; x < img.width - 4; ++x) {
            if (!isAgent(img.At(x, y))) continue;
            bool road = false;
            for (int dy = -4; dy <= 4 && !road; ++dy)
                for (int dx = -4; dx <= 4 && !road; ++dx) road = isRoad(img.At(x + dx, y + dy));
            agentOnRoad += road;
        }
    EXPECT_GT(agentOnRoad, 10) << "no agent on the road";
}

TEST(WindowTest, AMissingFontIsAClearError) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    mergetd::test::TempDir dir;
    std::string errors;
    EXPECT_EQ(RunGame("--font /nonexistent/font.ttf --frames 5", dir.path(), errors), 1);
    EXPECT_NE(errors.find("font file not found: /nonexistent/font.ttf"), std::string::npos)
        << errors;
}

TEST(WindowTest, AMissingIconFontIsAWarningAndTheGamePlaysOn) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    mergetd::test::TempDir dir;
    const fs::path shot = dir.path() / "shot.png";
    std::string errors;
    EXPECT_EQ(
        RunGame("--icon-font /nonexistent/emoji.ttf --screenshot " + shot.string() + " --frames 5",
                dir.path(), errors),
        0)
        << errors;
    EXPECT_NE(errors.find("icon font file not found: /nonexistent/emoji.ttf"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("icons are drawn as shapes"), std::string::npos);
    EXPECT_TRUE(fs::exists(shot));
}

class OffscreenTest : public mergetd::test::EngineTest {};

TEST_F(OffscreenTest, TheChineseFontMeasuresAndDrawsText) {
    std::string error;
    const std::string path = sdl::FindChineseFont("", error);
    if (path.empty()) GTEST_SKIP() << error;
    auto metrics = sdl::OpenMetricsFont(path, error);
    ASSERT_TRUE(metrics) << error;
    // Ideographs are one em wide; digits narrower.
    const TextSize s = MeasureText(*metrics, "金币数量", 40);
    EXPECT_NEAR(s.width, 160, 4);
    EXPECT_LT(metrics->Advance(U'1', 40), 30);
    EXPECT_GT(s.height, 40);
    EXPECT_FALSE(sdl::OpenMetricsFont(fs::path(MERGETD_SOURCE_DIR) / "CMakeLists.txt", error));
    EXPECT_NE(error.find("cannot open font"), std::string::npos);

    // Drawn in software: light glyph pixels inside the label's box, background elsewhere.
    Screen::SetSize(540, 960);
    auto out = sdl::OffscreenRenderer::Create(540, 960, "", error);
    ASSERT_TRUE(out) << error;
    Entity* canvas = UiBuild::Canvas("c");
    UiBuild::AddLabel(*canvas, "l", {0, 1}, {0, 0}, {400, 100}, "金币 1234", 60)->alignment =
        TextAnchor::UpperLeft;
    Sprite broken;
    broken.name = "broken";
    broken.shape = Sprite::Shape::File;
    broken.file = "no/such/image.png";
    broken.fill = Color{0, 0, 1, 1};
    Sprites::Register(broken);
    UiBuild::AddImage(*canvas, "img", {1, 0}, {0, 0}, {100, 100}, Color{1, 1, 1, 1}, "broken");
    FrameRenderer r;
    DrawList list;
    r.Build(list, *out->font(), out->textures());
    out->Draw(list);
    int lit = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) lit += (out->Pixel(x, y) >> 24) > 200;
    EXPECT_GT(lit, 200);
    EXPECT_TRUE(Near(out->Pixel(300, 500), 0x14171cff, 3));  // the clear colour: no camera
    // The unreadable image is reported and drawn as its colour.
    EXPECT_TRUE(log->Contains("no/such/image.png"));
    EXPECT_EQ(out->Pixel(520, 950) >> 8, 0x0000ffu);

    // A font kept past its renderer still measures, and draws nothing.
    std::shared_ptr<IFont> kept = out->font();
    const float advance = kept->Advance(U'关', 40);
    out.reset();
    EXPECT_EQ(kept->Glyph(U'关', 40), nullptr);
    EXPECT_EQ(kept->Glyph(U'金', 60), nullptr);
    EXPECT_EQ(kept->Advance(U'关', 40), advance);
}

TEST_F(OffscreenTest, AFullGlyphAtlasStartsAfreshOnTheNextFrame) {
    std::string error;
    auto out = sdl::OffscreenRenderer::Create(64, 64, "", error);
    if (!out) GTEST_SKIP() << error;
    std::shared_ptr<IFont> font = out->font();
    // Large ideographs fill the atlas's pages; past that, new glyphs draw nothing.
    char32_t cp = 0x4E00;
    while (cp < 0x4E00 + 2000 && font->Glyph(cp, 250)) ++cp;
    ASSERT_LT(cp, 0x4E00 + 2000u) << "the atlas never filled";
    EXPECT_TRUE(log->Contains("Glyph atlas is full"));
    EXPECT_EQ(font->Glyph(cp, 250), nullptr);
    // The next frame has room again, for the new glyph and the earlier ones.
    font->NewFrame();
    EXPECT_NE(font->Glyph(cp, 250), nullptr);
    EXPECT_NE(font->Glyph(0x4E00, 250), nullptr);
}

// Short runs of rectangles (health bars, one colour after another) reach the renderer as one
// batch of triangles: every pixel must come out as if each rectangle were filled on its own, in
// order (later ones over earlier ones where they overlap, no gaps or double edges).
TEST_F(OffscreenTest, BatchedRectangleRunsCoverTheirPixelsInOrder) {
    std::string error;
    constexpr int kSize = 64;
    auto out = sdl::OffscreenRenderer::Create(kSize, kSize, "", error);
    if (!out) GTEST_SKIP() << error;
    struct R {
        int x, y, w, h;
        uint32_t rgb;
    };
    std::vector<R> rects;
    for (int i = 0; i < 24; ++i)  // overlapping bars, a frame and a fill each
        rects.push_back({(i * 7) % 50, (i * 5) % 56, 14, 6, i % 2 ? 0x20c040u : 0x301010u});
    rects.push_back({0, 0, 1, 1, 0xffffffu});  // a single pixel
    rects.push_back({63, 63, 1, 1, 0xff00ffu});
    DrawList list;
    list.Begin(kSize, kSize, Color{0, 0, 0, 1});
    for (const R& r : rects)
        list.Rect(static_cast<float>(r.x), static_cast<float>(kSize - r.y - r.h),
                  static_cast<float>(r.w), static_cast<float>(r.h),
                  Color::FromRGBA((r.rgb << 8) | 0xffu));
    out->Draw(list);
    std::vector<uint32_t> want(kSize * kSize, 0x000000u);
    for (const R& r : rects)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) want[static_cast<size_t>(y * kSize + x)] = r.rgb;
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            wrong += (out->Pixel(x, y) >> 8) != want[static_cast<size_t>(y * kSize + x)];
    EXPECT_EQ(wrong, 0);
}

}  // namespace

// The icon table drawn with the colour icon font: each icon is a coloured picture made once per
// size; without the font every sprite still draws, as its fallback shape.
TEST_F(OffscreenTest, IconsDrawInColourOncePerSizeAndFallBackToTheirShapes) {
    std::string error;
    EXPECT_EQ(sdl::FindIconFont("/nonexistent/emoji.ttf", error), "");
    EXPECT_NE(error.find("icon font file not found: /nonexistent/emoji.ttf"), std::string::npos);
    Screen::SetSize(200, 200);
    auto out = sdl::OffscreenRenderer::Create(200, 200, "", error);
    if (!out) GTEST_SKIP() << error;
    std::shared_ptr<IIconSource> icons = out->icons();
    if (!icons) GTEST_SKIP() << "no icon font installed";
    content::RegisterPresentation();

    for (const content::IconRow& row : content::IconTable()) {
        if (!*row.icon) continue;
        const GlyphImage* g = icons->Icon(row.icon, 48);
        ASSERT_NE(g, nullptr) << row.name << ": the font has no picture for it";
        EXPECT_LE(std::max(g->width, g->height), 48.0f) << row.name;
        EXPECT_GE(std::max(g->width, g->height), 46.0f) << row.name;
    }
    // Cached: the same size answers the same atlas place; another size is another picture.
    const GlyphImage first = *icons->Icon("🪙", 40);
    EXPECT_EQ(icons->Icon("🪙", 40)->u0, first.u0);
    EXPECT_EQ(icons->Icon("🪙", 40)->v0, first.v0);
    EXPECT_NE(icons->Icon("🪙", 64)->width, first.width);
    // A code point the font has no picture for (private use) is refused, and logged once.
    EXPECT_EQ(icons->Icon("\xEE\x80\x80", 40), nullptr);
    EXPECT_EQ(icons->Icon("\xEE\x80\x80", 41), nullptr);
    EXPECT_EQ(log->Count("no picture for"), 1);

    Entity* canvas = UiBuild::Canvas("c");
    canvas->GetComponent<Canvas>()->referenceSize = {200, 200};
    UiBuild::AddImage(*canvas, "gem", {0.5f, 0.5f}, {0, 0}, {120, 120}, Color{1, 1, 1, 1}, "gem");
    FrameRenderer r;
    DrawList list;
    auto colours = [&] {
        r.Build(list, *out->font(), out->textures());
        out->Draw(list);
        std::set<uint32_t> seen;
        for (int y = 50; y < 150; y += 2)
            for (int x = 50; x < 150; x += 2) seen.insert(out->Pixel(x, y) & 0xF0F0F000u);
        return seen;
    };
    Icons::SetCurrent(icons);
    const auto withIcon = colours();
    EXPECT_GT(withIcon.size(), 12u) << "the icon is not a colour picture";
    // No icon font: the diamond of the fallback, its fill at the centre.
    Icons::SetCurrent(nullptr);
    const auto fallback = colours();
    EXPECT_LT(fallback.size(), withIcon.size());
    EXPECT_TRUE(Near(out->Pixel(100, 70), 0x4fc3f7ff, 8)) << std::hex << out->Pixel(100, 70);
}
