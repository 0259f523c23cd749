#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agents/Agent.h"
#include "agents/AttackingAgents.h"
#include "agents/AgentConfiguration.h"
#include "agents/AreaMeshCreator.h"
#include "agents/HomeBaseAttacker.h"
#include "content/HomeBaseLook.h"
#include "agents/Node.h"
#include "content/LevelCamera.h"
#include "content/BattleHud.h"
#include "effects/HealthBarLink.h"
#include "content/LevelCore.h"
#include "content/TowerPanels.h"
#include "content/Towers.h"
#include "content/Weapons.h"
#include "economy/LootDrop.h"
#include "foundations/Poolable.h"
#include "health/DamageZone.h"
#include "level/LoadScene.h"
#include "level/Wave.h"
#include "platform/core/render_data.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "content/MainScreen.h"
#include "towers/Affectors.h"
#include "towers/Launchers.h"
#include "towers/Targetter.h"
#include "ui/level/GameUI.h"

namespace content {

namespace {

using TowerDefense::Agents::AgentConfiguration;
using TowerDefense::Nodes::Node;

// The ranges of level numbers of "Level1" and "Level2".
const std::vector<std::string> kLevelIntervals = {"0-49", "50-999"};

constexpr float kRoadWidth = 4.0f;
constexpr float kAreaHalf = 2.0f;
constexpr int kAgentLayer = Layers::kAgents;
constexpr int kNodeLayer = Layers::kNodes;

struct AgentLook {
    engine::ShapePrimitive primitive;
    unsigned rgba;
    glm::vec3 size;
};

// How a kind steers in the crowd (see NavMeshAgent and CONTRIBUTING.md). Walkers come in
// hundreds on the roads: they look six radii about them (about a second of their walk) and
// straighten their path a few metres ahead. Looking less far is cheaper for the crowd, but it
// also shortens the distance over which separation spreads a crowd out, and below six radii a
// dense crowd packs into itself; separation twice the default keeps a column as spread at six
// radii as it was at eight. Runners are fast and few, so they look further; brutes are big,
// slow and rare, so they steer with the better avoidance.
struct CrowdSteering {
    float neighbourRadii;      // neighbour range in radii
    float optimizationRadii;   // path optimisation range in radii
    float separationWeight;
    engine::ObstacleAvoidanceType avoidance;
};

// What an agent does when its road is blocked.
enum class AgentRole { Walks, Flies, Attacks };

struct AgentKind {
    AgentRole role;
    const char* name;
    const char* description;
    AgentLook look;
    float radius;
    int poolCapacity;
    CrowdSteering steering;
};

const AgentKind kAgentKinds[] = {
    {AgentRole::Walks,
     "Walker",
     "步兵：成群沿路前进",
     {engine::ShapePrimitive::Cylinder, 0xd64541ff, {0.8f, 1.6f, 0.8f}},
     0.4f,
     24,
     {6.0f, 15.0f, 2.0f, engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance}},
    // It flies over a tower that blocks the road.
    {AgentRole::Flies,
     "Runner",
     "疾行者：体小而快，能越过挡路的塔",
     {engine::ShapePrimitive::Sphere, 0xf39c33ff, {0.7f, 0.7f, 0.7f}},
     0.35f,
     12,
     {12.0f, 30.0f, 1.0f, engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance}},
    // It breaks the tower that blocks the road.
    {AgentRole::Attacks,
     "Brute",
     "巨兽首领：血厚而慢，会摧毁挡路的塔",
     {engine::ShapePrimitive::Box, 0x8e44adff, {1.6f, 2.2f, 1.6f}},
     0.7f,
     4,
     {6.0f, 15.0f, 1.0f, engine::ObstacleAvoidanceType::MedQualityObstacleAvoidance}},
};

// The templates and configurations every level scene shares. They outlive the scenes (the
// persistent profile keeps the configurations), so they live here, one set per engine.
struct Catalogue {
    std::vector<std::unique_ptr<engine::Template>> templates;
    std::vector<std::unique_ptr<AgentConfiguration>> configurations;

