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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "agents/Agent.h"
#include "agents/AgentConfiguration.h"
#include "agents/Node.h"
#include "bench/alloc_counter.h"
#include "bench/level_towers.h"
#include "bench/stats.h"
#include "content/LevelCore.h"
#include "content/Towers.h"
#include "content/Weapons.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/Wave.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "progression/GameManager.h"
#include "towers/PlacementArea.h"
#include "towers/Tower.h"
#include "towers/TowerLibrary.h"

namespace {

using namespace engine;
using TowerDefense::Agents::Agent;

// Walks its agent back and forth between two points of the road.
struct Patrol final : Component {
    glm::vec3 a{0.0f}, b{0.0f};
    bool towardsB = true;
    void OnTick() override {
        Agent* agent = GetComponent<Agent>();
        if (!agent) return;
        const glm::vec3 goal = towardsB ? b : a;
        const glm::vec3 d = transform().position() - goal;
        if (glm::dot(d, d) < 4.0f) {
            towardsB = !towardsB;
            agent->m_Destination = towardsB ? b : a;
            agent->NavigateTo(agent->m_Destination);
        }
    }
};

// Two of these, one before and one after the engine's own systems, split the frame into its
// physics, navigation and the rest (game ticks and the remaining phases).
struct Stopwatch final : System {
    using Clock = std::chrono::steady_clock;
    Stopwatch* before = nullptr;  // set on the one that runs last
    Clock::time_point mark;
    double physicsUs = 0, navigationUs = 0;
    void PollInput() override { physicsUs = navigationUs = 0; }
    void PhysicsStep(float) override {
        if (before)
            physicsUs +=
                std::chrono::duration<double, std::micro>(Clock::now() - before->mark).count();
        else
            mark = Clock::now();
    }
    void NavigationUpdate(float) override {
        if (before)
            navigationUs +=
                std::chrono::duration<double, std::micro>(Clock::now() - before->mark).count();
        else
            mark = Clock::now();
    }
};

double Median(std::vector<double>& v) { return bench::Quantile(v, 0.5); }

glm::vec3 NodeAt(Engine& eng, const char* name) {
    Entity* e = eng.Find(name);
    return e ? e->transform().position() : glm::vec3(0.0f);
}

void BM_TowersOnLevel1(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "mergetd-bench-towers";
    std::filesystem::remove_all(dir);
    OpenPersistence(dir);
    Prefs().SetInt("m_level", 0);
    Random::Seed(5);
    {
        Engine eng(std::make_unique<FixedFrameClock>(1.0 / 60.0));
        content::EnableDemoWeapons(false);
        content::RegisterScenes(eng);
        eng.LoadScene("Level1");
        eng.RunSeconds(2.5);  // the level's intro
        bench::PlaceTowers(eng, 40);

        // The level's own waves stand still; their agents go.
        eng.ForEachEntity([](Entity& e) {
            if (auto* w = e.GetComponent<TowerDefense::Level::Wave>()) w->SetEnabled(false);
        });
        std::vector<Agent*> present;
        eng.ForEachEntity([&](Entity& e) {
            if (auto* a = e.GetComponent<Agent>(); a && e.activeInHierarchy()) present.push_back(a);
        });
        for (Agent* a : present) a->Remove();

        const auto* walker = GameManager::instance->GetAgentConfiguration("Walker");
        TowerDefense::Level::LevelWaveData row;
        row.hp1 = 600;
        row.speed1 = 2.5f;
        // The wave counts the eliminations; it must never think the level is done.
        eng.ForEachEntity([](Entity& e) {
            if (auto* w = e.GetComponent<TowerDefense::Level::Wave>()) w->AgentNum = 1 << 30;
        });
        // Four patrols that together cover every road of the level.
        const glm::vec3 ends[4][2] = {
            {NodeAt(eng, "Node SpawnWest"), NodeAt(eng, "Node ForkLeft")},
            {NodeAt(eng, "Node SpawnEast"), NodeAt(eng, "Node ForkRight")},
            {NodeAt(eng, "Node West"), NodeAt(eng, "Node Home")},
            {NodeAt(eng, "Node East"), NodeAt(eng, "Node Home")}};
        std::vector<Ref<Agent>> agents(300);
        int spawned = 0;
        auto spawn = [&](int i) {
            const auto& route = ends[i % 4];
            const bool fromA = (spawned++ / 4) % 2 == 0;
            const glm::vec3 at = route[fromA ? 0 : 1] + glm::vec3(Random::Range(-1.5f, 1.5f), 0,
                                                                  Random::Range(-1.5f, 1.5f));
            auto* agent = Core::Utilities::Poolable::TryGetPoolable<Agent>(*walker->agentTemplate);
            agent->transform().SetPosition(at);
            agent->Initialize(row, 0);
            Patrol* patrol = agent->GetComponent<Patrol>();
            if (!patrol) patrol = agent->entity().AddComponent<Patrol>();
            patrol->a = route[0];
            patrol->b = route[1];
            patrol->towardsB = fromA;
            agent->m_Destination = fromA ? route[1] : route[0];
            agent->NavigateTo(agent->m_Destination);
            agents[i] = agent;
        };
        for (int i = 0; i < 300; ++i) spawn(i);
        // Every empty place first: a replacement may be the very agent an empty place still
        // points at.
        std::vector<char> empty(300, 0);
        auto refill = [&] {
            for (int i = 0; i < 300; ++i) {
                Agent* a = agents[i].get();
                empty[i] = !a || !a->entity().activeInHierarchy() || a->isDead();
            }
            for (int i = 0; i < 300; ++i)
                if (empty[i]) spawn(i);
        };
        auto frame = [&] {
            refill();
            eng.RunFrame();
        };
        // The stopwatches go around the engine's own systems.
        Stopwatch first, last;
        last.before = &first;
        PhysicsWorld* world = eng.FindService<PhysicsWorld>();
        NavigationSystem* navigation = eng.FindService<NavigationSystem>();
        if (world) eng.RemoveSystem(world);
        if (navigation) eng.RemoveSystem(navigation);
        eng.AddSystem(&first);
        if (world) eng.AddSystem(world);
        if (navigation) eng.AddSystem(navigation);
        eng.AddSystem(&last);
        // Warm up: pools, pairs, the crowd's paths and every buffer grow here.
        for (int i = 0; i < 60 * 30; ++i) frame();
        const int killedBefore = spawned;

        std::vector<double> frameUs, physicsUs, navigationUs;
        frameUs.reserve(1 << 20);
        physicsUs.reserve(1 << 20);
        navigationUs.reserve(1 << 20);
        const long long before = bench::Allocations();
        const uint64_t bulletBefore = PhysicsWorld::bulletAllocations();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            frame();
            const auto t1 = std::chrono::steady_clock::now();
            if (frameUs.size() < frameUs.capacity()) {
                frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                physicsUs.push_back(last.physicsUs);
                navigationUs.push_back(last.navigationUs);
            }
        }
        const long long allocs = bench::Allocations() - before;
        const uint64_t bulletAllocs = PhysicsWorld::bulletAllocations() - bulletBefore;
        const double frames = static_cast<double>(frameUs.size());
        state.counters["median_us"] = bench::Quantile(frameUs, 0.5);
        state.counters["p99_us"] = bench::Quantile(frameUs, 0.99);
        state.counters["physics_median_us"] = Median(physicsUs);
        state.counters["navigation_median_us"] = Median(navigationUs);
        state.counters["allocs_per_frame"] = frames > 0 ? allocs / frames : 0;
        state.counters["bullet_allocs_per_frame"] = frames > 0 ? bulletAllocs / frames : 0;
        refill();
        int alive = 0, shots = 0;
        eng.ForEachEntity([&](Entity& e) {
            if (!e.activeInHierarchy()) return;
            if (e.GetComponent<Agent>()) ++alive;
            if (e.layer == content::Layers::kShots) ++shots;
        });
        state.counters["agents"] = alive;
        eng.RemoveSystem(&first);
        eng.RemoveSystem(&last);
        state.counters["kills_per_second"] = (spawned - killedBefore) / (frames / 60.0);
        state.counters["shots_flying"] = shots;
        state.counters["towers"] =
            static_cast<double>(GameManager::instance->TowerDataDictionary.size());
    }
    ClosePersistence();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TowersOnLevel1)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
