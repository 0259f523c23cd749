// The heavy battle frame side by side with the library-only reference (bench/reference/), in one
// run so that every figure is a ratio of the same machine state.
//
// Game: a level scene with its demonstration weapons (or N of the game's own towers on pads beside
// the roads, with --real-towers on) and N agents
// of its first walker kind patrolling its roads; they die, pay their loot and go back to their
// pool as in play, and a replacement leaves the pool at once. The whole frame is timed (physics,
// navigation, game ticks, shots; no drawing).
// Reference: the same walkable triangles, routes and tower places handed to bare Bullet and
// DetourCrowd, doing what the scene needs done per frame (see library_reference.h).
//
// Rounds alternate: F game frames, then F reference frames. Reported per agent count: medians and
// 99th percentiles of both, their ratios (pooled, and the median of per-round ratios), the
// physics and navigation halves, and heap allocations per frame counted at malloc.
//
//   bench_heavy [--agents 100,300,1000] [--towers 50] [--rounds 20] [--frames 150]
//               [--scene Level1] [--demo-weapons on|off] [--real-towers on|off]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents/Agent.h"
#include "agents/AgentConfiguration.h"
#include "bench/level_towers.h"
#include "bench/malloc_counter.h"
#include "bench/reference/library_reference.h"
#include "bench/stats.h"
#include "content/LevelCore.h"
#include "content/Weapons.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/Wave.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "progression/GameManager.h"
#include "towers/Targetter.h"

namespace {

using namespace engine;
using TowerDefense::Agents::Agent;
using Clock = std::chrono::steady_clock;

double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Options {
    std::vector<int> agents{300};
    int towers = 50;
    int rounds = 20;
    int frames = 150;
    std::string scene = "Level1";
    bool demoWeapons = true;
    // The game's own towers (the library's kinds in turn, at level 5) instead of the weapons.
    bool realTowers = false;
    // Only the game's frames, or after its warm-up only the reference's (for a profiler).
    bool gameOnly = false, referenceOnly = false;
};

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

// Two of these, one before and one after the engine's own systems, split the frame.
struct Stopwatch final : System {
    Stopwatch* before = nullptr;  // set on the one that runs last
    Clock::time_point mark;
    double physicsUs = 0, navigationUs = 0;
    void PollInput() override { physicsUs = navigationUs = 0; }
    void PhysicsStep(float) override {
        if (before)
            physicsUs += Us(before->mark, Clock::now());
        else
            mark = Clock::now();
    }
    void NavigationUpdate(float) override {
        if (before)
            navigationUs += Us(before->mark, Clock::now());
        else
            mark = Clock::now();
    }
};

glm::vec3 NodeAt(Engine& eng, const char* name) {
    Entity* e = eng.Find(name);
    return e ? e->transform().position() : glm::vec3(0.0f);
}

class GameBattle {
public:
    GameBattle(const Options& o, int agentCount) : m_Count(agentCount) {
        m_Dir = std::filesystem::temp_directory_path() / "mergetd-bench-heavy";
        std::filesystem::remove_all(m_Dir);
        OpenPersistence(m_Dir);
        Prefs().SetInt("m_level", 0);
        Random::Seed(5);
        m_Engine = std::make_unique<Engine>(std::make_unique<FixedFrameClock>(1.0 / 60.0));
        Engine& eng = *m_Engine;
        content::EnableDemoWeapons(o.demoWeapons && !o.realTowers);
        content::SetDemoWeaponCount(o.towers);
        content::RegisterScenes(eng);
        eng.LoadScene(o.scene);
        eng.RunSeconds(2.5);  // the level's intro
        if (o.realTowers) bench::PlaceTowers(eng, o.towers);

        eng.ForEachEntity([](Entity& e) {
            if (auto* w = e.GetComponent<TowerDefense::Level::Wave>()) {
                w->SetEnabled(false);
                w->AgentNum = 1 << 30;  // it must never think the level is done
            }
        });
        std::vector<Agent*> present;
        eng.ForEachEntity([&](Entity& e) {
            if (auto* a = e.GetComponent<Agent>(); a && e.activeInHierarchy()) present.push_back(a);
        });
        for (Agent* a : present) a->Remove();

        m_Walker = GameManager::instance->GetAgentConfiguration("Walker");
        m_Row.hp1 = 600;
        m_Row.speed1 = 2.5f;
        const glm::vec3 ends[4][2] = {
            {NodeAt(eng, "Node SpawnWest"), NodeAt(eng, "Node ForkLeft")},
            {NodeAt(eng, "Node SpawnEast"), NodeAt(eng, "Node ForkRight")},
            {NodeAt(eng, "Node West"), NodeAt(eng, "Node Home")},
            {NodeAt(eng, "Node East"), NodeAt(eng, "Node Home")}};
        for (const auto& e : ends) m_Routes.push_back({e[0], e[1]});
        m_Agents.resize(static_cast<size_t>(m_Count));
        m_Empty.resize(static_cast<size_t>(m_Count));
        for (int i = 0; i < m_Count; ++i) Spawn(i);

        PhysicsWorld* world = eng.FindService<PhysicsWorld>();
        NavigationSystem* navigation = eng.FindService<NavigationSystem>();
        if (world) eng.RemoveSystem(world);
        if (navigation) eng.RemoveSystem(navigation);
        m_Last.before = &m_First;
        eng.AddSystem(&m_First);
        if (world) eng.AddSystem(world);
        if (navigation) eng.AddSystem(navigation);
        eng.AddSystem(&m_Last);
    }

