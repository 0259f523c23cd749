#pragma once
// The whole game frame of a battle as a Google Benchmark: each iteration is one frame (physics,
// navigation, targetting, shots, health bars; no drawing). Reports its median and 99th
// percentile, the physics and navigation medians, heap allocations per frame once warm (all of
// them, and Bullet's own), kills per second and what the scene holds at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_battle.h"
#include "bench/stats.h"

namespace bench {

inline void MeasureBattleFrames(benchmark::State& state, const GameBattle::Setup& setup) {
    GameBattle battle(setup);
    // Warm up: pools, pairs, the crowd's paths and every buffer grow here.
    for (int i = 0; i < 60 * 30; ++i) battle.Frame();
    const int spawnedBefore = battle.spawned();

    std::vector<double> frameUs, physicsUs, navigationUs;
    frameUs.reserve(1 << 20);
    physicsUs.reserve(1 << 20);
    navigationUs.reserve(1 << 20);
    const long long before = Allocations();
    const uint64_t bulletBefore = engine::PhysicsWorld::bulletAllocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        battle.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        if (frameUs.size() < frameUs.capacity()) {
            frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            physicsUs.push_back(battle.physicsUs());
            navigationUs.push_back(battle.navigationUs());
        }
    }
    const long long allocs = Allocations() - before;
    const uint64_t bulletAllocs = engine::PhysicsWorld::bulletAllocations() - bulletBefore;
    const double frames = static_cast<double>(frameUs.size());
    state.counters["median_us"] = Quantile(frameUs, 0.5);
    state.counters["p99_us"] = Quantile(frameUs, 0.99);
    state.counters["physics_median_us"] = Quantile(physicsUs, 0.5);
    state.counters["navigation_median_us"] = Quantile(navigationUs, 0.5);
    state.counters["allocs_per_frame"] = frames > 0 ? allocs / frames : 0;
    state.counters["bullet_allocs_per_frame"] = frames > 0 ? bulletAllocs / frames : 0;
    state.counters["kills_per_second"] = (battle.spawned() - spawnedBefore) / (frames / 60.0);
    state.counters["agents"] = battle.Alive();
    int shots = 0;
    battle.engine().ForEachEntity([&](engine::Entity& e) {
        if (e.activeInHierarchy() && e.layer == content::Layers::kShots) ++shots;
    });
    state.counters["shots_flying"] = shots;
    state.counters["towers"] =
        static_cast<double>(GameManager::instance->TowerDataDictionary.size());
}

}  // namespace bench
