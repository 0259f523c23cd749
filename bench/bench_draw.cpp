// One frame drawn at 540x960 with SDL's software renderer: the world through the main camera
// (ground, road, home base, 300 agents with health bars, a few particle systems) and a canvas
// full of widgets (panels, buttons with Chinese labels, glyph sprites). Reports the median
// frame time (build + draw), its two halves and heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/draw_world.h"
#include "bench/stats.h"
#include "content/Presentation.h"
#include "platform/render/effects.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/screen.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace {

using namespace engine;

void BuildWorld(Engine& eng, std::vector<Entity*>& agents) {
    bench::BuildCameraGroundAndRoad(eng);
    auto shape = [&](const char* name, ShapePrimitive p, glm::vec3 at, glm::vec3 size, Color c) {
        return bench::Shape(eng, name, p, at, size, c);
    };
    shape("HomeBase", ShapePrimitive::Cylinder, {0, 1, -12}, {3, 2, 3},
          content::Palette::kHomeBase);
    for (int i = 0; i < 12; ++i)
        shape("Tower", ShapePrimitive::Box, {-12.0f + 2.2f * static_cast<float>(i), 0.75f, -17},
              {1.4f, 1.5f, 1.4f}, content::Palette::kTower);
    for (int i = 0; i < 300; ++i) {
        Entity* a = bench::MakeAgent(eng, i);
        agents.push_back(a);
    }
    for (int i = 0; i < 6; ++i) {
        Entity* fx = eng.CreateEntity("Sparks");
        fx->transform().SetPosition({-6.0f + 2.4f * static_cast<float>(i), 1, 4});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->rateOverTime = 60;
        ps->startLifetime = 0.8f;
    }
}

using bench::AlongRoad;

void BuildCanvas() {
    Entity* canvas = UiBuild::Canvas("HUD");
    // A top bar with currencies, a level path of six items, a grid of shop buttons, a side bar.
    Entity* top = UiBuild::Rect(*canvas, "Top", {0.5f, 1}, {0, 0}, {1080, 140});
    top->AddComponent<Image>()->SetSprite("panel");
    const char* icons[] = {"coin", "gem", "material", "city"};
    for (int i = 0; i < 4; ++i) {
        UiBuild::AddImage(*top, "Icon", {0, 0.5f}, {30.0f + 260 * i, 0}, {70, 70}, Color{},
                          icons[i]);
        UiBuild::AddLabel(*top, "Amount", {0, 0.5f}, {110.0f + 260 * i, 0}, {150, 70},
                          std::to_string(12345 * (i + 1)), 40);
    }
    for (int i = 0; i < 6; ++i) {
        Entity* item =
            UiBuild::Rect(*canvas, "PathItem", {0.5f, 1}, {-450.0f + 180 * i, -220}, {150, 150});
        item->AddComponent<Image>()->SetSprite(i == 2 ? "level" : (i == 5 ? "boss" : "lock"));
        UiBuild::AddLabel(*item, "Level", {0.5f, 0}, {0, -30}, {150, 50},
                          "第" + std::to_string(40 + i) + "关", 34);
    }
    const char* names[] = {"购买", "升级", "出售", "合成", "商店", "设置", "宝箱", "任务"};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 5; ++col) {
            Entity* b = UiBuild::Rect(*canvas, "Button", {0.5f, 0.5f},
                                      {-420.0f + 210 * col, 470.0f - 150 * row}, {190, 120});
            b->AddComponent<Image>()->SetSprite("button");
            b->AddComponent<Button>();
            UiBuild::AddLabel(*b, "Text", {0.5f, 0.5f}, {0, 0}, {180, 100}, names[(row + col) % 8],
                              44);
        }
    Entity* bar = UiBuild::Rect(*canvas, "Bottom", {0.5f, 0}, {0, 0}, {1080, 260});
    bar->AddComponent<Image>()->SetSprite("panel");
    auto* fill = UiBuild::AddImage(*bar, "Progress", {0.5f, 1}, {0, -40}, {900, 40},
                                   content::Palette::kGold);
    fill->type = Image::Type::Filled;
    fill->fillAmount = 0.62f;
    UiBuild::AddLabel(*bar, "Tip", {0.5f, 0.5f}, {0, -30}, {1000, 120},
                      "拖动塔到战斗位置，两座相同等级的塔合成为下一级。", 40);
}

void BM_DrawFrame(benchmark::State& state) {
    Screen::SetSize(540, 960);
    std::string error;
    auto out = sdl::OffscreenRenderer::Create(540, 960, "", error);
    if (!out) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine eng(std::make_unique<FixedFrameClock>(1.0 / 60.0));
    Fonts::SetCurrent(out->font());
    content::RegisterPresentation();
    std::vector<Entity*> agents;
    BuildWorld(eng, agents);
    BuildCanvas();
    FrameRenderer renderer;
    DrawList list;
    // What the window backend does with a software renderer.
    list.spansForLargePolygons = true;
    list.keepStaticLayer = std::getenv("MERGETD_BENCH_REDRAW_ALL") == nullptr;
    float t = 0;
    auto step = [&] {
        t += 0.0005f;
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->transform().SetPosition(AlongRoad(t + static_cast<float>(i) / 300.0f) +
                                               glm::vec3(0, 0.5f, 0));
        eng.RunFrame();  // particles, layout input
    };
    for (int i = 0; i < 30; ++i) {  // warm: glyphs rasterised, buffers grown
        step();
        renderer.Build(list, *out->font(), out->textures());
        out->Draw(list);
    }

    std::vector<double> frameMs, buildMs;
    const long long allocsBefore = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        renderer.Build(list, *out->font(), out->textures());
        const auto t1 = std::chrono::steady_clock::now();
        out->Draw(list);
        const auto t2 = std::chrono::steady_clock::now();
        buildMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        frameMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        ++frames;
    }
    const long long allocs = bench::Allocations() - allocsBefore;
    // MERGETD_BENCH_PNG=FILE keeps a picture of the last frame, to see what was measured.
    if (const char* png = std::getenv("MERGETD_BENCH_PNG"); png && *png) out->SavePng(png, error);
    state.counters["median_frame_ms"] = bench::Quantile(frameMs, 0.5);
    state.counters["p99_frame_ms"] = bench::Quantile(frameMs, 0.99);
    state.counters["median_build_ms"] = bench::Quantile(buildMs, 0.5);
    state.counters["triangles"] = static_cast<double>(list.triangleCount());
    state.counters["world_items"] = static_cast<double>(renderer.lastWorldItems());
    // Frames include the engine step, paused out of the timing but not out of this count.
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    Fonts::SetCurrent(nullptr);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
