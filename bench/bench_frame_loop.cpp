// The engine's frame loop with 10,000 entities carrying a trivial ticking component:
// nanoseconds per component tick and heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/core/engine.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    void OnTick() override { angle += engine::Time::deltaTime(); }
};

void BM_FrameLoop10k(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
    engine::Template t("Spinner", [](engine::Entity& e) { e.AddComponent<Spinner>(); });
    for (int i = 0; i < count; ++i) eng.Instantiate(t);
    eng.RunFrames(10);  // starts and first ticks done: steady state from here

    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        eng.RunFrame();
        ++frames;
    }
    const long long allocs = bench::Allocations() - before;
    state.counters["ns_per_tick"] =
        benchmark::Counter(static_cast<double>(frames) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / frames : 0;
    state.SetItemsProcessed(frames * count);
}
BENCHMARK(BM_FrameLoop10k)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
