// 300 agents walking the routes of the shipped "Level1" scene: spawned from the pools at the
// start nodes, walking node to node on the navigation mesh with the nodes' trigger volumes, and
// sent back to a start node when they reach the home base. Reports, once warm, the median and
// 99th percentile per frame of the physics step plus the crowd update, heap allocations per
// frame (the whole frame, recycling included), and path requests per agent and game second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "agents/Agent.h"
#include "agents/HomeBaseAttacker.h"
#include "agents/Node.h"
#include "bench/alloc_counter.h"
#include "content/LevelCore.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "progression/GameManager.h"

namespace {

using namespace TowerDefense;
using Clock = std::chrono::steady_clock;

constexpr int kAgents = 300;

// Brackets the physics and navigation systems (added before and after them) to time them.
struct Stopwatch final : engine::System {
    Stopwatch* start = nullptr;  // set on the closing mark
    Clock::time_point began;
    double physicsUs = 0, navigationUs = 0;
    void PhysicsStep(float) override {
        if (!start) {
            began = Clock::now();
        } else {
            start->physicsUs +=
                std::chrono::duration<double, std::micro>(Clock::now() - start->began).count();
        }
    }
    void NavigationUpdate(float) override {
        if (!start) {
            began = Clock::now();
        } else {
            start->navigationUs +=
                std::chrono::duration<double, std::micro>(Clock::now() - start->began).count();
        }
    }
};

struct Walkers {
    Level::LevelManager* level = nullptr;
    std::vector<Nodes::Node*> starts;
    const Agents::AgentConfiguration* walker = nullptr;
    std::vector<Agents::Agent*> arrived;
    std::vector<int> subscribed;  // entity ids already listening
    std::vector<engine::Subscription> subs;
    int next = 0;

    void Spawn() {
        Nodes::Node* start = starts[static_cast<size_t>(next % static_cast<int>(starts.size()))];
        // The table's speeds of the scene's first levels, so that walkers spread out.
        const Level::LevelWaveData* row = level->GetLevelWaveData(next % 40);
        ++next;
        auto* agent =
            Core::Utilities::Poolable::TryGetPoolable<Agents::Agent>(*walker->agentTemplate);
        if (!agent || !row) return;
        // The bench keeps its walkers: reaching the home base sends them round again instead of
        // ending the level.
        if (auto* attacker = agent->GetComponent<Agents::HomeBaseAttacker>())
            engine::Engine::instance().DestroyImmediate(attacker);
        const int id = agent->entity().GetInstanceID();
        if (std::find(subscribed.begin(), subscribed.end(), id) == subscribed.end()) {
            subscribed.push_back(id);
            subs.push_back(agent->destinationReached.Subscribe(
                [this, agent](Nodes::Node*) { arrived.push_back(agent); }));
        }
        agent->transform().SetPositionAndRotation(start->GetRandomPointInNodeArea(),
                                                  start->transform().rotation());
        agent->SetNode(start);
        agent->Initialize(*row, 0);
    }

    void Recycle() {
        for (Agents::Agent* a : arrived) {
            a->Remove();
            Spawn();
        }
        arrived.clear();
    }
};

void BM_AgentsLevel1(benchmark::State& state) {
    const auto avoidance = static_cast<engine::ObstacleAvoidanceType>(state.range(0));
    engine::Log::SetConsoleThreshold(engine::LogLevel::Error);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mergetd-bench-agents-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::OpenPersistence(dir);
    {
        engine::Engine eng(std::make_unique<engine::FixedFrameClock>(1.0 / 60.0));
        Stopwatch open, close;
        close.start = &open;
        eng.AddSystem(&open);
        eng.Service<engine::PhysicsWorld>();
        engine::NavigationSystem& nav = eng.Service<engine::NavigationSystem>();
        eng.AddSystem(&close);
        nav.ReserveAgents(kAgents + 64);

        content::RegisterScenes(eng);
        eng.LoadScene("Level1");
        // No waves: the bench spawns the walkers itself and the level stays in its intro.
        if (engine::Entity* intro = eng.Find("LevelIntro")) eng.DestroyImmediate(intro);
        Walkers walkers;
        walkers.level = Level::LevelManager::instance.get();
        for (const auto& n : walkers.level->waveManager->waves[0]->startingNodeList)
            walkers.starts.push_back(n.get());
        walkers.walker = GameManager::instance->GetAgentConfiguration("Walker");
        walkers.arrived.reserve(kAgents);
        walkers.subscribed.reserve(kAgents * 2);

        // Spawned over the first half minute, then a minute of walking to warm every pool,
        // pair list and buffer.
        int spawned = 0;
        for (int frame = 0; frame < 90 * 60; ++frame) {
            if (frame % 6 == 0 && spawned < kAgents) {
                walkers.Spawn();
                ++spawned;
            }
            walkers.Recycle();
            eng.RunFrame();
        }
        // Every walker gets the avoidance quality under test.
        eng.ForEachEntity([&](engine::Entity& e) {
            if (auto* a = e.GetComponent<engine::NavMeshAgent>())
                a->obstacleAvoidanceType = avoidance;
        });
        for (int frame = 0; frame < 120; ++frame) {
            walkers.Recycle();
            eng.RunFrame();
        }

        std::vector<double> frameUs, physicsUs, navigationUs;
        frameUs.reserve(1 << 20);
        physicsUs.reserve(1 << 20);
        navigationUs.reserve(1 << 20);
        nav.ResetStats();
        const double startTime = eng.time();
        const long long before = bench::Allocations();
        long long frames = 0;
        for (auto _ : state) {
            open.physicsUs = open.navigationUs = 0;
            walkers.Recycle();
            eng.RunFrame();
            ++frames;
            if (frameUs.size() < frameUs.capacity()) {
                frameUs.push_back(open.physicsUs + open.navigationUs);
                physicsUs.push_back(open.physicsUs);
                navigationUs.push_back(open.navigationUs);
            }
        }
        const long long allocs = bench::Allocations() - before;
        const double seconds = eng.time() - startTime;
        auto percentile = [](std::vector<double>& v, double q) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
        };
        state.counters["median_us"] = percentile(frameUs, 0.5);
        state.counters["p99_us"] = percentile(frameUs, 0.99);
        state.counters["physics_median_us"] = percentile(physicsUs, 0.5);
        state.counters["crowd_median_us"] = percentile(navigationUs, 0.5);
        state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocs) / frames : 0;
        const double agentSeconds = seconds * nav.agentCount();
        const engine::NavigationStats& s = nav.stats();
        state.counters["agents"] = nav.agentCount();
        state.counters["requests_per_agent_s"] =
            agentSeconds > 0 ? s.pathRequests / agentSeconds : 0;
        state.counters["new_dest_per_agent_s"] =
            agentSeconds > 0 ? s.destinationRequests / agentSeconds : 0;
        state.counters["replans_per_agent_s"] = agentSeconds > 0 ? s.replans / agentSeconds : 0;
    }
    engine::ClosePersistence();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_AgentsLevel1)
    ->ArgName("avoidance")
    ->Arg(static_cast<int>(engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance))
    ->Arg(static_cast<int>(engine::ObstacleAvoidanceType::NoObstacleAvoidance))
    ->Arg(static_cast<int>(engine::ObstacleAvoidanceType::HighQualityObstacleAvoidance))
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(60 * 60);

}  // namespace

BENCHMARK_MAIN();
