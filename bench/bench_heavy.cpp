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
// Rounds alternate: F game frames, then F reference frames, each after a few uncounted frames
// that bring the side's own data back into the caches. Reported per agent count: medians and
// 99th percentiles of both, their ratios (pooled, and the median of per-round ratios), each
// side's p99 over its median, the physics and navigation halves, and heap allocations per frame
// counted at malloc.
//
// The frame's own cost, free of machine noise: both sides are deterministic, so with
// --repeats N the whole measured sequence (battle and reference built afresh, warm-up, every
// interleaved round) runs N times and each frame keeps its smallest time over the N runs. A
// third table reports the medians, 99th percentiles and p99/median of those per-frame minima
// for the game and the reference, beside the range of the single runs' p99/median; the first
// two tables stay the first run's. The game's p99/median goal is judged on that table:
//   bench_heavy --agents 100,300,1000 --rounds 6 --repeats 5
// A run whose game did not repeat itself frame for frame (agents leaving the pool in other
// frames) is reported, since its minima would mix different frames.
//
// Finding slow frames and allocations: --series FILE writes every counted frame of both sides
// (with each side's thread processor time, so a frame that lost the processor shows, and the
// run's number with --repeats); --min-series FILE writes the per-frame minima over the runs in
// the same columns. --game-only on --trace-mallocs on prints the call stack of every allocation
// after the warm-up.
//
// Crowd quality: --quality on runs the game side alone (no timing) and samples how the crowd
// walks: pairs of bodies more than a tenth (and more than half) inside each other per agent,
// the largest pile (agents within a metre of one agent), agents that hardly moved for half a
// second while they had a path, how much of its speed an agent makes good, patrol ends reached
// per second (throughput), and how many of each agent's really nearest neighbours and of the
// bodies touching it are in the crowd's neighbour list. Settings that make the crowd cheaper
// must leave these where they were. With --game-only on only the game's side is measured;
// --seed N gives another battle of the same load (a crowd is chaotic: compare settings over a
// few seeds).
//
//   bench_heavy [--agents 100,300,1000] [--towers 50] [--rounds 20] [--frames 150]
//               [--settle 10] [--scene Level1] [--demo-weapons on|off] [--real-towers on|off]
//               [--series FILE] [--game-only on|off] [--reference-only on|off]
//               [--trace-mallocs on|off] [--spread-firing on|off] [--repeats N]
//               [--min-series FILE] [--quality on|off] [--seed N] [--split on|off]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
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
#include "platform/core/frame_probe.h"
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

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