    ~GameBattle() {
        m_Engine->RemoveSystem(&m_First);
        m_Engine->RemoveSystem(&m_Last);
        m_Agents.clear();
        m_Engine.reset();
        ClosePersistence();
        std::filesystem::remove_all(m_Dir);
    }

    void Frame() {
        Refill();
        m_Engine->RunFrame();
    }
    double physicsUs() const { return m_Last.physicsUs; }
    double navigationUs() const { return m_Last.navigationUs; }
    int spawned() const { return m_Spawned; }

    int Alive() {
        Refill();
        int alive = 0;
        m_Engine->ForEachEntity([&](Entity& e) {
            if (e.activeInHierarchy() && e.GetComponent<Agent>()) ++alive;
        });
        return alive;
    }

    // What the reference needs to carry the same load, as plain numbers.
    benchref::SceneData Export() {
        benchref::SceneData s;
        m_Engine->ForEachEntity([&](Entity& e) {
            auto* surface = e.GetComponent<NavMeshSurface>();
            if (!surface || !e.activeInHierarchy()) return;
            const glm::mat4& world = e.transform().localToWorldMatrix();
            const int base = static_cast<int>(s.vertices.size() / 3);
            for (const glm::vec3& v : surface->vertices) {
                const glm::vec3 w = glm::vec3(world * glm::vec4(v, 1.0f));
                s.vertices.insert(s.vertices.end(), {w.x, w.y, w.z});
            }
            for (int i : surface->triangles) s.triangles.push_back(base + i);
            const NavMeshBuildSettings& b = surface->settings;
            s.cellSize = b.cellSize;
            s.cellHeight = b.cellHeight;
            s.agentRadius = b.agentRadius;
            s.agentHeight = b.agentHeight;
            s.agentMaxClimb = b.agentMaxClimb;
            s.agentMaxSlope = b.agentMaxSlope;
        });
        for (const auto& r : m_Routes)
            s.routes.push_back({{{r[0].x, r[0].y, r[0].z}, {r[1].x, r[1].y, r[1].z}}});
        ForEachRange([&](const SphereCollider& range) {
            const Transform& t = range.transform();
            const glm::vec3 p = t.TransformPoint(range.center);
            const glm::vec3 scale = glm::abs(t.lossyScale());
            s.towers.push_back({{p.x, p.y, p.z},
                                range.radius * std::max({scale.x, scale.y, scale.z})});
        });
        if (const auto* nav = m_Walker->agentTemplate->GetPrototypeComponent<NavMeshAgent>()) {
            s.walkerRadius = nav->radius;
            s.walkerAcceleration = nav->acceleration;
        }
        s.walkerSpeed = m_Row.speed1;
        return s;
    }

    int towers() {
        int n = 0;
        ForEachRange([&](const SphereCollider&) { ++n; });
        return n;
    }