    std::vector<const AgentConfiguration*> Configurations() const {
        std::vector<const AgentConfiguration*> out;
        for (const auto& c : configurations) out.push_back(c.get());
        return out;
    }
    std::vector<const Core::Utilities::Poolable*> Pooled() const {
        std::vector<const Core::Utilities::Poolable*> out;
        for (const auto& t : templates)
            if (auto* p = t->GetPrototypeComponent<Core::Utilities::Poolable>()) out.push_back(p);
        return out;
    }
};

std::unique_ptr<Catalogue>& TheCatalogue() {
    static std::unique_ptr<Catalogue> catalogue;
    return catalogue;
}

// An attacking agent's eyes and gun: a child that its blocked path can send ahead to find
// the tower in the way, and that shoots it once the agent is close.
void AddTowerAttack(engine::Entity& e, TowerDefense::Agents::Agent& agent) {
    engine::Entity* eyes = e.CreateChild("TowerAttack");
    eyes->layer = Layers::kAgentRanges;
    eyes->transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    auto* range = eyes->AddComponent<engine::SphereCollider>();
    range->isTrigger = true;
    range->radius = 4.0f;
    auto* targetter = eyes->AddComponent<TowerDefense::Targetting::Targetter>();
    targetter->attachedCollider = range;
    targetter->searchRate = 0.25f;
    auto* attack = eyes->AddComponent<TowerDefense::Affectors::AttackAffector>();
    attack->towerTargetter = targetter;
    attack->fireRate = 1.0f;
    attack->epicenter = &eyes->transform();
    attack->projectilePoints.emplace_back(&eyes->transform());
    attack->projectile = Shots().agentShot;
    eyes->AddComponent<TowerDefense::Towers::Projectiles::HomingLauncher>();
    agent.attackAffector = attack;
}

std::unique_ptr<Catalogue> BuildCatalogue() {
    auto cat = std::make_unique<Catalogue>();
    for (const AgentKind& kind : kAgentKinds) {
        auto t = std::make_unique<engine::Template>(kind.name, [kind](engine::Entity& e) {
            e.layer = kAgentLayer;
            // The agent first: its creation disables the navigation agent before that one
            // would join the crowd.
            TowerDefense::Agents::Agent* agent = nullptr;
            switch (kind.role) {
                case AgentRole::Walks:
                    agent = e.AddComponent<TowerDefense::Agents::WalkingAgent>();
                    break;
                case AgentRole::Flies:
                    agent = e.AddComponent<TowerDefense::Agents::FlyingAgent>();
                    break;
                case AgentRole::Attacks:
                    agent = e.AddComponent<TowerDefense::Agents::AttackingAgent>();
                    break;
            }
            auto* nav = e.AddComponent<engine::NavMeshAgent>();
            nav->radius = kind.radius;
            nav->height = 2.0f;
            nav->acceleration = 16.0f;
            nav->stoppingDistance = 0.6f;
            nav->neighbourRange = kind.radius * kind.steering.neighbourRadii;
            nav->pathOptimizationRange = kind.radius * kind.steering.optimizationRadii;
            nav->separationWeight = kind.steering.separationWeight;
            nav->obstacleAvoidanceType = kind.steering.avoidance;
            e.AddComponent<TowerDefense::Agents::HomeBaseAttacker>();
            e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = kind.poolCapacity;
            e.AddComponent<TowerDefense::Economy::LootDrop>();
            auto* body = e.AddComponent<engine::SphereCollider>();
            body->radius = kind.radius;
            body->center = {0.0f, kind.radius, 0.0f};
            // Shots hurt it through its body, and aim at the middle of it.
            e.AddComponent<Core::Health::DamageCollider>();
            agent->configuration.alignment = &AgentSide();
            if (kind.role == AgentRole::Attacks) AddTowerAttack(e, *agent);
            engine::Entity* aim = e.CreateChild("Aim");
            aim->transform().SetLocalPosition({0.0f, kind.radius, 0.0f});
            agent->targetTransform = &aim->transform();
            auto* look = e.AddComponent<engine::ShapeRenderer>();
            look->primitive = kind.look.primitive;
            look->color = engine::Color::FromRGBA(kind.look.rgba);
            // Drawn larger than the body that collides, so the player can follow each one.
            const glm::vec3 shown = kind.look.size * 1.6f;
            look->size = shown;
            look->offset = {0.0f, shown.y * 0.5f, 0.0f};
            auto* bar = e.AddComponent<engine::WorldBar>();
            bar->offset = {0.0f, shown.y + 0.5f, 0.0f};
            bar->width = 44;
            bar->height = 7;
            bar->hideWhenFull = true;
            e.AddComponent<TowerDefense::Effects::HealthBarLink>();
            // Its face from the icon table over the body, so each kind reads at a glance.
            auto* face = e.AddComponent<engine::WorldLabel>();
            face->icon = kind.name;
            face->iconSize = kind.role == AgentRole::Attacks ? 34.0f : 26.0f;
            face->offset = {0.0f, shown.y * 0.55f, 0.0f};
        });
        auto config = std::make_unique<AgentConfiguration>();
        config->agentName = kind.name;
        config->agentDescription = kind.description;
        config->agentTemplate = t.get();
        cat->templates.push_back(std::move(t));
        cat->configurations.push_back(std::move(config));
    }
    return cat;
}

// ---------------------------------------------------------------- level layouts

struct NodeSpec {
    std::string name;
    glm::vec2 at;  // x, z
    std::vector<std::string> next;
    bool randomChoice = false;  // pick among next by their weights, else in turn
    int weight = 1;
};

struct Layout {
    std::string scene;
    std::vector<NodeSpec> nodes;
    std::vector<std::string> starts;  // by route index
    std::string home;
    unsigned groundColor;
    PlacementLayout placement;
};

// Level1: two spawns join, then the road forks (three walkers in four take the right).
Layout Level1Layout() {
    Layout l;
    l.scene = "Level1";
    l.nodes = {
        {"SpawnWest", {-18, 34}, {"West"}},
        {"West", {-18, 14}, {"Crossing"}},
        {"SpawnEast", {18, 34}, {"East"}},
        {"East", {18, 14}, {"Crossing"}},
        {"Crossing", {0, 4}, {"ForkLeft", "ForkRight"}, true},
        {"ForkLeft", {-10, -10}, {"Home"}, false, 1},
        {"ForkRight", {10, -10}, {"Home"}, false, 3},
        {"Home", {0, -24}, {}},
    };
    l.starts = {"SpawnWest", "SpawnEast"};
    l.home = "Home";
    l.groundColor = 0x6b8e4eff;
    l.placement = Level1Placement();
    return l;
}

// Level2: a long serpentine and a short cut in from the east.
Layout Level2Layout() {
    Layout l;
    l.scene = "Level2";
    l.nodes = {
        {"SpawnNorth", {-24, 32}, {"Bend1"}}, {"Bend1", {22, 32}, {"Bend2"}},
        {"Bend2", {22, 14}, {"Bend3"}},       {"Bend3", {-22, 14}, {"Bend4"}},
        {"Bend4", {-22, -4}, {"Gate"}},       {"SpawnEast", {30, -4}, {"Gate"}},
        {"Gate", {4, -4}, {"Home"}},          {"Home", {4, -24}, {}},
    };
    l.starts = {"SpawnNorth", "SpawnEast"};
    l.home = "Home";
    l.groundColor = 0x9c8a5aff;
    l.placement = Level2Placement();
    return l;
}

glm::vec3 At(const glm::vec2& p) {
    return {p.x, 0.0f, p.y};
}

// A straight piece of road between two points, wound so that it faces up.
void AddRoad(engine::NavMeshSurface& surface, const glm::vec2& from, const glm::vec2& to) {
    const glm::vec2 dir = glm::normalize(to - from);
    const glm::vec2 side = glm::vec2(-dir.y, dir.x) * (kRoadWidth * 0.5f);
    glm::vec3 a = At(from - side), b = At(from + side), c = At(to + side), d = At(to - side);
    if (glm::cross(b - a, c - a).y < 0) std::swap(b, d);
    surface.AddQuad(a, b, c, d);

    engine::Entity* look = engine::Engine::instance().CreateEntity("Road");
    look->transform().SetPosition(At((from + to) * 0.5f) + glm::vec3(0, -0.05f, 0));
    look->transform().SetRotation(glm::angleAxis(std::atan2(dir.x, dir.y), glm::vec3(0, 1, 0)));
    auto* shape = look->AddComponent<engine::ShapeRenderer>();
    shape->primitive = engine::ShapePrimitive::Box;
    shape->color = engine::Color::FromRGBA(0x7f7f7fff);
    shape->size = {kRoadWidth, 0.1f, glm::length(to - from) + kRoadWidth};
}

void BuildLevel(const Layout& layout) {
    engine::Engine& eng = engine::Engine::instance();
    const Catalogue& cat = *TheCatalogue();

    engine::Entity* ground = eng.CreateEntity("Ground");
    auto* groundLook = ground->AddComponent<engine::ShapeRenderer>();
    groundLook->primitive = engine::ShapePrimitive::Box;
    groundLook->color = engine::Color::FromRGBA(layout.groundColor);
    groundLook->size = {80.0f, 0.1f, 80.0f};
    groundLook->offset = {0.0f, -0.2f, 4.0f};

    auto* surface = eng.CreateEntity("NavigationMesh")->AddComponent<engine::NavMeshSurface>();

    std::map<std::string, Node*> nodes;
    std::map<std::string, const NodeSpec*> specs;
    std::vector<std::pair<glm::vec2, glm::vec2>> road;
    for (const NodeSpec& nodeSpec : layout.nodes) {
        engine::Entity* e = eng.CreateEntity("Node " + nodeSpec.name);
        e->layer = kNodeLayer;
        e->transform().SetPosition(At(nodeSpec.at));
        auto* node = e->AddComponent<Node>();
        auto* volume = e->AddComponent<engine::SphereCollider>();
        volume->isTrigger = true;
        volume->radius = kAreaHalf + 0.5f;
        node->weight = nodeSpec.weight;
        auto* area = e->AddComponent<TowerDefense::MeshCreator::AreaMeshCreator>();
        area->SetOutline({{-kAreaHalf, -kAreaHalf},
                          {kAreaHalf, -kAreaHalf},
                          {kAreaHalf, kAreaHalf},
                          {-kAreaHalf, kAreaHalf}});
        node->areaMesh = area;
        auto* look = e->AddComponent<engine::ShapeRenderer>();
        look->primitive = engine::ShapePrimitive::Disc;
        look->color = engine::Color::FromRGBA(nodeSpec.name == layout.home ? 0x2e86c1ff : 0xd5d8dcff);
        look->size = {kAreaHalf * 2, 0.02f, kAreaHalf * 2};
        // Pads under the nodes keep the turns of the road walkable.
        const float pad = kRoadWidth * 0.5f + 0.5f;
        surface->AddRectangle(nodeSpec.at - glm::vec2(pad), nodeSpec.at + glm::vec2(pad), 0.0f);
        nodes[nodeSpec.name] = node;
        specs[nodeSpec.name] = &nodeSpec;
    }
    for (const NodeSpec& nodeSpec : layout.nodes) {
        if (nodeSpec.next.empty()) continue;
        Node* node = nodes[nodeSpec.name];
        TowerDefense::Nodes::NodeSelector* selector = nullptr;
        if (nodeSpec.randomChoice) {
            selector = node->entity().AddComponent<TowerDefense::Nodes::RandomNodeSelector>();
        } else {
            selector = node->entity().AddComponent<TowerDefense::Nodes::FixedNodeSelector>();
        }
        for (const std::string& next : nodeSpec.next) {
            selector->linkedNodes.push_back(nodes.at(next));
            AddRoad(*surface, nodeSpec.at, specs.at(next)->at);
            road.emplace_back(nodeSpec.at, specs.at(next)->at);
        }
    }

    // The loading screen waits, inactive, until the level number leaves this scene's range.
    engine::Entity* loading = eng.CreateEntity("LoadingScreen");
    loading->SetActive(false);
    auto* loader = loading->AddComponent<LoadScene>();
    loader->m_zsLevelInterval = kLevelIntervals;
    auto* label = loading->AddComponent<engine::WorldLabel>();
    label->text = "加载中…";
    label->fontSize = 48.0f;
    glm::vec2 mapMin(1e9f), mapMax(-1e9f);
    for (const NodeSpec& nodeSpec : layout.nodes) {
        mapMin = glm::min(mapMin, nodeSpec.at);
        mapMax = glm::max(mapMax, nodeSpec.at);
    }
    // The bench and the sell zone below the home base are part of the map the camera shows.
    for (const glm::vec2& at : {BenchSlotAt(0), BenchSlotAt(kBenchSlots - 1), SellZoneAt()}) {
        mapMin = glm::min(mapMin, at);
        mapMax = glm::max(mapMax, at);
    }
    // The build flow lives on the camera entity: its pointer rays are that camera's.
    engine::Entity* gameCamera = BuildLevelCamera(mapMin - glm::vec2(6.0f), mapMax + glm::vec2(6.0f));
    TowerDefense::UI::GameUI* buildFlow = BuildPlacement(*gameCamera, layout.placement);
    buildFlow->m_LoadScene = loader;
    // The bench and the sell zone lie beside the road: the view takes them in too.
    if (engine::Entity* areas = buildFlow->PlacementAreas.get()) {
        for (int i = 0; i < areas->transform().childCount(); ++i) {
            const glm::vec3 p = areas->transform().GetChild(i)->position();
            mapMin = glm::min(mapMin, glm::vec2(p.x, p.z) - glm::vec2(3.0f));
            mapMax = glm::max(mapMax, glm::vec2(p.x, p.z) + glm::vec2(3.0f));
        }
        // The bench's near edge (its slots are 3 deep), and a little room, stays above the
        // bottom bar.
        FitLevelCamera(*gameCamera, mapMin - glm::vec2(6.0f), mapMax + glm::vec2(6.0f),
                       BenchSlotAt(0).y - 1.9f);
    }

    LevelCoreConfig config;
    config.introSeconds = 2.0f;
    config.incomeAmount = 1;
    config.incomeRate = 1.0f;
    config.towerLibrary = GameTowerLibrary();
    config.agentConfigurations = cat.Configurations();
    config.pooled = cat.Pooled();
    for (const Core::Utilities::Poolable* shot : ShotPoolables()) config.pooled.push_back(shot);
    std::vector<engine::Ref<Node>> starts;
    for (const std::string& s : layout.starts) starts.emplace_back(nodes.at(s));
    config.addWaves = [starts](engine::Entity& level, TowerDefense::Level::WaveManager& wm) {
        auto* wave = level.AddComponent<TowerDefense::Level::TimedWave>();
        // Levels end on their eliminations only.
        wave->timeToNextWave = 0.0f;
        wave->startingNodeList = starts;
        wave->spawnInstructions.emplace_back();
        wm.waves.push_back(wave);
    };
    LevelCore core = BuildLevelCore(config);
    core.homeBase->transform().SetPosition(At(specs.at(layout.home)->at));
    core.homeBase->layer = kNodeLayer;
    auto* homeVolume = core.homeBase->AddComponent<engine::SphereCollider>();
    homeVolume->isTrigger = true;
    homeVolume->radius = 3.0f;
    DressHomeBase(*core.homeBase);

    SetUpLevelLayers();
    PlaceShotGround();
    if (DemoWeaponsEnabled()) PlaceDemoWeapons(road, kRoadWidth);
    BuildBattleHud();
    BuildTowerPanels(*buildFlow);
    BuildMainScreen();
}

}  // namespace

const std::vector<std::string>& LevelIntervals() {
    return kLevelIntervals;
}

void RegisterLevelScenes(engine::Engine& engine) {
    // Weapons first: the attacking agents carry the agents' shot.
    RegisterWeapons();
    TheCatalogue() = BuildCatalogue();
    RegisterTowers();
    engine.RegisterScene("SampleScene", [](engine::Scene&) {
        engine::Entity* e = engine::Engine::instance().CreateEntity("LoadingScreen");
        auto* loader = e->AddComponent<LoadScene>();
        loader->m_zsLevelInterval = kLevelIntervals;
        auto* label = e->AddComponent<engine::WorldLabel>();
        label->text = "加载中…";
        label->fontSize = 48.0f;
    });
    engine.RegisterScene("Level1", [](engine::Scene&) { BuildLevel(Level1Layout()); });
    engine.RegisterScene("Level2", [](engine::Scene&) { BuildLevel(Level2Layout()); });
}

}  // namespace content
