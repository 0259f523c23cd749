// 40 of the game's own towers (the library's five kinds in turn, at level 5) on pads beside the
// roads of Level1, firing at 300 agents: the median and 99th percentile of a whole game frame
// (physics, navigation, targetting, shots, the towers' health bars; no drawing) and heap
// allocations per frame once warm. The same load as bench_weapons, with real towers placed
// through their placement areas instead of the demonstration weapons.
//
// The agents are the level's own walkers, taken from its pools, but they patrol between two
// points of the road instead of finishing it (so the level is never lost). They die, pay their
// loot and go back to their pool as in play; a replacement leaves from the pool at once, so the
// load stays at 300.
#include <benchmark/benchmark.h>

#include "bench/battle_frames.h"

namespace {

void BM_TowersOnLevel1(benchmark::State& state) {
    bench::GameBattle::Setup setup;
    setup.profileDir = "mergetd-bench-towers";
    setup.towers = 40;
    setup.demoWeapons = false;
    setup.realTowers = true;
    bench::MeasureBattleFrames(state, setup);
}
BENCHMARK(BM_TowersOnLevel1)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
