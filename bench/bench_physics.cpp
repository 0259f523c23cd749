// The physics world under a battle-like load: 300 walkers moved by their transforms, 40 range
// triggers (each casting a ray per step) and a pooled ballistic shot from every tower each
// 0.5 s. Reports the median and 99th percentile of a whole frame and heap allocations per frame
// once warm (ours and Bullet's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/stats.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace {

using namespace engine;

constexpr int kAgentLayer = 8;
constexpr int kRangeLayer = 9;
constexpr int kShotLayer = 10;

// Moves by writing the transform each tick instead of through a Rigidbody. The angle advances by
// speed times frame time, so at 0.2 rad/s a full circle takes about 31 s whatever the frame rate.
struct Walker final : Component {
    float angle = 0, radius = 10, speed = 0.2f;
    void OnTick() override {
        angle += speed * Time::deltaTime();
        transform().SetPosition({radius * std::cos(angle), 1, radius * std::sin(angle)});
    }
};

// Keeps a running count of overlaps from paired enter and exit events, and casts one ray per
// physics step from its own position towards the world origin. The layer mask limits that ray to
// kAgentLayer.
struct Range final : Component {
    int inside = 0;
    int hits = 0;
    void OnTriggerEnter(Collider&) override { ++inside; }
    void OnTriggerExit(Collider&) override { --inside; }
    void OnPhysicsStep() override {
        RaycastHit hit;
        if (Physics::Raycast(transform().position(), -transform().position(), hit, 30,
                             LayerMaskOf(kAgentLayer)))
            ++hits;
    }
};

// A pooled projectile that ends by deactivating its entity, which is how Battle::Fire recognises a
// free slot. Nothing is destroyed, so age carries over from one flight to the next until Fire
// resets it.
struct Shot final : Component {
    float age = 0;
    void OnContact(const Contact&) override { entity().SetActive(false); }
    void OnTick() override {
        age += Time::deltaTime();
        if (age > 3 || transform().position().y < -5) entity().SetActive(false);
    }
};

struct Battle {
    std::vector<Entity*> shots;
    std::vector<Entity*> towers;
    // Pool index where the next search for an idle shot begins. It moves on by one per shot fired
    // and wraps at the pool size.
    size_t next = 0;
    double lastVolley = 0;

    void Build(Engine& eng) {
        // Neighbouring towers stand about 2 units apart with trigger radius 6, so without this the
        // ranges would overlap each other.
        Physics::IgnoreLayerCollision(kRangeLayer, kRangeLayer);
        // Shots start 2 units above a tower, inside its range sphere, and would otherwise be
        // counted by Range.
        Physics::IgnoreLayerCollision(kRangeLayer, kShotLayer);
        // Shot deactivates on any contact, so two shots meeting in the air would end each other.
        Physics::IgnoreLayerCollision(kShotLayer, kShotLayer);
        Entity* ground = eng.CreateEntity("ground");
        // The box is 1 thick, so a centre at -0.5 puts its top face at y = 0.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {80, 1, 80};
        for (int i = 0; i < 300; ++i) {
            Entity* e = eng.CreateEntity("walker");
            e->layer = kAgentLayer;
            auto* w = e->AddComponent<Walker>();
            // Spreads the walkers over nearly one full turn: i = 299 gives 6.279 rad. The radius
            // cycles through ten rings from 6 to 19.5.
            w->angle = i * 0.021f;
            w->radius = 6.0f + (i % 10) * 1.5f;
            e->AddComponent<CapsuleCollider>()->height = 1.8f;
        }
        for (int i = 0; i < 40; ++i) {
            Entity* e = eng.CreateEntity("tower");
            e->layer = kRangeLayer;
            const float a = i * 6.2831853f / 40;
            e->transform().SetPosition({13 * std::cos(a), 0, 13 * std::sin(a)});
            auto* range = e->AddComponent<SphereCollider>();
            range->radius = 6;
            range->isTrigger = true;
            e->AddComponent<Range>();
            towers.push_back(e);
        }
        // At 40 shots per volley, 200 slots hold five volleys in flight.
        for (int i = 0; i < 200; ++i) {
            Entity* e = eng.CreateEntity("shot");
            e->layer = kShotLayer;
            e->AddComponent<SphereCollider>()->radius = 0.15f;
            e->AddComponent<Rigidbody>()->mass = 0.2f;
            e->AddComponent<Shot>();
            e->SetActive(false);
            shots.push_back(e);
        }
    }

    // Every tower lobs one shot towards the centre each half second.
    void Fire(Engine& eng) {
        // Uses engine time, so the volley rate follows the simulated clock and not the wall clock.
        if (eng.time() - lastVolley < 0.5) return;
        lastVolley = eng.time();
        for (Entity* t : towers) {
            Entity* s = nullptr;
            for (size_t k = 0; k < shots.size() && !s; ++k) {
                Entity* c = shots[(next + k) % shots.size()];
                if (!c->activeSelf()) s = c;
            }
            // With the whole pool in flight, the remaining towers skip this volley.
            if (!s) return;
            next = (next + 1) % shots.size();
            const glm::vec3 from = t->transform().position() + glm::vec3(0, 2, 0);
            s->transform().SetPosition(from);
            // A shot that expired at age 3 would otherwise switch itself off on its first tick.
            s->GetComponent<Shot>()->age = 0;
            s->SetActive(true);
            s->GetComponent<Rigidbody>()->SetVelocity(glm::normalize(-from) * 8.0f +
                                                      glm::vec3(0, 5, 0));
        }
    }
};

void BM_PhysicsBattle(benchmark::State& state) {
    Engine eng(std::make_unique<FixedFrameClock>(1.0 / 60.0));
    Battle battle;
    battle.Build(eng);
    for (int i = 0; i < 600; ++i) {  // ten seconds: pools, pairs and Bullet's arrays grow here
        battle.Fire(eng);
        eng.RunFrame();
    }
    std::vector<double> frameUs;
    // Room for 1,048,576 samples up front, so recording a time never allocates inside the measured
    // loop.
    frameUs.reserve(1 << 20);
    const long long before = bench::Allocations();
    const uint64_t bulletBefore = PhysicsWorld::bulletAllocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        battle.Fire(eng);
        eng.RunFrame();
        const auto t1 = std::chrono::steady_clock::now();
        if (frameUs.size() < frameUs.capacity())
            frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const long long allocs = bench::Allocations() - before;
    const uint64_t bulletAllocs = PhysicsWorld::bulletAllocations() - bulletBefore;
    const double frames = static_cast<double>(frameUs.size());
    state.counters["median_us"] = bench::Quantile(frameUs, 0.5);
    state.counters["p99_us"] = bench::Quantile(frameUs, 0.99);
    state.counters["allocs_per_frame"] = frames > 0 ? allocs / frames : 0;
    state.counters["bullet_allocs_per_frame"] = frames > 0 ? bulletAllocs / frames : 0;
    const PhysicsWorld::Stats s = PhysicsWorld::Get().stats();
    state.counters["trigger_pairs"] = s.triggerPairs;
    // A snapshot after the last frame, not an average over the run.
    state.counters["bodies_flying"] = s.simulatingBodies;
}
BENCHMARK(BM_PhysicsBattle)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
