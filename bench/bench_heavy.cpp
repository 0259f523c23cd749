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
#include "bench/game_battle.h"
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

using bench::GameBattle;

// What the reference needs to carry the same load, as plain numbers.
benchref::SceneData Export(GameBattle& battle) {
    benchref::SceneData s;
    battle.engine().ForEachEntity([&](Entity& e) {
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
    for (const auto& r : battle.routes())
        s.routes.push_back({{{r[0].x, r[0].y, r[0].z}, {r[1].x, r[1].y, r[1].z}}});
    battle.ForEachRange([&](const SphereCollider& range) {
        const Transform& t = range.transform();
        const glm::vec3 p = t.TransformPoint(range.center);
        const glm::vec3 scale = glm::abs(t.lossyScale());
        s.towers.push_back({{p.x, p.y, p.z},
                            range.radius * std::max({scale.x, scale.y, scale.z})});
    });
    if (const auto* nav = battle.walker().agentTemplate->GetPrototypeComponent<NavMeshAgent>()) {
        s.walkerRadius = nav->radius;
        s.walkerAcceleration = nav->acceleration;
    }
    s.walkerSpeed = battle.row().speed1;
    return s;
}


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
    GameBattle::Setup setup;
    setup.profileDir = "mergetd-bench-heavy";
    setup.scene = o.scene;
    setup.agents = agents;
    setup.towers = o.towers;
    setup.demoWeapons = o.demoWeapons;
    setup.realTowers = o.realTowers;
    GameBattle game(setup);
    // Warm up: pools, pairs, the crowd's paths and every buffer grow here.
    const int warm = 60 * 30;
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    const int spawnedHalf = game.spawned();
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    r.killsPerSecond = (game.spawned() - spawnedHalf) / (warm / 2 / 60.0);
    r.towers = game.towers();

    benchref::SceneData scene = Export(game);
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
