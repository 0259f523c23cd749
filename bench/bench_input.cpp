// The input controller and the camera schemes with ten fingers down and moving: time per
// frame and heap allocations per frame once warm (the goal is none). The reference runs the
// same frames and raw input without the controller and schemes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/alloc_counter.h"
#include "input/CameraRig.h"
#include "input/InputController.h"
#include "input/InputScheme.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace {

constexpr int kFingers = 10;

void BuildSchemes(engine::Engine& eng) {
    eng.CreateEntity("Input")->AddComponent<Core::Input::InputController>();
    engine::Entity* e = eng.CreateEntity("Camera");
    e->SetActive(false);
    e->transform().SetPosition({0, 40, -30});
    e->transform().LookAt({0, 0, 0});
    e->AddComponent<engine::Camera>();
    auto* rig = e->AddComponent<Core::Camera::CameraRig>();
    rig->mapSize = {-60, -60, 120, 120};
    e->AddComponent<Core::Input::TouchInput>()->cameraRig = rig;
    e->AddComponent<Core::Input::KeyboardMouseInput>()->cameraRig = rig;
    e->AddComponent<Core::Input::InputSchemeSwitcher>();
    e->SetActive(true);
}

// Ten fingers circling around their own points, every frame.
void MoveFingers(engine::InputSystem& input, long long frame) {
    for (int f = 0; f < kFingers; ++f) {
        const float a = static_cast<float>(frame) * 0.1f + static_cast<float>(f);
        input.PushTouchMove(f, {60.0f + 40.0f * f + 20.0f * std::cos(a), 480.0f + 20.0f * std::sin(a)});
    }
}

void Run(benchmark::State& state, bool withSchemes) {
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    engine::InputSystem& input = eng.Service<engine::InputSystem>();
    if (withSchemes) BuildSchemes(eng);
    for (int f = 0; f < kFingers; ++f) input.PushTouchDown(f, {60.0f + 40.0f * f, 480.0f});
    long long frame = 0;
    for (; frame < 120; ++frame) {  // warm: records, queues and lists at their sizes
        MoveFingers(input, frame);
        eng.RunFrame();
    }
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        MoveFingers(input, frame++);
        eng.RunFrame();
        ++frames;
    }
    const long long allocs = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / frames : 0;
    state.counters["touches"] = engine::Input::touchCount();
    if (withSchemes)
        state.counters["tracked"] = Core::Input::InputController::instance->activeTouchCount();
}

void BM_RawTouchesOnly(benchmark::State& state) {
    Run(state, false);
}
void BM_ControllerAndSchemesTenFingers(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_RawTouchesOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControllerAndSchemesTenFingers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
