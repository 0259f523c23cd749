// 50 demonstration weapons firing at 300 agents walking the roads of Level1: the median and
// 99th percentile of a whole game frame (physics, navigation, targetting, shots; no drawing)
// and heap allocations per frame once warm.
//
// The agents are the level's own walkers, taken from its pools, but they patrol between two
// points of the road instead of finishing it (so the level is never lost). They die, pay their
// loot and go back to their pool as in play; a replacement leaves from the pool at once, so the
// load stays at 300.
#include <benchmark/benchmark.h>

#include "bench/battle_frames.h"

namespace {

void BM_WeaponsOnLevel1(benchmark::State& state) {
    bench::GameBattle::Setup setup;
    setup.profileDir = "mergetd-bench-weapons";
    setup.towers = 50;
    bench::MeasureBattleFrames(state, setup);
}
BENCHMARK(BM_WeaponsOnLevel1)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
