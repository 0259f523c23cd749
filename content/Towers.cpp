/*
 * Turns a table of tower kinds into entity templates and a tower library, and builds the areas on
 * which towers stand. RegisterTowers fills one catalogue that owns the templates, the level data
 * and the library; GameTowerLibrary and BuildPlacement read from it, so registration comes before
 * placement. The weapons have to be registered earlier still, because building a tower looks up
 * its shot's template and writes the tower's base damage into that shot's prototype.
 * BuildPlacement then creates pads, bench slots and the sell zone under one parent, in that order,
 * and puts the build flow on the camera entity.
 */
#include "content/Towers.h"

#include <glm/gtc/quaternion.hpp>
#include <functional>
#include <memory>

#include "content/Presentation.h"
#include "content/Weapons.h"
#include "health/Damager.h"
#include "platform/anim/animation.h"
#include "platform/core/render_data.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "towers/Affectors.h"
#include "health/DamageZone.h"
#include "towers/Launchers.h"
#include "towers/PlacementArea.h"
#include "towers/RandomAudioSource.h"
#include "towers/Targetter.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"
#include "towers/TowerPlacementGhost.h"
#include "content/MetaSprites.h"
#include "ui/level/GameUI.h"
#include "ui/level/TowerLevelU.h"

namespace content {

namespace {

using engine::Color;
using engine::Entity;
using engine::Template;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::TowerLevel;
using TowerDefense::Towers::TowerLevelData;
namespace Placement = TowerDefense::Towers::Placement;
namespace Launch = TowerDefense::Towers::Projectiles;

// Decides three things for a kind: its shot template (ShotOf), its ring's hue (RingColour) and the
// launcher added in AddLevelTemplate. The first two fall back to a default for an unlisted value,
// but the launcher switch has no default, so a new weapon needs its own case there or the level
// gets no launcher.
enum class Weapon { Homing, Ballistic, Slowing, Poisoning, Storm };

// One tower kind: what the library lists and what the window shows of it.
struct TowerKind {
    // Names the tower's template and, with "Level" and "Ghost" appended, its other two templates.
    // It is also the key of its icon, so a rename reaches all of these.
    const char* towerName;
    const char* cnName;
    const char* glyph;  // the character on its body, its icon in the window
    // Together with TypeIndex this tells the kinds apart: MachineGunTower is 0/0 and StormTower
    // 0/1, a second model of the same type.
    int TypeLevel;
    int TypeIndex;
    Weapon weapon;
    float damage;  // the base damage of its shot; the profile scales it by level and stars
    float fireRate;
    // The radius of the trigger sphere in which the targetter looks for agents.
    float range;
    // Goes both into the level data and into the tower's own configuration, so the two start out
    // equal.
    int health;
    unsigned bodyRgba, topRgba;
    engine::ShapePrimitive top;
};

// Rows join the library in this order. Each row has a weapon of its own, and that matters: damage
// is stored in the shot's shared prototype, so if two rows used the same weapon, the later row's
// damage would replace the earlier one's.
const TowerKind kKinds[] = {
    {"MachineGunTower", "机枪塔", "枪", 0, 0, Weapon::Homing, 10, 2.5f, 9, 120, 0x5d6d7eff,
     0xaeb6bfff, engine::ShapePrimitive::Box},
    {"CannonTower", "加农炮塔", "炮", 1, 0, Weapon::Ballistic, 22, 0.8f, 11, 160, 0x8d6e63ff,
     0x4e342eff, engine::ShapePrimitive::Sphere},
    {"FrostTower", "寒冰塔", "冰", 2, 0, Weapon::Slowing, 12, 1.5f, 9, 120, 0x3498dbff,
     0xd6eaf8ff, engine::ShapePrimitive::Sphere},
    {"VenomTower", "毒液塔", "毒", 3, 0, Weapon::Poisoning, 16, 1.6f, 9, 120, 0x27ae60ff,
     0xabebc6ff, engine::ShapePrimitive::Cylinder},
    {"StormTower", "风暴塔", "电", 0, 1, Weapon::Storm, 8, 1.0f, 10, 140, 0x7d3c98ff,
     0xd2b4deff, engine::ShapePrimitive::Sphere},
};

constexpr float kPadSize = 3.4f;

// Springs up when bought or merged, settles when put down.
std::shared_ptr<const engine::AnimatorController> TowerAnimator() {
    // Built on the first call and then shared by the turrets of all kinds. It is handed out as
    // const because a change would show on each of them.
    static std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "Tower";
        // Declares each name in the tower's list as a trigger parameter. The transitions below
        // refer to triggers by plain strings, so their spelling has to agree with that list.
        for (const char* trigger : Tower::MPTypeString)
            c->parameters.push_back({trigger, engine::AnimatorController::ParamType::Trigger, 0});
        auto pop = std::make_shared<engine::AnimationClip>();
        pop->name = "pop";
        pop->length = 0.35f;
        // Keys are time and scale: 60% at the start, an overshoot to 120% at 0.2, and exactly 1 at
        // 0.35, the clip's end, so that going back to idle causes no jump in size.
        pop->scale = {{0, glm::vec3(0.6f)}, {0.2f, glm::vec3(1.2f)}, {0.35f, glm::vec3(1)}};
        auto recoil = std::make_shared<engine::AnimationClip>();
        recoil->name = "recoil";
        recoil->length = 0.12f;
        // The barrel points along +z, so -0.15 on z is a kick backwards. The last key returns to
        // zero, which leaves the turret where the next recoil starts.
        recoil->position = {{0, glm::vec3(0)}, {0.05f, glm::vec3(0, 0, -0.15f)}, {0.12f, glm::vec3(0)}};
        c->states = {{"idle", nullptr, 1}, {"pop", pop, 1}, {"recoil", recoil, 1}};
        c->defaultState = "idle";
        using Mode = engine::AnimatorController::Condition::Mode;
        // Four different events share the one pop clip, while an attack has its own recoil.
        for (const char* trigger : {"buy", "toone", "inbattle", "returnidle"})
            c->transitions.push_back({"", "pop", {{trigger, Mode::If, 0}}, false, 1});
        c->transitions.push_back({"", "recoil", {{"attack", Mode::If, 0}}, false, 1});
        // Both clips go back to idle without a condition, unlike the transitions above, so no
        // trigger has to be raised to end them.
        c->transitions.push_back({"pop", "idle", {}, true, 1});
        c->transitions.push_back({"recoil", "idle", {}, true, 1});
        return c;
    }();
    return controller;
}

// Keeps the bar above a tower at the tower's health.
class TowerHealthBar final : public engine::Component {
public:
    engine::Ref<Tower> tower;
    engine::Ref<engine::WorldBar> bar;
    void OnTick() override {
        Tower* t = tower.get();
        engine::WorldBar* b = bar.get();
        // With either end of the link gone, the bar simply keeps its last fill.
        if (!t || !b) return;
        const float max = t->configuration.maxHealth;
        // A maximum of zero gives an empty bar instead of a division by zero. For example, 30 of
        // 120 health fills a quarter of it.
        b->fill = max > 0 ? t->configuration.currentHealth / max : 0;
    }
};

// Owns what the library and the raw pointers below refer to. The library is declared after the
// templates and is therefore destroyed before them, so the tower prototypes it lists outlive it.
struct TowerCatalogue {
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<std::unique_ptr<TowerLevelData>> levelData;
    TowerDefense::Towers::TowerLibrary library;
    const Template* padTile = nullptr;
    const Template* benchTile = nullptr;
    const Template* levelLabel = nullptr;
    const Template* mergeEffect = nullptr;
};

// Returns the slot itself, so that RegisterTowers can replace what it holds; it is empty until
// then.
std::unique_ptr<TowerCatalogue>& TheTowers() {
    static std::unique_ptr<TowerCatalogue> catalogue;
    return catalogue;
}

// The returned pointer stays good as more templates are added: the vector moves its unique_ptrs
// when it grows, not the templates they own.
Template* Add(TowerCatalogue& cat, const std::string& name, Template::Build build) {
    cat.templates.push_back(std::make_unique<Template>(name, std::move(build)));
    return cat.templates.back().get();
}

// Gives null while no weapons are registered, since Shots then returns an empty set;
// AddTowerTemplate checks for that. The return after the switch covers values outside the enum.
const Template* ShotOf(Weapon weapon) {
    const ShotTemplates& shots = Shots();
    switch (weapon) {
        case Weapon::Homing:
            return shots.homing;
        case Weapon::Ballistic:
            return shots.ballistic;
        case Weapon::Slowing:
            return shots.slowing;
        case Weapon::Poisoning:
            return shots.poisoning;
        case Weapon::Storm:
            return shots.wobbling;
    }
    return shots.homing;
}

// A range ring bright enough to read on the grass and the road, one hue per weapon.
Color RingColour(Weapon weapon) {
    switch (weapon) {
        case Weapon::Homing:
            return Color::FromRGBA(0xffd54fff);
        case Weapon::Ballistic:
            return Color::FromRGBA(0xff8a65ff);
        case Weapon::Slowing:
            return Color::FromRGBA(0x81d4faff);
        case Weapon::Poisoning:
            return Color::FromRGBA(0xc5e1a5ff);
        case Weapon::Storm:
            return Color::FromRGBA(0xe1bee7ff);
    }
    return Color{1, 1, 1, 1};
}

// The model of a kind: a body, a top of its own shape and colour, and its character.
void AddModel(Entity& level, const TowerKind& kind) {
    // The body is 1.4 high and raised by half of that, so it stands on the ground with its upper
    // face at 1.4.
    auto* body = level.AddComponent<engine::ShapeRenderer>();
    body->primitive = engine::ShapePrimitive::Cylinder;
    body->color = Color::FromRGBA(kind.bodyRgba);
    body->size = {2.6f, 1.4f, 2.6f};
    body->offset = {0, 0.7f, 0};
    Entity* top = level.CreateChild("Top");
    auto* topLook = top->AddComponent<engine::ShapeRenderer>();
    topLook->primitive = kind.top;
    topLook->color = Color::FromRGBA(kind.topRgba);
    // A cylinder 1.0 high centred at 1.9 begins at 1.4, right on the body. The other shapes are
    // 1.6 high, begin at 1.1 and so sink 0.3 into it, which keeps a sphere from appearing to
    // balance on a point.
    topLook->size = kind.top == engine::ShapePrimitive::Cylinder ? glm::vec3(1.5f, 1.0f, 1.5f)
                                                                  : glm::vec3(1.6f);
    topLook->offset = {0, 1.9f, 0};
    auto* mark = top->AddComponent<engine::WorldLabel>();
    mark->text = kind.glyph;  // where the icon font has no picture
    mark->icon = kind.towerName;
    mark->iconSize = 26.0f;
    mark->fontSize = 13.0f;
    mark->color = Color::FromRGBA(0x1b2631ff);
    mark->offset = {0, 2.9f, 0};
}

// The level entity: the model, a range volume with its targetter, the turret that aims and
// recoils, the attack affector and its launcher, and the shot's sound.
const Template* AddLevelTemplate(TowerCatalogue& cat, const TowerKind& kind,
                                 const Template* ghost, const TowerLevelData* data) {
    // The capture copies the table row and the two pointers, because the build function is kept in
    // the template and runs after this call's references are gone. The ghost and the level data
    // belong to the catalogue.
    return Add(cat, std::string(kind.towerName) + "Level", [=](Entity& e) {
        auto* level = e.AddComponent<TowerLevel>();
        level->towerGhostTemplate = ghost;
        level->levelData = data;
        AddModel(e, kind);

        Entity* range = e.CreateChild("Range");
        // SetUpLevelLayers lets this layer meet agents and nothing else, so the volume does not
        // react to shots, ground or other towers.
        range->layer = Layers::kRanges;
        // The sphere's centre is 1.6 above the ground, so its circle at ground level is slightly
        // smaller than the range: for 9 it is the root of 81 - 2.56, about 8.86.
        range->transform().SetLocalPosition({0, 1.6f, 0});
        auto* volume = range->AddComponent<engine::SphereCollider>();
        volume->isTrigger = true;
        volume->radius = kind.range;
        auto* targetter = range->AddComponent<TowerDefense::Targetting::Targetter>();
        targetter->attachedCollider = volume;
        targetter->searchRate = 0.2f;

        Entity* turret = range->CreateChild("Turret");
        auto* barrel = turret->AddComponent<engine::ShapeRenderer>();
        barrel->primitive = engine::ShapePrimitive::Box;
        barrel->color = Color::FromRGBA(0x2c3e50ff);
        barrel->size = kind.weapon == Weapon::Ballistic ? glm::vec3(0.5f, 0.5f, 1.1f)
                                                        : glm::vec3(0.25f, 0.25f, 1.3f);
        barrel->offset = {0, 0, 0.6f};
        auto* animator = turret->AddComponent<engine::Animator>();
        animator->controller = TowerAnimator();
        // The targetter turns this child and not the range entity. The muzzle hangs below the
        // turret, so shots start where the barrel points.
        targetter->turret = &turret->transform();
        Entity* muzzle = turret->CreateChild("Muzzle");
        // Just past the barrel's front end, which is at 0.6 + 1.3 / 2 = 1.25, or at 1.15 for the
        // thicker ballistic barrel.
        muzzle->transform().SetLocalPosition({0, 0, 1.3f});

        // The affector, its targetter and the launcher added below sit on the same entity. The
        // affector holds what to fire and how often, and the launcher decides how the shot leaves.
        auto* attack = range->AddComponent<TowerDefense::Affectors::AttackAffector>();
        attack->fireRate = kind.fireRate;
        attack->towerTargetter = targetter;
        attack->epicenter = &range->transform();
        attack->projectilePoints.emplace_back(&muzzle->transform());
        attack->radiusEffectColor = RingColour(kind.weapon);
        attack->animatorTurret = animator;
        attack->projectile = ShotOf(kind.weapon);
        // The launcher has to suit the shot that ShotOf chose. The slowing shot flies like the
        // homing one and shares its launcher, while the poisoning shot has no flying body and
        // needs the hitscan launcher.
        switch (kind.weapon) {
            case Weapon::Homing:
            case Weapon::Slowing:
                range->AddComponent<Launch::HomingLauncher>();
                break;
            case Weapon::Ballistic:
                range->AddComponent<Launch::BallisticLauncher>();
                break;
            case Weapon::Poisoning:
                range->AddComponent<Launch::HitscanLauncher>();
                break;
            case Weapon::Storm:
                // The storm tower fires at each target in range instead of one, which is why the
                // pool of its wobbling shot is the largest among the shots.
                attack->isMultiAttack = true;
                range->AddComponent<Launch::SuperTowerLauncher>();
                break;
        }
        auto* voice = range->AddComponent<engine::AudioSource>();
        voice->volume = 0.3f;
        auto* shotSound = range->AddComponent<TowerDefense::Towers::RandomAudioSource>();
        // With a single clip in the weighted list, the weight of 1 has nothing to compete with; it
        // begins to count when a second clip is added.
        shotSound->clips.weightedItems.push_back({Sound("shot"), 1});
        shotSound->m_Source = voice;
        attack->randomAudioSource = shotSound;
    });
}

const Template* AddGhostTemplate(TowerCatalogue& cat, const TowerKind& kind) {
    return Add(cat, std::string(kind.towerName) + "Ghost", [kind](Entity& e) {
        // This layer is cut off from all others in SetUpLevelLayers, so carrying a ghost across
        // agents or towers causes no contacts despite its collider.
        e.layer = Layers::kGhost;
        e.AddComponent<TowerDefense::Towers::TowerPlacementGhost>();
        auto* look = e.AddComponent<engine::ShapeRenderer>();
        look->primitive = engine::ShapePrimitive::Cylinder;
        Color c = Color::FromRGBA(kind.bodyRgba);
        // Replaces the table colour's opacity, so that what lies under a carried tower shows
        // through.
        c.a = 0.45f;
        look->color = c;
        look->size = {2.6f, 2.2f, 2.6f};
        look->offset = {0, 1.1f, 0};
        auto* body = e.AddComponent<engine::SphereCollider>();
        body->isTrigger = true;
        body->radius = 1.2f;
        body->center = {0, 1, 0};
    });
}

// Builds in order of dependence: level data, ghost, level, tower. Each later template captures
// pointers to the earlier ones.
void AddTowerTemplate(TowerCatalogue& cat, const TowerKind& kind) {
    auto data = std::make_unique<TowerLevelData>();
    data->description = std::string(kind.cnName);
    data->cost = 4;
    data->sell = 2;
    data->maxHealth = data->startingHealth = kind.health;
    data->icon = kind.towerName;  // its row of the icon table
    // Taken before the move, after which data is null. The object itself stays in place, owned by
    // the catalogue.
    const TowerLevelData* levelData = data.get();
    cat.levelData.push_back(std::move(data));
    // Writes the base damage into the prototype of the shot this kind fires, for example 22 into
    // the ballistic one for CannonTower. Without registered weapons there is no prototype and the
    // step is skipped, so the weapons have to come first.
    if (auto* damager = ShotOf(kind.weapon)
                            ? ShotOf(kind.weapon)->GetPrototypeComponent<Core::Health::Damager>()
                            : nullptr)
        damager->damage = kind.damage;
    const Template* ghost = AddGhostTemplate(cat, kind);
    const Template* level = AddLevelTemplate(cat, kind, ghost, levelData);
    // The entity is named as the tower: the profile keys fragments and science by that name.
    const Template* t = Add(cat, kind.towerName, [=](Entity& e) {
        e.layer = Layers::kTowers;
        auto* tower = e.AddComponent<Tower>();
        tower->levels = {level};
        tower->TypeLevel = kind.TypeLevel;
        tower->TypeIndex = kind.TypeIndex;
        tower->towerName = kind.towerName;
        tower->cnName = kind.cnName;
        tower->HeadSprite = kind.towerName;  // its row of the icon table
        tower->dimensions = {1, 1};
        tower->enemyLayerMask = engine::LayerMaskOf(Layers::kAgents);
        tower->configuration.alignment = &TowerSide();
        tower->configuration.maxHealth = tower->configuration.startingHealth =
            static_cast<float>(kind.health);
        auto* body = e.AddComponent<engine::BoxCollider>();
        // Leaves (3.4 - 2.6) / 2 = 0.4 of the pad free on each side. The obstacle below has the
        // same size and centre, so what blocks the road matches what can be hit.
        body->size = {2.6f, 2.4f, 2.6f};
        body->center = {0, 1.2f, 0};
        // Attacking agents' shots hurt it through its body.
        e.AddComponent<Core::Health::DamageCollider>();
        // Standing on a road, it cuts the road: walkers must go round or break it.
        auto* obstacle = e.AddComponent<engine::NavMeshObstacle>();
        obstacle->size = {2.6f, 2.4f, 2.6f};
        obstacle->center = {0, 1.2f, 0};
        Entity* bar = e.CreateChild("HealthBar");
        auto* worldBar = bar->AddComponent<engine::WorldBar>();
        worldBar->offset = {0, 3.0f, 0};
        worldBar->width = 36;
        worldBar->height = 5;
        // Keeps undamaged towers free of bars; one appears with the first loss of health.
        worldBar->hideWhenFull = true;
        auto* feed = bar->AddComponent<TowerHealthBar>();
        feed->tower = tower;
        feed->bar = worldBar;
        // Stands in until the first level replaces it.
        e.CreateChild("Placeholder");
    });
    // The library refers to the Tower inside the template's prototype, so it stays usable as long
    // as the catalogue that owns the template.
    cat.library.Add(t->GetPrototypeComponent<Tower>());
}

std::unique_ptr<TowerCatalogue> BuildTowers() {
    auto cat = std::make_unique<TowerCatalogue>();
    for (const TowerKind& kind : kKinds) AddTowerTemplate(*cat, kind);
    // Called after the loop, so that it works on the complete list of towers.
    cat->library.OnAfterDeserialize();

    cat->padTile = Add(*cat, "PadTile", [](Entity& e) {
        auto* tile = e.AddComponent<Placement::PlacementTile>();
        auto* look = e.AddComponent<engine::ShapeRenderer>();
        look->primitive = engine::ShapePrimitive::Disc;
        // The disc is 3.23 across on a pad of 3.4, so a thin rim of the pad's own colour, which
        // tells road from grass, stays visible.
        look->size = {kPadSize * 0.95f, 0.02f, kPadSize * 0.95f};
        tile->tileRenderer = look;
        tile->emptyMaterial = Color::FromRGBA(0x82e0aaff);
        tile->filledMaterial = Color::FromRGBA(0x1e8449ff);
        // Starts in the empty colour, so that a new tile already looks right before its state
        // first changes.
        look->color = *tile->emptyMaterial;
    });
    // A bench slot's tile is its closed cover: shown while the slot is closed.
    cat->benchTile = Add(*cat, "BenchTile", [](Entity& e) {
        auto* tile = e.AddComponent<Placement::PlacementTile>();
        auto* look = e.AddComponent<engine::ShapeRenderer>();
        look->primitive = engine::ShapePrimitive::Box;
        look->size = {kPadSize * 0.9f, 0.3f, kPadSize * 0.9f};
        look->offset = {0, 0.15f, 0};
        tile->tileRenderer = look;
        // Both states look alike because this cover tells closed from open, not empty from filled.
        tile->emptyMaterial = tile->filledMaterial = Color::FromRGBA(0x424949ff);
        look->color = *tile->emptyMaterial;
        auto* lock = e.AddComponent<engine::WorldLabel>();
        lock->text = "未开放";
        lock->fontSize = 10.0f;
        lock->color = Color::FromRGBA(0xd5d8dcff);
        lock->offset = {0, 0.4f, 0};
    });
    cat->levelLabel = Add(*cat, "TowerLevelLabel", [](Entity& e) {
        auto* label = e.AddComponent<engine::WorldLabel>();
        label->fontSize = 15.0f;
        label->color = Color::FromRGBA(0xf7dc6fff);
        label->offset = {0, 0, 0};
        e.AddComponent<TowerDefense::UI::TowerLevelU>()->label = label;
    });
    return cat;
}

// firstChild makes what the build flow expects as the area's first child (the bench's merge
// effect, the sell zone's highlight), before the area's own tile joins it.
Entity* MakeArea(Entity& parent, const std::string& name, const glm::vec2& at,
                 Placement::TowePlacementStatus status, const Template* tile, unsigned rgba,
                 const std::function<void(Entity&)>& firstChild = nullptr) {
    Entity* e = engine::Engine::instance().CreateEntity(name, &parent.transform());
    // Filled in before it comes alive, also when built into a live scene.
    e->SetActive(false);
    e->layer = Layers::kPlacement;
    // Layout points are ground coordinates: their second number is the world's z, not its height.
    e->transform().SetPosition({at.x, 0.0f, at.y});
    auto* area = e->AddComponent<Placement::SingleTowerPlacementArea>();
    area->towePlacementStatus = status;
    // The sell zone passes null here and so has no tile laid on it.
    area->placementTileTemplate = area->placementTileTemplateMobile = tile;
    auto* volume = e->AddComponent<engine::BoxCollider>();
    volume->isTrigger = true;
    volume->size = {kPadSize, 0.4f, kPadSize};
    volume->center = {0, 0.2f, 0};
    auto* look = e->AddComponent<engine::ShapeRenderer>();
    look->primitive = engine::ShapePrimitive::Box;
    look->color = Color::FromRGBA(rgba);
    // Its top stays under the tile laid on it (0.05 up), above the road's.
    look->size = {kPadSize, 0.08f, kPadSize};
    // Half of 0.08 above -0.02 puts the top at 0.02.
    look->offset = {0, -0.02f, 0};
    if (firstChild) firstChild(*e);
    e->SetActive(true);
    return e;
}

}  // namespace