struct Options {
    std::vector<int> agents{300};
    int towers = 50;
    int rounds = 20;
    int frames = 150;
    // Frames run but not counted after each switch of side: the first frames after the other
    // side's half run on caches the other side filled, slow for the harness's sake alone.
    int settle = 10;
    std::string scene = "Level1";
    bool demoWeapons = true;
    // The game's own towers (the library's kinds in turn, at level 5) instead of the weapons.
    bool realTowers = false;
    // Off: every tower starts its firing period in the same frame, as built (see GameBattle).
    bool spreadFiring = true;
    uint32_t seed = 5;  // the game battle's (see GameBattle::Setup::seed)
    // Only the game's frames, or after its warm-up only the reference's (for a profiler).
    bool gameOnly = false, referenceOnly = false;
    // With --game-only: every allocation of the measured frames with its call stack, on stderr.
    bool traceMallocs = false;
    // Every measured frame of both sides, one line each, to find what the slow frames are.
    std::string series;
    // Runs of the whole measured sequence; each frame keeps its smallest time over them.
    int repeats = 1;
    std::string minSeries;
    // The crowd's quality instead of times (see the top of the file).
    bool quality = false;
    // Each game frame split into its parts, with its events; a table of what the slowest 1 %
    // of frames are and what each kind of frame costs.
    bool split = false;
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


// What --split records of each game frame: its parts' times (frame_probe.h) and its events.
enum Tally {
    kDeaths,
    kLaunches,
    kPoolTakes,
    kPoolReturns,
    kPrefsWrites,
    kPathRequests,  // new destinations and re-plans asked of the crowd
    kReplans,       // of those, the crowd's re-plans of the same destination
    kTileRebuilds,  // navigation tiles rebuilt (carving)
    kTallies
};
using PartTimes = std::array<float, probe::kParts>;
using Tallies = std::array<int, kTallies>;

struct Side {
    std::vector<double> frame, physics, navigation;
    std::vector<int> spawns;  // agents that left the pool in the frame (the game's side)
    // With --split, the game's side only.
    std::vector<PartTimes> parts;
    std::vector<Tallies> tallies;
    // The thread's own processor time in the frame: a frame far longer in wall time than this
    // lost the processor to another program, whatever the frame itself did.
    std::vector<double> cpu;
    long long mallocs = 0;
    long long frames = 0;
    void Reserve(size_t n) {
        frame.reserve(n);
        physics.reserve(n);
        navigation.reserve(n);
        spawns.reserve(n);
        cpu.reserve(n);
        parts.reserve(n);
        tallies.reserve(n);
    }
};

struct Quality {
    int samples = 0;
    double agentSamples = 0;
    double overlapping = 0, deep = 0;  // pairs, summed over samples
    double pileSum = 0;
    int pileMax = 0;
    double walkingSamples = 0, stuck = 0, madeGood = 0;
    int turns = 0;
    double seconds = 0;
    bool hasNeighbours = false;
    CrowdNeighbourCheck neighbours;
};

// One agent as the quality measure sees it, on the ground plane. The key follows one agent from
// sample to sample.
struct Body {
    uintptr_t key;
    glm::vec2 p;
    float r, speed;
    bool walking;  // has a path and is not held
};

// Every 10th frame: overlaps and piles; every 30th: progress over the last half second (and,
// for the game, the neighbour lists).
class QualityMeter {
public:
    void Sample(int frame, const std::vector<Body>& bodies) {
        if (frame % 10 != 0) return;
        ++q.samples;
        q.agentSamples += static_cast<double>(bodies.size());
        int pile = 0;
        for (size_t i = 0; i < bodies.size(); ++i) {
            int within = 1;
            for (size_t j = 0; j < bodies.size(); ++j) {
                if (i == j) continue;
                const float d = glm::distance(bodies[i].p, bodies[j].p);
                if (d < 1.0f) ++within;
                if (j < i) continue;
                const float reach = bodies[i].r + bodies[j].r;
                if (d < 0.9f * reach) ++q.overlapping;
                if (d < 0.5f * reach) ++q.deep;
            }
            pile = std::max(pile, within);
        }
        q.pileSum += pile;
        q.pileMax = std::max(q.pileMax, pile);
        if (frame % 30 != 0) return;
        now.clear();
        for (const Body& b : bodies) {
            now[b.key] = b.p;
            const auto it = last.find(b.key);
            if (it == last.end() || !b.walking) continue;
            const float due = b.speed * 0.5f;
            const float moved = glm::distance(b.p, it->second);
            if (moved > 3.0f * due) continue;  // back from the pool elsewhere
            q.walkingSamples += 1;
            if (moved < 0.1f * due) q.stuck += 1;
            q.madeGood += std::min(1.0f, moved / due);
        }
        last.swap(now);
    }
    void AddNeighbours(const CrowdNeighbourCheck& c) {
        q.hasNeighbours = true;
        q.neighbours.agents += c.agents;
        q.neighbours.nearest += c.nearest;
        q.neighbours.nearestFound += c.nearestFound;
        q.neighbours.touching += c.touching;
        q.neighbours.touchingFound += c.touchingFound;
    }
    Quality q;

private:
    std::unordered_map<uintptr_t, glm::vec2> last, now;
};

Quality MeasureGameQuality(GameBattle& game, int frames) {
    QualityMeter meter;
    std::vector<Body> bodies;
    auto turns = [&] {
        int t = 0;
        game.engine().ForEachEntity([&](Entity& e) {
            if (auto* p = e.GetComponent<bench::Patrol>()) t += p->turns;
        });
        return t;
    };
    const int turnsBefore = turns();
    for (int f = 1; f <= frames; ++f) {
        game.Frame();
        if (f % 10 != 0) continue;
        bodies.clear();
        game.engine().ForEachEntity([&](Entity& e) {
            auto* nav = e.GetComponent<NavMeshAgent>();
            if (!nav || !nav->isActiveAndEnabled() || !nav->isOnNavMesh()) return;
            const glm::vec3 p = e.transform().position();
            bodies.push_back({reinterpret_cast<uintptr_t>(nav), {p.x, p.z}, nav->radius,
                              nav->speed, nav->hasPath() && !nav->isStopped});
        });
        meter.Sample(f, bodies);
        if (f % 30 == 0)
            meter.AddNeighbours(game.engine().Service<NavigationSystem>().CheckNeighbours());
    }
    meter.q.turns = turns() - turnsBefore;
    meter.q.seconds = frames / 60.0;
    return meter.q;
}

Quality MeasureReferenceQuality(benchref::Reference& ref, float speed, int frames) {
    QualityMeter meter;
    std::vector<Body> bodies;
    std::vector<float> places;
    const int turnsBefore = ref.turns();
    for (int f = 1; f <= frames; ++f) {
        ref.Frame(1.0f / 60.0f);
        if (f % 10 != 0) continue;
        ref.AgentPlaces(places);
        bodies.clear();
        for (size_t i = 0; i + 2 < places.size(); i += 3)
            if (places[i + 2] > 0)
                bodies.push_back({i, {places[i], places[i + 1]}, places[i + 2], speed, true});
        meter.Sample(f, bodies);
    }
    meter.q.turns = ref.turns() - turnsBefore;
    meter.q.seconds = frames / 60.0;
    return meter.q;
}

struct Result {
    Quality quality, refQuality;
    int agents = 0, towers = 0, referenceTowers = 0, alive = 0;
    double killsPerSecond = 0;
    Side game, ref;
    std::vector<double> ratioMedian, ratioP99;
};

double Median(std::vector<double> v) {
    return bench::Quantile(v, 0.5);
}
// Copies: the series stay in frame order for the slow-frame table.
double P99(std::vector<double> v) {
    return bench::Quantile(v, 0.99);
}

// One line per measured frame, in the order they ran: agents, round, frame of the round, then
// the game's frame, physics, navigation and spawns, and the reference's frame, physics and crowd
// for the same place in its half of the round, then both sides' thread processor time; with
// --split the game frame's parts (other, ui, physics, callbacks, game, navigation,
// presentation, destroy, prefs) and its tallies (deaths, launches, pool takes, pool returns,
// preference writes, path requests, re-plans, tile rebuilds); with --repeats a last column
// numbers the run (from 0). Appends, so one file holds every agent
// count.
void WriteSeries(const std::string& path, const Result& r, int frames, int run) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    for (size_t i = 0; i < r.game.frame.size(); ++i) {
        std::fprintf(f, "%d %zu %zu %.1f %.1f %.1f %d %.1f %.1f %.1f %.1f %.1f", r.agents,
                     i / static_cast<size_t>(frames), i % static_cast<size_t>(frames),
                     r.game.frame[i], r.game.physics[i], r.game.navigation[i], r.game.spawns[i],
                     r.ref.frame[i], r.ref.physics[i], r.ref.navigation[i], r.game.cpu[i],
                     r.ref.cpu[i]);
        if (i < r.game.parts.size()) {
            for (float us : r.game.parts[i]) std::fprintf(f, " %.1f", us);
            for (int n : r.game.tallies[i]) std::fprintf(f, " %d", n);
        }
        if (run >= 0) std::fprintf(f, " %d", run);
        std::fputc('\n', f);
    }
    std::fclose(f);
}