    // The range volumes of the scene's towers: demonstration weapons or real ones, whatever
    // their layer, found by their targetters.
    template <class F>
    void ForEachRange(F&& f) {
        m_Engine->ForEachEntity([&](Entity& e) {
            if (!e.activeInHierarchy()) return;
            auto* targetter = e.GetComponent<TowerDefense::Targetting::Targetter>();
            if (!targetter || !targetter->isActiveAndEnabled()) return;
            auto* range = dynamic_cast<SphereCollider*>(targetter->attachedCollider.get());
            if (range && range->isTrigger && range->isActiveAndEnabled()) f(*range);
        });
    }

private:
    void Spawn(int i) {
        const auto& route = m_Routes[static_cast<size_t>(i) % m_Routes.size()];
        const bool fromA = (m_Spawned++ / 4) % 2 == 0;
        const glm::vec3 at = route[fromA ? 0 : 1] +
                             glm::vec3(Random::Range(-1.5f, 1.5f), 0, Random::Range(-1.5f, 1.5f));
        auto* agent = Core::Utilities::Poolable::TryGetPoolable<Agent>(*m_Walker->agentTemplate);
        agent->transform().SetPosition(at);
        agent->Initialize(m_Row, 0);
        Patrol* patrol = agent->GetComponent<Patrol>();
        if (!patrol) patrol = agent->entity().AddComponent<Patrol>();
        patrol->a = route[0];
        patrol->b = route[1];
        patrol->towardsB = fromA;
        agent->m_Destination = fromA ? route[1] : route[0];
        agent->NavigateTo(agent->m_Destination);
        m_Agents[static_cast<size_t>(i)] = agent;
    }
    // Every empty place first: a replacement may be the very agent an empty place still points
    // at.
    void Refill() {
        for (int i = 0; i < m_Count; ++i) {
            Agent* a = m_Agents[static_cast<size_t>(i)].get();
            m_Empty[static_cast<size_t>(i)] = !a || !a->entity().activeInHierarchy() || a->isDead();
        }
        for (int i = 0; i < m_Count; ++i)
            if (m_Empty[static_cast<size_t>(i)]) Spawn(i);
    }