void RegisterTowers() {
    // The new catalogue is complete before the old one is freed. After a second call, pointers
    // into the earlier library or its templates are dangling. If the weapons are registered again,
    // this has to follow, since their new prototypes lack the towers' damage.
    TheTowers() = BuildTowers();
}

const TowerDefense::Towers::TowerLibrary* GameTowerLibrary() {
    return TheTowers() ? &TheTowers()->library : nullptr;
}

glm::vec2 BenchSlotAt(int i) {
    // Centres the ten slots on x = 0: slot 0 is at -16.65 and slot 9 at -16.65 + 33.3 = 16.65.
    return {-16.65f + 3.7f * i, -30.0f};
}

glm::vec2 SellZoneAt() {
    // On the bench's line, 4.95 from the last slot's centre, so a gap of 1.55 separates their
    // edges and the larger highlight does not reach the bench.
    return {21.6f, -30.0f};
}

PlacementLayout Level1Placement() {
    PlacementLayout l;
    // The position in this list is the area's index, which saved towers are recorded by. With
    // eight pads the bench starts at index 8 and the sell zone is 18, so adding, removing or
    // reordering pads shifts what a save refers to.
    l.pads = {{-18, 22}, {18, 22}, {-12.5f, 26}, {12.5f, 26},
              {-6, 11},  {6, 11},  {0, -5},      {0, -16}};
    l.padOnRoad = {true, true, false, false, false, false, false, false};
    return l;
}

