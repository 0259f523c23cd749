// Preference writes at the game's pace: 60 sets per second for 60 seconds (override with
// MERGETD_BENCH_PREFS_SECONDS), timing each set on the calling thread, in all and by kind (ints
// and floats, strings, atomic groups). The goal is that no set takes more than 1 ms, with the log
// checkpointed off this thread, and that none allocates once warm.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/malloc_counter.h"
#include "platform/persistence/preferences_store.h"

namespace {

using Clock = std::chrono::steady_clock;

int Seconds() {
    const char* s = std::getenv("MERGETD_BENCH_PREFS_SECONDS");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 60;
}

void RunPacedSets(benchmark::State& state, bool syncEveryWrite) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mergetd-bench-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const int total = Seconds() * 60;
    std::vector<double> us, numbers, strings, groups;
    us.reserve(total);
    groups.reserve(total);
    numbers.reserve(total);
    strings.reserve(total);
    int64_t checkpoints = 0;
    long long mallocs = 0, groupMallocs = 0;
    int counted = 0, countedGroups = 0;
    const std::string timeKey = "ProfitTimeString";  // made once, as the game's is
    for (auto _ : state) {
        engine::PreferencesStore::Options options;
        options.syncEveryWrite = syncEveryWrite;
        engine::PreferencesStore prefs(dir / "prefs.sqlite", options);
        // A profile-sized store: a few hundred keys, as a long-played game has.
        for (int i = 0; i < 300; ++i)
            prefs.SetInt("TowerFragmentsDictionaryTower" + std::to_string(i), i);
        auto next = Clock::now();
        for (int i = 0; i < total; ++i) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const std::string key = "key" + std::to_string(i % 40);
            // Made before the clock starts: the caller's strings are not the store's cost.
            const std::string text = "60011-150021-0-2-30-" + std::to_string(i);
            // Heap use of the set itself, at malloc (SQLite's own allocations included); the
            // first second warms the statements and the page cache.
            const long long before = bench::Mallocs();
            const auto t0 = Clock::now();
            // Every eighth string is a boost timer's periodic save instead: its seconds
            // left and the moment, under keys longer than a string holds without the heap.
            const bool group = i % 32 == 31;
            switch (i % 4) {
                case 0:
                case 1:
                    prefs.SetInt("m_GoldCoin", i);
                    break;
                case 2:
                    prefs.SetFloat(key, static_cast<float>(i) * 0.5f);
                    break;
                default:
                    if (group) {
                        prefs.WriteAtomically([&] {
                            prefs.SetInt("my_Profit", i);
                            prefs.SetString(timeKey, text);
                            prefs.SetFloat("my_ProfitTime", static_cast<float>(i));
                        });
                    } else {
                        prefs.SetString(key, text);
                    }
                    break;
            }
            const auto t1 = Clock::now();
            if (i >= 60) {
                (group ? groupMallocs : mallocs) += bench::Mallocs() - before;
                ++(group ? countedGroups : counted);
            }
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            (group ? groups : i % 4 == 3 ? strings : numbers).push_back(us.back());
        }
        checkpoints = prefs.BackgroundCheckpoints();
    }
    std::sort(us.begin(), us.end());
    // Ints and floats go to the write ring; strings to the database itself, after copying
    // what the ring holds.
    for (auto* v : {&numbers, &strings, &groups}) std::sort(v->begin(), v->end());
    auto of = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
    };
    state.counters["number_median_us"] = of(numbers, 0.5);
    state.counters["number_p99_us"] = of(numbers, 0.99);
    state.counters["string_median_us"] = of(strings, 0.5);
    state.counters["string_p99_us"] = of(strings, 0.99);
    state.counters["group_median_us"] = of(groups, 0.5);
    state.counters["group_p99_us"] = of(groups, 0.99);
    auto at = [&](double q) {
        return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))];
    };
    state.counters["sets"] = static_cast<double>(us.size());
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["worst_us"] = us.back();
    state.counters["over_1ms"] =
        static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
    state.counters["bg_checkpoints"] = static_cast<double>(checkpoints);
    state.counters["mallocs_per_set"] =
        counted ? static_cast<double>(mallocs) / static_cast<double>(counted) : 0.0;
    state.counters["mallocs_per_group"] =
        countedGroups ? static_cast<double>(groupMallocs) / static_cast<double>(countedGroups)
                      : 0.0;
    std::filesystem::remove_all(dir);
}

// The store as the game uses it: commits wait for the operating system, not the disk.
void BM_PrefsSet60Hz(benchmark::State& state) {
    RunPacedSets(state, false);
}
// For comparison: an fsync on every commit (survives power loss too).
void BM_PrefsSet60HzSyncEveryWrite(benchmark::State& state) {
    RunPacedSets(state, true);
}

}  // namespace

BENCHMARK(BM_PrefsSet60Hz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PrefsSet60HzSyncEveryWrite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
