#pragma once
// A battle on one of the game's levels for the frame benchmarks: the level's own walkers, taken
// from its pools, patrol between two points of its roads instead of finishing them (so the
// level is never lost), against the demonstration weapons or the game's own towers. They die,
// pay their loot and go back to their pool as in play; a replacement leaves the pool at once,
// so the load stays the same. Stopwatches around the engine's systems split each frame into
// physics, navigation and the rest.
#include <array>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "agents/Agent.h"
#include "agents/AgentConfiguration.h"
#include "bench/level_towers.h"
#include "content/LevelCore.h"
#include "content/Weapons.h"
#include "foundations/PoolManager.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/Wave.h"
#include "platform/core/engine.h"
#include "platform/core/frame_probe.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation.h"
#include "platform/persistence/persistence.h"
#include "platform/physics/physics.h"
#include "progression/GameManager.h"
#include "towers/Affectors.h"
#include "towers/Targetter.h"

namespace bench {

using namespace engine;
using TowerDefense::Agents::Agent;

// Where its agent walks to and fro between two points of the road. The battle turns it round
// (PatrolDriver), not a tick of its own: the game's walkers have no per-walker tick for their
// route (a node's trigger volume sends them on), and a thousand extra ticks would charge the
// frame loop a cache miss each that the game does not have.
struct Patrol final : Component {
    glm::vec3 a{0.0f}, b{0.0f};
    bool towardsB = true;
    int turns = 0;  // ends reached, for the crowd's throughput (bench_heavy --quality on)
    Ref<Agent> agent;  // its own entity's
    // Within two metres of the end it walks to: it turns round.
    void Turn() {
        const glm::vec3 goal = towardsB ? b : a;
        const glm::vec3 d = transform().position() - goal;
        if (glm::dot(d, d) < 4.0f) {
            towardsB = !towardsB;
            ++turns;
            agent->m_Destination = towardsB ? b : a;
            agent->NavigateTo(agent->m_Destination);
        }
    }
};

// Turns the battle's patrols in one pass over a dense list, as the library-only reference does,
// after the frame ticks and before the crowd moves (where a tick of each patrol ran before). It
// runs ahead of the navigation stopwatch, so it counts as the game's own code (in the probe's
// parts too).
struct PatrolDriver final : System {
    std::vector<Ref<Patrol>>* patrols = nullptr;
    void NavigationUpdate(float) override {
        probe::Scope game(probe::Part::Game);
        for (const Ref<Patrol>& ref : *patrols) {
            Patrol* p = ref.get();
            // A walker killed this frame is back in its pool: it walks nowhere.
            if (p && p->isActiveAndEnabled() && p->agent) p->Turn();
        }
    }
};

// Two of these, one before and one after the engine's own systems, split the frame.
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

class GameBattle {
public:
    struct Setup {
        const char* profileDir = "mergetd-bench";  // under the system's temporary directory
        std::string scene = "Level1";
        int agents = 300;
        int towers = 50;
        bool demoWeapons = true;  // the demonstration weapons, `towers` of them
        bool realTowers = false;  // instead, `towers` of the game's own on pads
        bool spreadFiring = true;  // see SpreadFiring
        // Where the agents start and the game's own draws: another seed is another battle of the
        // same load (a crowd is chaotic, so one battle is one sample of how it walks).
        uint32_t seed = 5;
        // Split every frame into its parts and count its events (see frame_probe.h): a few
        // clock reads a frame.
        bool probe = false;
    };

    explicit GameBattle(const Setup& o) : m_Count(o.agents) {
        // One directory per process: two benchmarks running at once (two engineers, or a
        // profile beside a measurement) would otherwise delete each other's profile.
        m_Dir = std::filesystem::temp_directory_path() /
                (std::string(o.profileDir) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Dir);
        OpenPersistence(m_Dir);
        Prefs().SetInt("m_level", 0);
        Random::Seed(o.seed);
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
            {NodePosition(eng, "SpawnWest"), NodePosition(eng, "ForkLeft")},
            {NodePosition(eng, "SpawnEast"), NodePosition(eng, "ForkRight")},
            {NodePosition(eng, "West"), NodePosition(eng, "Home")},
            {NodePosition(eng, "East"), NodePosition(eng, "Home")}};
        for (const auto& e : ends) m_Routes.push_back({e[0], e[1]});
        m_Agents.resize(static_cast<size_t>(m_Count));
        m_Patrols.resize(static_cast<size_t>(m_Count));
        m_Empty.resize(static_cast<size_t>(m_Count));
        for (int i = 0; i < m_Count; ++i) Spawn(i);
        if (o.spreadFiring) SpreadFiring(eng);
        WarmStatusLooks(256);