PlacementLayout Level2Placement() {
    PlacementLayout l;
    // Eight pads with the two road pads first, as in Level1Placement, so an index means the same
    // kind of area in both levels.
    l.pads = {{0, 32}, {-22, 5}, {0, 23}, {12, 23}, {-12, 23}, {0, 5}, {12, 5}, {9, -14}};
    l.padOnRoad = {true, true, false, false, false, false, false, false};
    return l;
}

TowerDefense::UI::GameUI* BuildPlacement(engine::Entity& camera, const PlacementLayout& layout) {
    engine::Engine& eng = engine::Engine::instance();
    // RegisterTowers has to have run by now, because the catalogue is dereferenced here.
    TowerCatalogue& cat = *TheTowers();
    Entity* parent = eng.CreateEntity("PlacementAreas");
    int n = 0;
    for (size_t i = 0; i < layout.pads.size(); ++i) {
        // A flag list shorter than the pads is allowed: pads without an entry count as off the
        // road. The flag changes nothing but the pad's colour.
        const bool road = i < layout.padOnRoad.size() && layout.padOnRoad[i];
        MakeArea(*parent, "Pad" + std::to_string(n++), layout.pads[i],
                 Placement::TowePlacementStatus::normal, cat.padTile,
                 road ? 0x9a9a9aff : 0xb9a37dff);
    }
    for (int i = 0; i < kBenchSlots; ++i) {
        const glm::vec2 at(BenchSlotAt(i));
        MakeArea(*parent, "Bench" + std::to_string(i), at, Placement::TowePlacementStatus::ready,
                 cat.benchTile, 0xe5d3b3ff, [&](Entity& slot) {
                     // The merge effect plays on the slot where two towers became one.
                     Entity* fx = eng.CreateEntity("MergeEffect", &slot.transform());
                     fx->transform().SetLocalPosition({0, 1.5f, 0});
                     auto* burst = fx->AddComponent<engine::ParticleSystem>();
                     burst->loop = false;
                     // The burst waits until it is played. With no continuous rate, each play
                     // gives one puff of 24 particles.
                     burst->playOnAwake = false;
                     burst->duration = 0.3f;
                     burst->rateOverTime = 0;
                     burst->bursts = {{0.0f, 24}};
                     burst->startLifetime = 0.5f;
                     burst->startSpeed = 4;
                     burst->startColor = Color::FromRGBA(0xf9e79fff);
                     burst->shape = engine::ParticleSystem::ShapeKind::Sphere;
                 });
    }
    Entity* sell = MakeArea(*parent, "SellZone", SellZoneAt(),
                            Placement::TowePlacementStatus::Sell, nullptr, 0xc0392bff,
                            [&](Entity& zone) {
                                // Lit while a carried tower is over the zone.
                                Entity* highlight =
                                    eng.CreateEntity("SellHighlight", &zone.transform());
                                auto* glow = highlight->AddComponent<engine::ShapeRenderer>();
                                glow->primitive = engine::ShapePrimitive::Disc;
                                glow->color = Color::FromRGBA(0xf1948aff);
                                glow->size = {kPadSize * 1.4f, 0.02f, kPadSize * 1.4f};
                                // The highlight is switched off on its own, so it stays dark when
                                // MakeArea activates the zone around it.
                                highlight->SetActive(false);
                            });
    auto* sellLabel = sell->AddComponent<engine::WorldLabel>();
    sellLabel->text = "出售";
    sellLabel->fontSize = 20.0f;
    sellLabel->offset = {0, 0.5f, 0};

    auto* ui = camera.AddComponent<TowerDefense::UI::GameUI>();
    ui->PlacementAreas = parent;
    // Separate masks keep the three kinds of pick apart: areas, tower bodies and the ground. One
    // ray can then pass through a tower to the pad beneath it.
    ui->placementAreaMask = engine::LayerMaskOf(Layers::kPlacement);
    ui->towerSelectionLayer = engine::LayerMaskOf(Layers::kTowers);
    ui->ghostWorldPlacementMask = engine::LayerMaskOf(Layers::kEnvironment);
    ui->mTowerLevelUi = cat.levelLabel;
    ui->slowFxTemplate = Shots().statusEffect;
    AssignMetaSprites(*ui);
    // Built into a live scene (a test), the build flow came alive before it knew its areas.
    if (ui->created()) ui->ScanPlacementAreas();
    return ui;
}

}  // namespace content