    int m_Count;
    std::filesystem::path m_Dir;
    std::unique_ptr<Engine> m_Engine;
    const TowerDefense::Agents::AgentConfiguration* m_Walker = nullptr;
    TowerDefense::Level::LevelWaveData m_Row;
    std::vector<std::array<glm::vec3, 2>> m_Routes;
    std::vector<Ref<Agent>> m_Agents;
    std::vector<char> m_Empty;
    int m_Spawned = 0;
    Stopwatch m_First, m_Last;
};

struct Side {
    std::vector<double> frame, physics, navigation;
    std::vector<double> roundMedian, roundP99;
    long long mallocs = 0;
    long long frames = 0;
    void Reserve(size_t n) {
        frame.reserve(n);
        physics.reserve(n);
        navigation.reserve(n);
    }
};

struct Result {
    int agents = 0, towers = 0, referenceTowers = 0, alive = 0;
    double killsPerSecond = 0;
    Side game, ref;
    std::vector<double> ratioMedian, ratioP99;
};

double Median(std::vector<double> v) {
    return bench::Quantile(v, 0.5);
}

Result Run(const Options& o, int agents) {
    Result r;
    r.agents = agents;
    GameBattle game(o, agents);
    // Warm up: pools, pairs, the crowd's paths and every buffer grow here.
    const int warm = 60 * 30;
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    const int spawnedHalf = game.spawned();
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    r.killsPerSecond = (game.spawned() - spawnedHalf) / (warm / 2 / 60.0);
    r.towers = game.towers();

    benchref::SceneData scene = game.Export();
    scene.killsPerSecond = static_cast<float>(r.killsPerSecond);
    if (o.gameOnly) {
        scene.routes.clear();  // nothing to build
        for (int i = 0; i < o.rounds * o.frames; ++i) game.Frame();
        const PhysicsWorld::Stats st = PhysicsWorld::Get().stats();
        std::printf("colliders %d enabled %d simulating %d trigger pairs %d contact pairs %d "
                    "bullet objects %d\n",
                    st.colliders, st.enabledColliders, st.simulatingBodies, st.triggerPairs,
                    st.contactPairs, st.bulletObjects);
        std::exit(0);
    }
    benchref::Reference ref(scene, agents, r.towers, 5);
    if (!ref.ok()) {
        std::fprintf(stderr, "the reference could not be built (mesh or crowd)\n");
        std::exit(1);
    }
    r.referenceTowers = r.towers;
    for (int i = 0; i < warm; ++i) ref.Frame(1.0f / 60.0f);
    if (o.referenceOnly) {
        for (int i = 0; i < o.rounds * o.frames; ++i) ref.Frame(1.0f / 60.0f);
        std::printf("agents in range %d\n", ref.agentsInRange());
        std::exit(0);
    }

    const size_t total = static_cast<size_t>(o.rounds) * static_cast<size_t>(o.frames);
    r.game.Reserve(total);
    r.ref.Reserve(total);
    std::vector<double> roundGame, roundRef;
    roundGame.reserve(static_cast<size_t>(o.frames));
    roundRef.reserve(static_cast<size_t>(o.frames));
    for (int round = 0; round < o.rounds; ++round) {
        roundGame.clear();
        roundRef.clear();
        long long before = bench::Mallocs();
        for (int f = 0; f < o.frames; ++f) {
            const auto t0 = Clock::now();
            game.Frame();
            const double us = Us(t0, Clock::now());
            roundGame.push_back(us);
            r.game.frame.push_back(us);
            r.game.physics.push_back(game.physicsUs());
            r.game.navigation.push_back(game.navigationUs());
        }
        r.game.mallocs += bench::Mallocs() - before;
        before = bench::Mallocs();
        for (int f = 0; f < o.frames; ++f) {
            benchref::SplitTimes split;
            const auto t0 = Clock::now();
            ref.Frame(1.0f / 60.0f, &split);
            const double us = Us(t0, Clock::now());
            roundRef.push_back(us);
            r.ref.frame.push_back(us);
            r.ref.physics.push_back(split.physicsUs);
            r.ref.navigation.push_back(split.crowdUs);
        }
        r.ref.mallocs += bench::Mallocs() - before;
        r.game.frames += o.frames;
        r.ref.frames += o.frames;
        const double gm = bench::Quantile(roundGame, 0.5), gp = bench::Quantile(roundGame, 0.99);
        const double rm = bench::Quantile(roundRef, 0.5), rp = bench::Quantile(roundRef, 0.99);
        r.ratioMedian.push_back(gm / rm);
        r.ratioP99.push_back(gp / rp);
    }
    r.alive = game.Alive();
    return r;
}

std::vector<int> ParseList(const char* s) {
    std::vector<int> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int v = std::atoi(item.c_str());
        if (v > 0) out.push_back(v);
    }
    return out;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_heavy [--agents 100,300,1000] [--towers N] [--rounds N] "
                 "[--frames N] [--scene NAME] [--demo-weapons on|off] [--game-only on|off]\n                 [--reference-only on|off] [--real-towers on|off]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return Usage();
        if (a == "--agents") {
            o.agents = ParseList(v);
            if (o.agents.empty()) return Usage();
        } else if (a == "--towers") {
            o.towers = std::atoi(v);
        } else if (a == "--rounds") {
            o.rounds = std::max(1, std::atoi(v));
        } else if (a == "--frames") {
            o.frames = std::max(10, std::atoi(v));
        } else if (a == "--scene") {
            o.scene = v;
        } else if (a == "--game-only") {
            o.gameOnly = std::strcmp(v, "on") == 0;
        } else if (a == "--reference-only") {
            o.referenceOnly = std::strcmp(v, "on") == 0;
        } else if (a == "--real-towers") {
            o.realTowers = std::strcmp(v, "on") == 0;
        } else if (a == "--demo-weapons") {
            o.demoWeapons = std::strcmp(v, "off") != 0;
        } else {
            return Usage();
        }
        ++i;
    }
    Log::SetConsoleThreshold(LogLevel::Warning);

    std::vector<Result> results;
    for (int n : o.agents) results.push_back(Run(o, n));

    std::printf("\nscene %s with %s, %d rounds of %d frames per side, interleaved; times in µs; "
                "allocations counted at malloc%s\n\n",
                o.scene.c_str(), o.realTowers ? "the game's towers" : "demonstration weapons",
                o.rounds, o.frames,
                bench::MallocCountingWorks() ? "" : " (not available in this build)");
    std::printf("| agents | towers | game median | game p99 | ref median | ref p99 | median ratio "
                "| p99 ratio | round-median ratio | round-p99 ratio | game p99/median | game "
                "mallocs/frame | ref mallocs/frame |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (Result& r : results) {
        const double gm = Median(r.game.frame), gp = bench::Quantile(r.game.frame, 0.99);
        const double rm = Median(r.ref.frame), rp = bench::Quantile(r.ref.frame, 0.99);
        std::printf("| %d | %d | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f | %.2f | "
                    "%.3f | %.3f |\n",
                    r.agents, r.towers, gm, gp, rm, rp, gm / rm, gp / rp, Median(r.ratioMedian),
                    Median(r.ratioP99), gp / gm,
                    static_cast<double>(r.game.mallocs) / static_cast<double>(r.game.frames),
                    static_cast<double>(r.ref.mallocs) / static_cast<double>(r.ref.frames));
    }
    std::printf("\n| agents | game physics | ref physics | ratio | game navigation | ref crowd | "
                "ratio | game µs/agent | ref µs/agent | kills/s | agents alive |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (Result& r : results) {
        const double gp = Median(r.game.physics), rp = Median(r.ref.physics);
        const double gn = Median(r.game.navigation), rn = Median(r.ref.navigation);
        std::printf("| %d | %.0f | %.0f | %.2f | %.0f | %.0f | %.2f | %.2f | %.2f | %.1f | %d |\n",
                    r.agents, gp, rp, gp / rp, gn, rn, gn / rn, Median(r.game.frame) / r.agents,
                    Median(r.ref.frame) / r.agents, r.killsPerSecond, r.alive);
    }
    return 0;
}