        PhysicsWorld* world = eng.FindService<PhysicsWorld>();
        NavigationSystem* navigation = eng.FindService<NavigationSystem>();
        if (world) eng.RemoveSystem(world);
        if (navigation) eng.RemoveSystem(navigation);
        m_Last.before = &m_First;
        m_Driver.patrols = &m_Patrols;
        eng.AddSystem(&m_Driver);
        eng.AddSystem(&m_First);
        if (world) eng.AddSystem(world);
        if (navigation) eng.AddSystem(navigation);
        eng.AddSystem(&m_Last);
        if (o.probe) {
            m_Probe = std::make_unique<probe::Probe>();
            probe::g_Probe = m_Probe.get();
        }
    }

    ~GameBattle() {
        if (probe::g_Probe == m_Probe.get()) probe::g_Probe = nullptr;
        m_Engine->RemoveSystem(&m_Driver);
        m_Engine->RemoveSystem(&m_First);
        m_Engine->RemoveSystem(&m_Last);
        m_Agents.clear();
        m_Patrols.clear();
        m_Engine.reset();
        ClosePersistence();
        std::filesystem::remove_all(m_Dir);
    }

    // With the probe, its figures are this frame's until the next one starts. Spawning the
    // replacements is the game's work (a wave's, in play).
    void Frame() {
        if (m_Probe) m_Probe->Reset();
        {
            probe::Scope spawning(probe::Part::Game);
            Refill();
        }
        m_Engine->RunFrame();
        if (m_Probe) m_Probe->Charge();
    }
    const probe::Probe* frameProbe() const { return m_Probe.get(); }
    double physicsUs() const { return m_Last.physicsUs; }
    double navigationUs() const { return m_Last.navigationUs; }
    int spawned() const { return m_Spawned; }
    engine::Engine& engine() { return *m_Engine; }
    const std::vector<std::array<glm::vec3, 2>>& routes() const { return m_Routes; }
    const TowerDefense::Agents::AgentConfiguration& walker() const { return *m_Walker; }
    const TowerDefense::Level::LevelWaveData& row() const { return m_Row; }

    int Alive() {
        Refill();
        int alive = 0;
        m_Engine->ForEachEntity([&](Entity& e) {
            if (e.activeInHierarchy() && e.GetComponent<Agent>()) ++alive;
        });
        return alive;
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
    // Every tower here was built in the same frame and finds its first target in the same
    // frame, and a fire timer restarts on the frame it fires: each kind would fire in step for
    // good, its shots all launched in one frame per period. Towers a player builds one by one
    // are out of step, so the battle starts them at spread points of their periods.
    static void SpreadFiring(Engine& eng) {
        int n = 0;
        eng.ForEachEntity([&](Entity& e) {
            auto* attack = e.GetComponent<TowerDefense::Affectors::AttackAffector>();
            if (!attack || attack->fireRate <= 0) return;
            const float phase = std::fmod(static_cast<float>(n++) * 0.618034f, 1.0f);
            attack->m_FireTimer = (1.0f + phase) / attack->fireRate;
        });
    }

    // One status look per slowed, poisoned or boosted host: fifty towers keep forty to sixty in
    // play, but a thousand walkers streaming through the frost and slowing towers can keep more
    // than a hundred and twenty-eight slowed at once after the warm-up; the level starts the
    // pool at sixteen. Thirty seconds of warm-up do not always reach the peak of a crowd, and a
    // copy made in play costs some seventy allocations: the battle makes them up front, as a
    // longer warm-up would.
    static void WarmStatusLooks(int copies) {
        const engine::Template* look = content::Shots().statusEffect;
        const auto* proto = look ? look->GetPrototypeComponent<Core::Utilities::Poolable>() : nullptr;
        if (!proto || !Core::Utilities::PoolManager::instanceExists()) return;
        auto* pool = Core::Utilities::PoolManager::instance->GetAutoComponentTemplatePool(proto);
        const int have = static_cast<int>(pool->all().size());
        if (have < copies) pool->Grow(copies - have);
    }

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
        patrol->agent = agent;
        patrol->a = route[0];
        patrol->b = route[1];
        patrol->towardsB = fromA;
        agent->m_Destination = fromA ? route[1] : route[0];
        agent->NavigateTo(agent->m_Destination);
        m_Agents[static_cast<size_t>(i)] = agent;
        m_Patrols[static_cast<size_t>(i)] = patrol;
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
    std::vector<Ref<Patrol>> m_Patrols;  // each agent's, by place
    std::vector<char> m_Empty;
    int m_Spawned = 0;
    Stopwatch m_First, m_Last;
    PatrolDriver m_Driver;
    std::unique_ptr<probe::Probe> m_Probe;
};

}  // namespace bench
