// The battle as a player sees it, drawn at 540x960 with SDL's software renderer: the world
// (ground, road, the dressed home base, 12 towers with their icons, 300 agents with health bars
// and icons, 40 shots with their trails, hit bursts) under the game's own interface (the battle
// HUD with its top band and damage figures, and the main screen's panels, over a level core
// so the band reads a real purse, wave and base), with ten damage figures thrown up every
// frame. Drawn as the window draws with a software renderer (spans, the kept ground layer). Reports the median and 99th percentile of the frame (build +
// draw) and heap allocations per frame once warm, beside bench_draw's plainer frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/draw_world.h"
#include "bench/stats.h"
#include "content/BattleHud.h"
#include "content/HomeBaseLook.h"
#include "content/LevelCore.h"
#include "content/MainScreen.h"
#include "content/Presentation.h"
#include "level/LevelManager.h"
#include "level/PlayerHomeBase.h"
#include "level/Wave.h"
#include "level/WaveManager.h"
#include "platform/core/log.h"
#include "platform/core/render_data.h"
#include "platform/persistence/persistence.h"
#include "platform/render/effects.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/screen.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/ui/icons.h"
#include "ui/level/amageFigure.h"

namespace {

using namespace engine;

using bench::AlongRoad;
using bench::Shape;

// The level's wave, held part-way through: the bench's own agents walk the road, so it
// spawns none and never completes, and the band shows its progress as in a battle.
struct HeldWave final : TowerDefense::Level::Wave {
    void Init() override {
        AgentNum = 300;
        EliminateAgentNum = 120;
    }
};

struct World {
    std::vector<Entity*> agents, shots;
};

World BuildWorld(Engine& eng) {
    World w;
    bench::BuildCameraGroundAndRoad(eng);
    // What every level holds at its heart (the profile, the purse, the wave and the home
    // base), which the interface reads. No intro: the battle is under way.
    content::LevelCoreConfig config;
    config.introSeconds = 0;
    config.startingCurrency = 1250;
    config.addWaves = [](Entity& level, TowerDefense::Level::WaveManager& waves) {
        waves.waves.push_back(level.AddComponent<HeldWave>());
    };
    const content::LevelCore core = content::BuildLevelCore(config);
    // The home base as the game dresses it: bar, turning flag, glints, effects.
    Entity* home = core.homeBase;
    home->SetActive(false);
    home->transform().SetPosition({0, 1, -12});
    home->GetComponent<ShapeRenderer>()->color = content::Palette::kHomeBase;
    content::DressHomeBase(*home);
    home->SetActive(true);
    const char* towers[] = {"MachineGunTower", "CannonTower", "FrostTower", "VenomTower",
                            "StormTower"};
    for (int i = 0; i < 12; ++i) {
        Entity* t = Shape(eng, "Tower", ShapePrimitive::Cylinder,
                          {-12.0f + 2.2f * static_cast<float>(i), 0.75f, -17}, {1.4f, 1.5f, 1.4f},
                          content::Palette::kTower);
        auto* mark = t->AddComponent<WorldLabel>();
        mark->icon = towers[i % 5];
        mark->iconSize = 26;
        mark->text = "塔";
        auto* level = t->CreateChild("Level")->AddComponent<WorldLabel>();
        level->text = "Lv." + std::to_string(1 + i % 6);
        level->fontSize = 13;
        level->offset = {0, -0.6f, 0};
    }
    const char* kinds[] = {"Walker", "Runner", "Brute"};
    for (int i = 0; i < 300; ++i) {
        // bench_draw's agents, with a face from the icon table.
        Entity* a = bench::MakeAgent(eng, i);
        auto* face = a->AddComponent<WorldLabel>();
        face->icon = kinds[i % 3];
        face->iconSize = 20;
        face->offset = {0, 1.0f, 0};
        w.agents.push_back(a);
    }
    for (int i = 0; i < 40; ++i) {
        Entity* s = Shape(eng, "Shot", ShapePrimitive::Sphere, {0, 1, 0}, glm::vec3(0.55f),
                          Color::FromRGBA(0xf7dc6fff));
        auto* trail = s->AddComponent<TrailRenderer>();
        trail->time = 0.3f;
        trail->startWidth = 0.4f;
        w.shots.push_back(s);
    }
    for (int i = 0; i < 8; ++i) {
        Entity* fx = eng.CreateEntity("HitBurst");
        fx->transform().SetPosition({-7.0f + 2.0f * static_cast<float>(i), 1, 4});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->rateOverTime = 40;
        ps->startLifetime = 0.35f;
        ps->startSpeed = 3;
        ps->shape = ParticleSystem::ShapeKind::Sphere;
    }
    return w;
}

void RunBattle(benchmark::State& state, sdl::OffscreenRenderer& out);

void BM_DrawBattleWithFullHud(benchmark::State& state) {
    Screen::SetSize(540, 960);
    std::string error;
    auto out = sdl::OffscreenRenderer::Create(540, 960, "", error);
    if (!out) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The interface reads the player's settings from the store.
    Log::SetConsoleThreshold(std::getenv("MERGETD_BENCH_VERBOSE") ? LogLevel::Info
                                                                  : LogLevel::Warning);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mergetd-bench-draw-hud-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    OpenPersistence(dir);
    RunBattle(state, *out);
    ClosePersistence();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void RunBattle(benchmark::State& state, sdl::OffscreenRenderer& screen) {
    sdl::OffscreenRenderer* out = &screen;
    std::string error;
    Engine eng(std::make_unique<FixedFrameClock>(1.0 / 60.0));
    Fonts::SetCurrent(out->font());
    Icons::SetCurrent(out->icons());
    content::RegisterPresentation();
    // Past the first level, as most battles are: no guide over the band.
    Prefs().SetInt("m_level", 12);
    World world = BuildWorld(eng);
    content::BuildBattleHud();
    content::BuildMainScreen();
    eng.RunFrame();
    // No build flow runs here, so the pause menu and the settings would show: a battle in
    // play has them closed.
    for (const char* closed : {"PauseMenu", "Settings", "Guide"})
        if (Entity* e = eng.Find(closed)) e->SetActive(false);
    FrameRenderer renderer;
    DrawList list;
    // What the window backend does with a software renderer.
    list.spansForLargePolygons = true;
    list.keepStaticLayer = true;
    float t = 0;
    int frame = 0;
    auto step = [&] {
        t += 0.0005f;
        ++frame;
        for (size_t i = 0; i < world.agents.size(); ++i)
            world.agents[i]->transform().SetPosition(AlongRoad(t + static_cast<float>(i) / 300.0f) +
                                                     glm::vec3(0, 1.2f, 0));
        for (size_t i = 0; i < world.shots.size(); ++i) {
            // Each shot flies from its tower to an agent in half a second, then starts anew.
            const float k = std::fmod(static_cast<float>(frame + 7 * i) / 30.0f, 1.0f);
            if (k < 1.0f / 30.0f) world.shots[i]->GetComponent<TrailRenderer>()->Clear();
            const glm::vec3 from(-12.0f + 2.2f * static_cast<float>(i % 12), 1.5f, -17);
            const glm::vec3 to = AlongRoad(t + static_cast<float>(i * 7) / 300.0f);
            world.shots[i]->transform().SetPosition(from + (to - from) * k + glm::vec3(0, 1, 0));
        }
        if (auto* figures = TowerDefense::UI::amageFigure::current.get())
            for (int i = 0; i < 10; ++i)
                figures->SetText(static_cast<float>(10 + (frame * 7 + i * 13) % 990), i % 4,
                                 world.agents[static_cast<size_t>((frame + i * 29) % 300)]
                                     ->transform()
                                     .position(),
                                 i % 3, i == 0);
        eng.RunFrame();
    };
    for (int i = 0; i < 60; ++i) {  // warm: glyphs and icons rasterised, buffers grown
        step();
        renderer.Build(list, *out->font(), out->textures());
        out->Draw(list);
    }
    std::vector<double> frameMs;
    frameMs.reserve(4096);
    const long long allocsBefore = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        renderer.Build(list, *out->font(), out->textures());
        out->Draw(list);
        const auto t1 = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frames;
    }
    const long long allocs = bench::Allocations() - allocsBefore;
    if (const char* png = std::getenv("MERGETD_BENCH_PNG"); png && *png) out->SavePng(png, error);
    state.counters["median_frame_ms"] = bench::Quantile(frameMs, 0.5);
    state.counters["p99_frame_ms"] = bench::Quantile(frameMs, 0.99);
    state.counters["triangles"] = static_cast<double>(list.triangleCount());
    state.counters["world_items"] = static_cast<double>(renderer.lastWorldItems());
    // Frames include the engine step (the interface's layout and tweens), paused out of the
    // timing but not out of this count.
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    Icons::SetCurrent(nullptr);
    Fonts::SetCurrent(nullptr);
}
BENCHMARK(BM_DrawBattleWithFullHud)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