// Each frame's smallest time over the runs, column by column (frame, physics, navigation and
// processor time may come from different runs: each is that part's own cost).
void KeepMinimum(Side& into, const Side& run) {
    auto min = [](std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] = std::min(a[i], b[i]);
    };
    min(into.frame, run.frame);
    min(into.physics, run.physics);
    min(into.navigation, run.navigation);
    min(into.cpu, run.cpu);
    for (size_t i = 0; i < into.parts.size() && i < run.parts.size(); ++i)
        for (int k = 0; k < probe::kParts; ++k)
            into.parts[i][k] = std::min(into.parts[i][k], run.parts[i][k]);
}

// What --repeats adds per agent count: the minima and each run's own p99/median.
struct Repeated {
    Result minimum;
    int runs = 1;
    int differingFrames = 0;  // frames whose spawns differed from the first run's
    std::vector<double> gameSpread, refSpread;  // p99/median of each single run
};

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
    setup.spreadFiring = o.spreadFiring;
    setup.seed = o.seed;
    setup.probe = o.split;
    GameBattle game(setup);
    NavigationSystem* nav = game.engine().FindService<NavigationSystem>();
    // Warm up: pools, pairs, the crowd's paths and every buffer grow here.
    const int warm = 60 * 30;
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    const int spawnedHalf = game.spawned();
    for (int i = 0; i < warm / 2; ++i) game.Frame();
    r.killsPerSecond = (game.spawned() - spawnedHalf) / (warm / 2 / 60.0);
    r.towers = game.towers();

    if (o.quality) {
        r.quality = MeasureGameQuality(game, o.rounds * o.frames);
        if (o.gameOnly) return r;  // the game's rows alone
    }
    benchref::SceneData scene = Export(game);
    scene.killsPerSecond = static_cast<float>(r.killsPerSecond);
    if (o.gameOnly) {
        scene.routes.clear();  // nothing to build
        if (o.traceMallocs) bench::TraceMallocs(true);
        for (int i = 0; i < o.rounds * o.frames; ++i) {
            if (o.traceMallocs) std::fprintf(stderr, "frame %d\n", i);
            game.Frame();
        }
        bench::TraceMallocs(false);
        const PhysicsWorld::Stats st = PhysicsWorld::Get().stats();
        std::printf("colliders %d enabled %d simulating %d trigger pairs %d contact pairs %d "
                    "bullet objects %d\n",
                    st.colliders, st.enabledColliders, st.simulatingBodies, st.triggerPairs,
                    st.contactPairs, st.bulletObjects);
        std::exit(0);
    }
    benchref::Reference ref(scene, agents, r.towers, o.seed);
    if (!ref.ok()) {
        std::fprintf(stderr, "the reference could not be built (mesh or crowd)\n");
        std::exit(1);
    }
    r.referenceTowers = r.towers;
    for (int i = 0; i < warm; ++i) ref.Frame(1.0f / 60.0f);
    if (o.quality) {
        r.refQuality = MeasureReferenceQuality(ref, scene.walkerSpeed, o.rounds * o.frames);
        return r;
    }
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
        for (int f = 0; f < o.settle; ++f) game.Frame();
        NavigationStats navBefore = nav ? nav->stats() : NavigationStats{};
        long long before = bench::Mallocs();
        for (int f = 0; f < o.frames; ++f) {
            const int spawnedBefore = game.spawned();
            const double c0 = ThreadCpuUs();
            const auto t0 = Clock::now();
            game.Frame();
            const double us = Us(t0, Clock::now());
            r.game.cpu.push_back(ThreadCpuUs() - c0);
            r.game.spawns.push_back(game.spawned() - spawnedBefore);
            roundGame.push_back(us);
            r.game.frame.push_back(us);
            r.game.physics.push_back(game.physicsUs());
            r.game.navigation.push_back(game.navigationUs());
            if (const probe::Probe* p = game.frameProbe()) {
                PartTimes parts{};
                for (int k = 0; k < probe::kParts; ++k) parts[k] = static_cast<float>(p->us[k]);
                r.game.parts.push_back(parts);
                auto event = [&](probe::Event e) { return p->events[static_cast<int>(e)]; };
                Tallies t{};
                t[kDeaths] = event(probe::Event::Death);
                t[kLaunches] = event(probe::Event::Launch);
                t[kPoolTakes] = event(probe::Event::PoolTake);
                t[kPoolReturns] = event(probe::Event::PoolReturn);
                t[kPrefsWrites] = event(probe::Event::PrefsWrite);
                if (nav) {
                    const NavigationStats now = nav->stats();
                    t[kPathRequests] = static_cast<int>(now.pathRequests - navBefore.pathRequests);
                    t[kReplans] = static_cast<int>(now.replans - navBefore.replans);
                    t[kTileRebuilds] = static_cast<int>(now.tileRebuilds - navBefore.tileRebuilds);
                    navBefore = now;
                }
                r.game.tallies.push_back(t);
            }
        }
        r.game.mallocs += bench::Mallocs() - before;
        for (int f = 0; f < o.settle; ++f) ref.Frame(1.0f / 60.0f);
        before = bench::Mallocs();
        for (int f = 0; f < o.frames; ++f) {
            benchref::SplitTimes split;
            const double c0 = ThreadCpuUs();
            const auto t0 = Clock::now();
            ref.Frame(1.0f / 60.0f, &split);
            const double us = Us(t0, Clock::now());
            r.ref.cpu.push_back(ThreadCpuUs() - c0);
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

double Spread(std::vector<double> v) {
    const double m = bench::Quantile(v, 0.5);
    return m > 0 ? bench::Quantile(v, 0.99) / m : 0.0;
}

// The whole sequence o.repeats times; the first run's result stands as the single-run figures.
Repeated RunRepeated(const Options& o, int agents, Result& first) {
    Repeated rep;
    rep.runs = o.repeats;
    for (int run = 0; run < o.repeats; ++run) {
        Result r = Run(o, agents);
        if (!o.series.empty()) WriteSeries(o.series, r, o.frames, o.repeats > 1 ? run : -1);
        rep.gameSpread.push_back(Spread(r.game.frame));
        rep.refSpread.push_back(Spread(r.ref.frame));
        if (run == 0) {
            first = r;
            rep.minimum = std::move(r);
            continue;
        }
        for (size_t i = 0; i < r.game.spawns.size() && i < rep.minimum.game.spawns.size(); ++i)
            if (r.game.spawns[i] != rep.minimum.game.spawns[i]) ++rep.differingFrames;
        KeepMinimum(rep.minimum.game, r.game);
        KeepMinimum(rep.minimum.ref, r.ref);
    }
    if (!o.minSeries.empty()) WriteSeries(o.minSeries, rep.minimum, o.frames, -1);
    return rep;
}

// --split: what the slow frames are. Each frame gets a kind from its events (a kill, an agent
// spawned, a shot launched, a path asked for, tiles rebuilt, a preference written without a
// kill; "plain" with none of them), and each kind's median frame and parts are set against the
// plain frames' medians. The slowest 1 % (the frames at or above the 99th percentile) are
// listed the same way.
const char* const kPartNames[probe::kParts] = {"other",        "ui",      "physics",
                                               "callbacks",    "game",    "navigation",
                                               "presentation", "destroy", "prefs"};

std::string FrameKind(const Side& s, size_t i) {
    const Tallies& t = s.tallies[i];
    std::string kind;
    auto add = [&](int n, const char* name) {
        if (n <= 0) return;
        if (!kind.empty()) kind += '+';
        if (n > 1) kind += std::to_string(n);
        kind += name;
    };
    add(t[kDeaths], "kill");
    add(s.spawns[i] > 0 ? 1 : 0, "spawn");
    add(t[kLaunches] > 0 ? 1 : 0, "shot");
    add(t[kPathRequests] - s.spawns[i] > 0 ? 1 : 0, "path");
    add(t[kTileRebuilds] > 0 ? 1 : 0, "carve");
    add(t[kDeaths] == 0 && t[kPrefsWrites] > 0 ? 1 : 0, "prefs");
    return kind.empty() ? "plain" : kind;
}

void PrintSlowFrames(const Result& r) {
    const Side& s = r.game;
    if (s.parts.size() != s.frame.size() || s.frame.empty()) return;
    const size_t n = s.frame.size();
    std::vector<double> all = s.frame;
    const double p99 = bench::Quantile(all, 0.99);
    struct Group {
        std::vector<size_t> frames;
        int slow = 0;
    };
    std::map<std::string, Group> kinds;
    std::vector<size_t> slowest;
    for (size_t i = 0; i < n; ++i) {
        Group& g = kinds[FrameKind(s, i)];
        g.frames.push_back(i);
        if (s.frame[i] >= p99) {
            ++g.slow;
            slowest.push_back(i);
        }
    }
    auto medianOf = [&](const std::vector<size_t>& frames, int part) {
        std::vector<double> v;
        v.reserve(frames.size());
        for (size_t i : frames) v.push_back(part < 0 ? s.frame[i] : s.parts[i][part]);
        return bench::Quantile(v, 0.5);
    };
    const auto plainIt = kinds.find("plain");
    std::vector<size_t> everything(n);
    for (size_t i = 0; i < n; ++i) everything[i] = i;
    const std::vector<size_t>& base = plainIt != kinds.end() && plainIt->second.frames.size() >= 20
                                          ? plainIt->second.frames
                                          : everything;
    double baseParts[probe::kParts];
    for (int k = 0; k < probe::kParts; ++k) baseParts[k] = medianOf(base, k);
    const double baseFrame = medianOf(base, -1);

    std::printf("\n%d agents: kinds of game frame (%zu frames, p99 %.0f µs); medians, and what "
                "each part adds over the plain frames' median (µs)\n\n",
                r.agents, n, p99);
    std::printf("| kind | frames | in slowest 1 %% | frame | over plain |");
    for (const char* name : kPartNames) std::printf(" %s |", name);
    std::printf("\n|---|---:|---:|---:|---:|");
    for (int k = 0; k < probe::kParts; ++k) std::printf("---:|");
    std::printf("\n");
    std::vector<std::pair<std::string, const Group*>> order;
    for (const auto& [name, g] : kinds) order.push_back({name, &g});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.second->slow != b.second->slow) return a.second->slow > b.second->slow;
        return a.second->frames.size() > b.second->frames.size();
    });
    auto row = [&](const std::string& name, const std::vector<size_t>& frames, int slow) {
        const double f = medianOf(frames, -1);
        std::printf("| %s | %zu | %d | %.0f | %+.0f |", name.c_str(), frames.size(), slow, f,
                    f - baseFrame);
        for (int k = 0; k < probe::kParts; ++k) {
            if (&frames == &base)
                std::printf(" %.0f |", baseParts[k]);
            else
                std::printf(" %+.0f |", medianOf(frames, k) - baseParts[k]);
        }
        std::printf("\n");
    };
    int shown = 0;
    for (const auto& [name, g] : order) {
        if (++shown > 14 && g->slow == 0) break;
        row(name, g->frames, g->slow);
    }
    row("slowest 1 %", slowest, static_cast<int>(slowest.size()));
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
                 "[--frames N] [--scene NAME] [--demo-weapons on|off] [--game-only on|off]\n"
                 "                 [--reference-only on|off] [--real-towers on|off]\n"
                 "                 [--trace-mallocs on|off] [--series FILE] [--settle N]\n"
                 "                 [--spread-firing on|off] [--repeats N] [--min-series FILE]\n"
                 "                 [--quality on|off] [--seed N] [--split on|off]\n");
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
        } else if (a == "--settle") {
            o.settle = std::max(0, std::atoi(v));
        } else if (a == "--scene") {
            o.scene = v;
        } else if (a == "--game-only") {
            o.gameOnly = std::strcmp(v, "on") == 0;
        } else if (a == "--reference-only") {
            o.referenceOnly = std::strcmp(v, "on") == 0;
        } else if (a == "--trace-mallocs") {
            o.traceMallocs = std::strcmp(v, "on") == 0;
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        } else if (a == "--quality") {
            o.quality = std::strcmp(v, "on") == 0;
        } else if (a == "--split") {
            o.split = std::strcmp(v, "on") == 0;
        } else if (a == "--series") {
            o.series = v;
        } else if (a == "--repeats") {
            o.repeats = std::max(1, std::atoi(v));
        } else if (a == "--min-series") {
            o.minSeries = v;
        } else if (a == "--spread-firing") {
            o.spreadFiring = std::strcmp(v, "off") != 0;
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
    if (o.quality) {
        for (int n : o.agents) results.push_back(Run(o, n));
        std::printf("\ncrowd quality on scene %s over %d frames after the warm-up, each side alone\n\n",
                    o.scene.c_str(), o.rounds * o.frames);
        std::printf("| agents | side | overlapping pairs/agent (>10%% in) | deep pairs/agent (>50%% in) | "
                    "largest pile (mean, max) | stuck %% | speed made good %% | ends reached/s | "
                    "nearest listed %% | touching listed %% |\n");
        std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (const Result& r : results)
            for (const Quality* q : {&r.quality, &r.refQuality}) {
                if (q->samples == 0) continue;
                const double a = std::max(1.0, q->agentSamples);
                const double w = std::max(1.0, q->walkingSamples);
                const CrowdNeighbourCheck& c = q->neighbours;
                char listed[64] = "– | –";
                if (q->hasNeighbours)
                    std::snprintf(listed, sizeof(listed), "%.1f | %.1f",
                                  100.0 * c.nearestFound / std::max(1, c.nearest),
                                  100.0 * c.touchingFound / std::max(1, c.touching));
                std::printf("| %d | %s | %.3f | %.4f | %.1f, %d | %.2f | %.1f | %.2f | %s |\n",
                            r.agents, q == &r.quality ? "game" : "ref", q->overlapping / a,
                            q->deep / a, q->pileSum / std::max(1, q->samples), q->pileMax,
                            100.0 * q->stuck / w, 100.0 * q->madeGood / w,
                            q->turns / std::max(1e-9, q->seconds), listed);
            }
        return 0;
    }
    std::vector<Repeated> repeated;
    for (int n : o.agents) {
        results.emplace_back();
        repeated.push_back(RunRepeated(o, n, results.back()));
    }

    std::printf("\nscene %s with %s, %d rounds of %d frames per side (after %d uncounted), "
                "interleaved; times in µs; allocations counted at malloc%s\n\n",
                o.scene.c_str(), o.realTowers ? "the game's towers" : "demonstration weapons",
                o.rounds, o.frames, o.settle,
                bench::MallocCountingWorks() ? "" : " (not available in this build)");
    std::printf("| agents | towers | game median | game p99 | ref median | ref p99 | median ratio "
                "| p99 ratio | round-median ratio | round-p99 ratio | game p99/median | ref p99/median "
                "| game mallocs/frame | ref mallocs/frame |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (Result& r : results) {
        const double gm = Median(r.game.frame), gp = P99(r.game.frame);
        const double rm = Median(r.ref.frame), rp = P99(r.ref.frame);
        std::printf("| %d | %d | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f | %.2f | "
                    "%.2f | %.3f | %.3f |\n",
                    r.agents, r.towers, gm, gp, rm, rp, gm / rm, gp / rp, Median(r.ratioMedian),
                    Median(r.ratioP99), gp / gm, rp / rm,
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
    if (o.split && o.repeats == 1)
        for (const Result& r : results) PrintSlowFrames(r);
    if (o.repeats > 1) {
        std::printf("\nper-frame minimum over %d runs of the whole sequence (the frames' own cost, "
                    "machine noise taken out); single runs' p99/median as lowest-highest\n\n",
                    o.repeats);
        std::printf("| agents | game median | game p99 | game p99/median | ref median | ref p99 "
                    "| ref p99/median | median ratio | p99 ratio | game physics | game navigation "
                    "| single-run game p99/median | single-run ref p99/median | frames differing |\n");
        std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (Repeated& rep : repeated) {
            Result& r = rep.minimum;
            const double gm = Median(r.game.frame), gp = P99(r.game.frame);
            const double rm = Median(r.ref.frame), rp = P99(r.ref.frame);
            auto range = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f-%.2f", v.front(), v.back());
                return std::string(buf);
            };
            std::printf("| %d | %.0f | %.0f | %.2f | %.0f | %.0f | %.2f | %.2f | %.2f | %.0f | "
                        "%.0f | %s | %s | %d |\n",
                        r.agents, gm, gp, gp / gm, rm, rp, rp / rm, gm / rm, gp / rp,
                        Median(r.game.physics), Median(r.game.navigation),
                        range(rep.gameSpread).c_str(), range(rep.refSpread).c_str(),
                        rep.differingFrames);
        }
        if (o.split)
            for (const Repeated& rep : repeated) PrintSlowFrames(rep.minimum);
        for (const Repeated& rep : repeated)
            if (rep.differingFrames > 0)
                std::printf("\nat %d agents the game did not repeat itself in %d frames: "
                            "its minima mix different frames there\n",
                            rep.minimum.agents, rep.differingFrames);
    }
    return 0;
}
