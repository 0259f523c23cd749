/*
 * Builds a small playable level in the current engine and lets a test start it with its own wave
 * rows. Build makes the walker template and its configuration, then the road, the linked nodes,
 * the profile and the level, and keeps pointers to them for the test. Start comes after Build,
 * since it writes to the level and the intro that Build stored. LiveAgents then reads the walking
 * agents back from the scene, and Row makes wave rows that name the same walker.
 */
#include "tests/support/mini_level.h"

#include "agents/HomeBaseAttacker.h"
#include "foundations/PoolManager.h"
#include "foundations/Poolable.h"
#include "platform/physics/physics.h"

namespace mergetd::test {

using namespace TowerDefense;

void MiniLevel::Build(const Options& o) {
    engine::Engine& eng = engine::Engine::instance();

    // The builder is kept in a template that outlives this call, so it captures a copy of the flag
    // and not the options reference.
    const bool attacker = o.homeBaseAttacker;
    walker = std::make_unique<engine::Template>("Walker", [attacker](engine::Entity& e) {
        e.AddComponent<Agents::WalkingAgent>();
        auto* nav = e.AddComponent<engine::NavMeshAgent>();
        nav->radius = 0.4f;
        nav->acceleration = 30.0f;
        nav->stoppingDistance = 0.5f;
        if (attacker) e.AddComponent<Agents::HomeBaseAttacker>();
        e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 2;
        e.AddComponent<engine::SphereCollider>()->radius = 0.4f;
    });
    walkerConfiguration = std::make_unique<Agents::AgentConfiguration>();
    walkerConfiguration->agentName = "Walker";
    // This is a plain pointer into the template owned by walker, so the template has to live as
    // long as the configuration is used.
    walkerConfiguration->agentTemplate = walker.get();

    surface = eng.CreateEntity("Road")->AddComponent<engine::NavMeshSurface>();
    surface->AddRectangle({-2.0f, -2.0f}, {o.roadLength, 2.0f}, 0.0f);

    nodes.clear();
    for (float x : o.nodes) {
        engine::Entity* e = eng.CreateEntity("Node");
        e->transform().SetPosition({x, 0.0f, 0.0f});
        auto* node = e->AddComponent<Nodes::Node>();
        auto* area = e->AddComponent<MeshCreator::AreaMeshCreator>();
        area->SetOutline({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
        node->areaMesh = area;
        auto* volume = e->AddComponent<engine::SphereCollider>();
        volume->isTrigger = true;
        volume->radius = 1.5f;
        nodes.push_back(node);
    }
    // Links run forward: nodes 0, 1, 2 give 0 to 1 and 1 to 2, and the last node gets no selector,
    // which ends the route. Writing i + 1 < size also keeps an empty node list from wrapping below
    // zero.
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i]->entity().AddComponent<Nodes::FixedNodeSelector>()->linkedNodes.push_back(
            nodes[i + 1]);

    eng.CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    engine::Entity* profileEntity = eng.CreateEntity("GameManager");
    // The entity stays inactive until the configuration list is filled, so the profile is not
    // active with an empty list.
    profileEntity->SetActive(false);
    profile = profileEntity->AddComponent<GameManager>();
    profile->AgentConfigurationList = {walkerConfiguration.get()};
    profileEntity->SetActive(true);

    intro = eng.CreateEntity("Intro")->AddComponent<Level::LevelIntro>();
    const bool timed = o.timedWave;
    std::vector<engine::Ref<Nodes::Node>> starts;
    // The indices are not range-checked: each start must be a valid position in nodes.
    for (int s : o.starts) starts.emplace_back(nodes[static_cast<size_t>(s)]);
    engine::Entity* e = eng.CreateEntity("Level");
    // The wave, its start nodes and the intro are wired while the entity is inactive, so that
    // activation finds the level complete.
    e->SetActive(false);
    waveManager = e->AddComponent<Level::WaveManager>();
    if (timed) {
        auto* w = e->AddComponent<Level::TimedWave>();
        w->timeToNextWave = 0.0f;
        wave = w;
    } else {
        wave = e->AddComponent<Level::Wave>();
    }
    wave->startingNodeList = starts;
    wave->spawnInstructions.emplace_back();
    waveManager->waves.push_back(wave);
    level = e->AddComponent<Level::LevelManager>();
    level->intro = intro;
    e->SetActive(true);
}

void MiniLevel::Start(const std::vector<Level::LevelWaveData>& rows) {
    level->LevelWaveDataDictionary.clear();
    // Rows are keyed by id, so of two rows with the same id the later one wins.
    for (const auto& r : rows) level->LevelWaveDataDictionary[r.id] = r;
    intro->SafelyCallIntroCompleted();
}

std::vector<Agents::Agent*> MiniLevel::LiveAgents() const {
    std::vector<Agents::Agent*> out;
    engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
        if (e.activeInHierarchy())
            if (auto* a = e.GetComponent<Agents::Agent>()) out.push_back(a);
    });
    return out;
}

// Both agent slots name the walker that Build configures. The second is tougher and faster: speed
// 3 gives 3 and 4.5, with 10 and 20 hit points. AgentNum2 is not set here and keeps its default.
Level::LevelWaveData MiniLevel::Row(int id, int agents, float speed, int route) {
    Level::LevelWaveData r;
    r.id = id;
    r.name = "row";
    r.AgentName1 = "Walker";
    r.AgentNum1 = agents;
    r.hp1 = 10;
    r.speed1 = speed;
    r.RouteIndex1 = route;
    r.AgentName2 = "Walker";
    r.hp2 = 20;
    r.Magnitude2 = 1;
    r.speed2 = speed * 1.5f;
    r.RouteIndex2 = route;
    return r;
}

}  // namespace mergetd::test
