/*
 * Builds the templates of shots, trails and effects, decides which physics layers may meet, and
 * can line a road with demonstration towers. RegisterWeapons fills one catalogue; Shots and
 * ShotPoolables read it and give empty results before that. A flying shot is put together in a
 * fixed order: the common parts, then its movement and special damage, and the return to the pool
 * last, so that the other parts see a contact first. Library towers and demonstration towers fire
 * the same templates, and both use the two alignments kept here.
 */
#include "content/Weapons.h"

#include <cmath>
#include <memory>
#include <string>

#include "agents/EffectDamagers.h"
#include "content/Presentation.h"
#include "content/StatusLooks.h"
#include "effects/PoolableEffect.h"
#include "effects/ProjectileEffect.h"
#include "health/DamageZone.h"
#include "health/Damager.h"
#include "health/HitscanAttack.h"
#include "health/Projectiles.h"
#include "health/ShotLifetime.h"
#include "health/SplashDamager.h"
#include "level/LevelManager.h"
#include "platform/core/render_data.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "progression/GameManager.h"
#include "towers/Affectors.h"
#include "towers/Launchers.h"
#include "towers/RandomAudioSource.h"
#include "towers/SlowAffector.h"
#include "towers/Targetter.h"
#include "towers/Tower.h"

namespace content {

namespace {

using engine::Color;
using engine::Entity;
using engine::Template;
namespace Proj = Core::Projectiles;
namespace Health = Core::Health;
namespace Launch = TowerDefense::Towers::Projectiles;

// Each alignment stores the address of the other, so a copy would still point into the original.
// That is why there is one shared object, handed out by reference.
struct Sides {
    Core::Health::SimpleAlignment towers, agents;
    // Towers harm agents, and attacking agents harm towers.
    Sides() {
        towers.opponents = {&agents};
        agents.opponents = {&towers};
    }
};
Sides& TheSides() {
    // Created on first use and kept to the end of the program, so the addresses stored in
    // templates and towers survive a new registration of the weapons.
    static Sides sides;
    return sides;
}

// Stored and reported here; PlaceDemoWeapons does not look at it, so the caller decides whether to
// place the towers.
bool g_DemoWeapons = false;
// Zero stands for the default of one tower per road segment.
int g_DemoWeaponCount = 0;

// The pointers in shots refer to entries of templates, so the two have to live and be replaced
// together.
struct WeaponCatalogue {
    std::vector<std::unique_ptr<Template>> templates;
    ShotTemplates shots;
};
std::unique_ptr<WeaponCatalogue>& TheWeapons() {
    static std::unique_ptr<WeaponCatalogue> catalogue;
    return catalogue;
}

// What every flying shot carries: a pool, its tower's damage, a small body that hits once and
// goes back, a life span and its look.
void FlyingShot(Entity& e, const Template* hitEffect, unsigned rgba, float size, bool gravity,
                int poolCapacity) {
    // Sets the values for a tower's shot. The agents' shot calls this too and then overrides the
    // layer, the alignment and the damage, so those changes have to come after this call.
    e.layer = Layers::kShots;
    e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = poolCapacity;
    auto* d = e.AddComponent<Health::Damager>();
    d->alignment = &TheSides().towers;
    d->collisionParticles = hitEffect;
    // The size is a diameter: 0.25 gives a hitting radius of 0.125, while the ball drawn below is
    // 0.55 across.
    e.AddComponent<engine::SphereCollider>()->radius = size * 0.5f;
    auto* body = e.AddComponent<engine::Rigidbody>();
    body->mass = 0.2f;
    // Only the ballistic shot turns this on, because it needs an arc; the others steer or fly
    // straight.
    body->useGravity = gravity;
    body->freezeRotation = true;
    // A step moves a shot less than its radius plus an agent's: no need to sweep.
    body->collisionDetectionMode = engine::CollisionDetectionMode::Discrete;
    auto* look = e.AddComponent<engine::ShapeRenderer>();
    look->primitive = engine::ShapePrimitive::Sphere;
    look->color = Color::FromRGBA(rgba);
    // Drawn larger than it hits: at the distance the level is seen from, a shot the size of its
    // body would be a pixel or two.
    look->size = glm::vec3(size * 2.2f);
    // Ends a shot that touches nothing, so that it does not stay out of its pool. Even the slowest
    // shot, at speed 12, could cover 48 units in this time, far beyond the longest tower range of
    // 11.
    e.AddComponent<Health::SelfDestroyTimer>()->time = 4;
}

// The streak behind a flying shot: a pooled effect of its own that follows the shot and, when
// the shot hits, fades out where it ended instead of vanishing with it.
void WithTrail(Entity& e, const Template* trail) {
    e.AddComponent<TowerDefense::Effects::ProjectileEffect>()->effectTemplate = trail;
}

// Last, so that the shot's other parts hear of the contact before it goes back to its pool.
void BackToPoolOnContact(Entity& e) {
    // The height limit is for a shot that leaves the ground's edge and keeps falling. The ground's
    // top is at 0, so ordinary landings end by contact long before it.
    e.AddComponent<Health::ContactDestroyer>()->yDestroyPoint = -20;
}

void HitscanShot(Entity& e, const Template* hitEffect, unsigned rgba, int poolCapacity) {
    // Unlike a flying shot it gets no collider, rigid body or life timer: the hit comes from the
    // HitscanAttack after its delay, not from a contact. The flat disc is merely its mark.
    e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = poolCapacity;
    auto* d = e.AddComponent<Health::Damager>();
    d->alignment = &TheSides().towers;
    d->collisionParticles = hitEffect;
    e.AddComponent<Launch::HitscanAttack>()->delay = 0.15f;
    auto* look = e.AddComponent<engine::ShapeRenderer>();
    look->primitive = engine::ShapePrimitive::Disc;
    look->color = Color::FromRGBA(rgba);
    look->size = glm::vec3(0.5f, 0.02f, 0.5f);
}

// The build functions below capture pointers returned here. They stay good while the list grows,
// because the vector moves its unique_ptrs and not the templates.
Template* Add(WeaponCatalogue& cat, const std::string& name, Template::Build build) {
    cat.templates.push_back(std::make_unique<Template>(name, std::move(build)));
    return cat.templates.back().get();
}

const Template* ShotTrail(WeaponCatalogue& cat, const std::string& name, unsigned rgba,
                          float size) {
    // Captures plain copies, since the build function is kept and outlives this call.
    return Add(cat, name + "Trail", [rgba, size](Entity& e) {
        // A streak outlives its shot: a block of towers firing into a crowd keeps more than
        // sixteen alive.
        e.AddComponent<TowerDefense::Effects::PoolableEffect>()->initialPoolCapacity = 32;
        auto* trail = e.AddComponent<engine::TrailRenderer>();
        trail->time = 0.3f;
        // A 0.25 shot gets a streak 0.4 wide, narrower than its drawn ball of 0.55, so the streak
        // seems to come out from behind it.
        trail->startWidth = size * 1.6f;
        trail->startColor = Color::FromRGBA(rgba);
        // The same hue with zero opacity, so the tail fades out instead of shifting to another
        // colour.
        trail->endColor = Color{trail->startColor.r, trail->startColor.g, trail->startColor.b, 0};
        // Long enough for the streak to shrink to nothing behind the point of impact.
        e.AddComponent<Health::SelfDestroyTimer>()->time = trail->time + 0.05f;
    });
}

std::unique_ptr<WeaponCatalogue> BuildWeapons() {
    auto cat = std::make_unique<WeaponCatalogue>();
    ShotTemplates& s = cat->shots;
    // The status and hit effects are made before the shots because the shots' build functions
    // capture these pointers by value; made later, they would be captured before they had a value.
    const Template* status = s.statusEffect = Add(*cat, "StatusEffect", BuildStatusEffect);
    const Template* hit = s.hitEffect = Add(*cat, "HitEffect", [](Entity& e) {
        // Every hit of every tower bursts: fifty towers keep some sixty alive.
        e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 64;
        auto* p = e.AddComponent<engine::ParticleSystem>();
        p->loop = false;
        p->duration = 0.2f;
        p->rateOverTime = 0;
        p->bursts = {{0.0f, 12}};
        p->startLifetime = 0.35f;
        p->startSpeed = 3;
        p->shape = engine::ParticleSystem::ShapeKind::Sphere;
        // Longer than the 0.35 a particle lives. The burst comes at the very start, so its
        // particles are gone before the effect goes back to the pool.
        e.AddComponent<Health::SelfDestroyTimer>()->time = 0.6f;
    });
    // The trail's template is created in the capture, so it is made once at registration and
    // stands before its shot in the catalogue. The shots below follow the same pattern.
    s.linear = Add(*cat, "LinearShot",
                   [hit, trail = ShotTrail(*cat, "LinearShot", 0xf7dc6fff, 0.25f)](Entity& e) {
                       FlyingShot(e, hit, 0xf7dc6fff, 0.25f, false, 8);
                       WithTrail(e, trail);
                       e.AddComponent<Proj::LinearProjectile>()->startSpeed = 16;
                       BackToPoolOnContact(e);
                   });
    s.homing = Add(*cat, "HomingShot",
                   [hit, trail = ShotTrail(*cat, "HomingShot", 0x5dade2ff, 0.25f)](Entity& e) {
                       FlyingShot(e, hit, 0x5dade2ff, 0.25f, false, 16);
                       WithTrail(e, trail);
                       auto* p = e.AddComponent<Proj::HomingLinearProjectile>();
                       p->startSpeed = 14;
                       // Aims ahead of a moving agent, so that the shot meets it instead of
                       // trailing behind.
                       p->leadTarget = true;
                       BackToPoolOnContact(e);
                   });
    s.wobbling = Add(*cat, "WobblingShot",
                     [hit, trail = ShotTrail(*cat, "WobblingShot", 0xbb8fceff, 0.3f)](Entity& e) {
                         // One shot per target in range: more in flight than the others.
                         FlyingShot(e, hit, 0xbb8fceff, 0.3f, false, 32);
                         WithTrail(e, trail);
                         auto* p = e.AddComponent<Proj::WobblingHomingProjectile>();
                         p->startSpeed = 12;
                         p->wobbleTimeRange = {0.3f, 0.6f};
                         BackToPoolOnContact(e);
                     });
    s.ballistic = Add(*cat, "BallisticShot",
                      [hit, trail = ShotTrail(*cat, "BallisticShot", 0x7b7d7dff, 0.4f)](Entity& e) {
                          // The one shot built with gravity. Speed and gravity together limit its
                          // reach: at a gravity of 9.81, speed 15 carries 225 / 9.81, about 22.9
                          // on level ground, twice the CannonTower's range of 11. Check this
                          // before lowering the speed or raising a range.
                          FlyingShot(e, hit, 0x7b7d7dff, 0.4f, true, 16);
                          WithTrail(e, trail);
                          auto* p = e.AddComponent<Proj::BallisticProjectile>();
                          p->startSpeed = 15;
                          // Two arcs usually reach the same point. The lower one arrives sooner,
                          // which leaves a walking target less time to move away.
                          p->arcPreference = Core::Helpers::BallisticArcHeight::PreferLow;
                          // Hurts agents around the point of impact. Its amount is its own value:
                          // a tower's base damage is written to the Damager from FlyingShot and
                          // does not change this one.
                          auto* splash = e.AddComponent<Health::SplashDamager>();
                          splash->attackRange = 2.0f;
                          splash->damageAmount = 1.0f;
                          splash->mask = engine::LayerMaskOf(Layers::kAgents);
                          splash->alignment = &TheSides().towers;
                          BackToPoolOnContact(e);
                      });
    s.agentShot = Add(*cat, "AgentShot",
                      [hit, trail = ShotTrail(*cat, "AgentShot", 0xe74c3cff, 0.3f)](Entity& e) {
                          FlyingShot(e, hit, 0xe74c3cff, 0.3f, false, 16);
                          WithTrail(e, trail);
                          // Replaces the layer set by FlyingShot. On this layer the shot meets
                          // towers and the ground, and passes through the agents that fire it.
                          e.layer = Layers::kAgentShots;
                          auto* d = e.GetComponent<Health::Damager>();
                          // Without this change the shot would carry the towers' side, whose
                          // listed opponents are agents.
                          d->alignment = &TheSides().agents;
                          // Fixed here, because no tower kind fires this shot and so none writes
                          // its own damage into the prototype.
                          d->damage = 6;
                          auto* p = e.AddComponent<Proj::HomingLinearProjectile>();
                          p->startSpeed = 12;
                          BackToPoolOnContact(e);
                      });
    s.hitscan = Add(*cat, "HitscanShot", [hit](Entity& e) { HitscanShot(e, hit, 0xf5b041ff, 16); });
    s.slowing = Add(*cat, "SlowingShot",
                    [hit, status, trail = ShotTrail(*cat, "SlowingShot", 0xaed6f1ff, 0.25f)](
                        Entity& e) {
                        FlyingShot(e, hit, 0xaed6f1ff, 0.25f, false, 16);
                        WithTrail(e, trail);
                        auto* p = e.AddComponent<Proj::HomingLinearProjectile>();
                        p->startSpeed = 14;
                        p->leadTarget = true;
                        // Added on top of the normal hit, and before BackToPoolOnContact, so that
                        // the slowing is applied while the shot is still in use.
                        auto* slow = e.AddComponent<TowerDefense::Agents::SlowDamager>();
                        slow->slowFactor = 0.6f;
                        slow->ContinuedTime = 1.5f;
                        slow->slowFxTemplate = status;
                        BackToPoolOnContact(e);
                    });
    // Needs no BackToPoolOnContact, since a hitscan shot has no collider that could touch
    // anything.
    s.poisoning = Add(*cat, "PoisoningShot", [hit, status](Entity& e) {
        HitscanShot(e, hit, 0x58d68dff, 16);
        auto* poison = e.AddComponent<TowerDefense::Agents::PoisoningDamager>();
        poison->DamageMultiple = 0.25f;
        poison->ContinuedTime = 3;
        poison->DotTime = 1;
        poison->slowFxTemplate = status;
    });
    return cat;
}

// Level scenes are built before they come alive: a demonstration tower joins the roster and
// arms its affector when it is created, once the profile and the level manager exist.
class DemoTowerSetUp final : public engine::Component {
public:
    engine::Ref<TowerDefense::Towers::Tower> tower;
    engine::Ref<TowerDefense::Affectors::AttackAffector> attack;

    void OnCreate() override {
        TowerDefense::Towers::Tower* t = tower.get();
        // In a live scene this runs as soon as the component is added, before PlaceTower has
        // filled the fields. It then leaves here without effect, and PlaceTower calls it once
        // more.
        if (!t) return;
        if (GameManager::instanceExists()) GameManager::instance->AddTower(t);
        // The affector gets the towers' side and the agents' layer, so it looks for agents alone,
        // and the id ties its shots to this tower.
        if (auto* a = attack.get())
            a->Initialize(&TheSides().towers, engine::LayerMaskOf(Layers::kAgents),
                          t->towerInstanceID());
    }
};

// The ground the shots land on, known to the level as environment.
class ShotGround final : public engine::Component {
public:
    // Looks for the collider on its own entity, so the collider has to be added before this
    // component. Without a level manager the ground still stops shots but is not listed.
    void OnCreate() override {
        if (TowerDefense::Level::LevelManager::instanceExists())
            TowerDefense::Level::LevelManager::instance->environmentColliders.emplace_back(
                GetComponent<engine::Collider>());
    }
};

// The numeric value is also stored as the tower's TypeLevel, from 0 for Ballistic to 3 for Super,
// so reordering the names changes that too.
enum class Kind { Ballistic, Hitscan, Homing, Super };

struct KindSpec {
    const char* towerName;
    const char* cnName;
    unsigned rgba;
    float damage;
    float fireRate;
    float range;
};

KindSpec SpecOf(Kind k) {
    switch (k) {
        case Kind::Ballistic:
            return {"DemoMortarTower", "迫击炮塔", 0x8d6e63ff, 24, 0.8f, 10};
        case Kind::Hitscan:
            return {"DemoPoisonTower", "毒刺塔", 0x27ae60ff, 14, 2.0f, 8};
        case Kind::Homing:
            return {"DemoFrostTower", "寒霜塔", 0x3498dbff, 16, 1.5f, 9};
        case Kind::Super:
            return {"DemoSuperTower", "超级塔", 0x9b59b6ff, 30, 1.0f, 10};
    }
    return {"DemoTower", "塔", 0xffffffff, 10, 1, 8};
}

// A tower with one level entity: range volume, targetter, attack affector and launcher.
void PlaceTower(Kind kind, const glm::vec3& at, const glm::vec3& facing) {
    // Builds the tower straight into the scene, without a template or the library. The wiring
    // mirrors a library tower's level: range volume, targetter, turret with muzzle, affector,
    // launcher and sound.
    engine::Engine& eng = engine::Engine::instance();
    const ShotTemplates& shots = Shots();
    const KindSpec kindSpec = SpecOf(kind);

    Entity* towerEntity = eng.CreateEntity(kindSpec.towerName);
    towerEntity->transform().SetPosition(at);
    auto* tower = towerEntity->AddComponent<TowerDefense::Towers::Tower>();
    tower->towerName = kindSpec.towerName;
    tower->cnName = kindSpec.cnName;
    tower->TypeLevel = static_cast<int>(kind);
    // The damage is set on the tower and not in the shot's prototype, because library towers fire
    // the same templates and keep their base damage there.
    tower->SimplifyDamage = tower->SimplifyDamageTemp = kindSpec.damage;
    tower->configuration.alignment = &TheSides().towers;
    tower->configuration.maxHealth = tower->configuration.startingHealth = 100;
    // Comes after the alignment and the health values, so that it starts from them and not from
    // defaults.
    tower->configuration.Init();
    auto* base = towerEntity->AddComponent<engine::ShapeRenderer>();
    base->primitive = engine::ShapePrimitive::Cylinder;
    base->color = Color::FromRGBA(kindSpec.rgba);
    base->size = {1.6f, 1.2f, 1.6f};
    base->offset = {0, 0.6f, 0};

    Entity* level = towerEntity->CreateChild("Level");
    level->layer = Layers::kRanges;
    level->transform().SetLocalPosition({0, 1.2f, 0});
    auto* range = level->AddComponent<engine::SphereCollider>();
    range->isTrigger = true;
    range->radius = kindSpec.range;
    auto* targetter = level->AddComponent<TowerDefense::Targetting::Targetter>();
    targetter->attachedCollider = range;
    targetter->searchRate = 0.2f;

    Entity* turret = level->CreateChild("Turret");
    // LookAt takes a point, so the direction is added to the turret's own position. Until a target
    // appears the barrel faces the road.
    turret->transform().LookAt(turret->transform().position() + facing);
    auto* barrel = turret->AddComponent<engine::ShapeRenderer>();
    barrel->primitive = engine::ShapePrimitive::Box;
    barrel->color = Color::FromRGBA(0x34495eff);
    barrel->size = {0.35f, 0.35f, 1.2f};
    barrel->offset = {0, 0, 0.5f};
    targetter->turret = &turret->transform();
    Entity* muzzle = turret->CreateChild("Muzzle");
    muzzle->transform().SetLocalPosition({0, 0, 1.2f});

    auto* attack = level->AddComponent<TowerDefense::Affectors::AttackAffector>();
    attack->fireRate = kindSpec.fireRate;
    attack->towerTargetter = targetter;
    attack->epicenter = &level->transform();
    attack->projectilePoints.emplace_back(&muzzle->transform());
    attack->radiusEffectColor = Color::FromRGBA(kindSpec.rgba);
    // Pairs each shot with the launcher that can fire it. Hitscan uses the poisoning shot and
    // Homing the slowing one, so the demonstration shows the status effects as well.
    switch (kind) {
        case Kind::Ballistic:
            attack->projectile = shots.ballistic;
            level->AddComponent<Launch::BallisticLauncher>();
            break;
        case Kind::Hitscan:
            attack->projectile = shots.poisoning;
            level->AddComponent<Launch::HitscanLauncher>();
            break;
        case Kind::Homing:
            attack->projectile = shots.slowing;
            level->AddComponent<Launch::HomingLauncher>();
            break;
        case Kind::Super:
            attack->projectile = shots.wobbling;
            attack->isMultiAttack = true;
            level->AddComponent<Launch::SuperTowerLauncher>();
            break;
    }
    // Each shot makes the synthesized zap, quietly, on the tower's own source.
    auto* voice = level->AddComponent<engine::AudioSource>();
    voice->volume = 0.35f;
    auto* shotSound = level->AddComponent<TowerDefense::Towers::RandomAudioSource>();
    shotSound->clips.weightedItems.push_back({Sound("shot"), 1});
    shotSound->m_Source = voice;
    attack->randomAudioSource = shotSound;
    auto* setUp = towerEntity->AddComponent<DemoTowerSetUp>();
    setUp->tower = tower;
    setUp->attack = attack;
    // Built in a live scene (a test), the set-up has already run before its fields were set.
    if (setUp->created()) setUp->OnCreate();
}

void PlaceSlowTower(const glm::vec3& at) {
    // This entity has no Tower, shots or launcher: the SlowAffector works on the agents its
    // targetter finds within 6 units. It therefore does not join the roster as the other
    // demonstration towers do.
    engine::Engine& eng = engine::Engine::instance();
    Entity* e = eng.CreateEntity("DemoSlowTower");
    e->transform().SetPosition(at);
    auto* look = e->AddComponent<engine::ShapeRenderer>();
    look->primitive = engine::ShapePrimitive::Cylinder;
    look->color = Color::FromRGBA(0x85c1e9ff);
    look->size = {1.4f, 0.8f, 1.4f};
    look->offset = {0, 0.4f, 0};
    // Built inactive so that the affector subscribes to its targetter as it is created.
    Entity* level = e->CreateChild("Level");
    level->SetActive(false);
    level->layer = Layers::kRanges;
    auto* range = level->AddComponent<engine::SphereCollider>();
    range->isTrigger = true;
    range->radius = 6;
    auto* targetter = level->AddComponent<TowerDefense::Targetting::Targetter>();
    targetter->attachedCollider = range;
    auto* slow = level->AddComponent<TowerDefense::Affectors::SlowAffector>();
    slow->towerTargetter = targetter;
    slow->slowFactor = 0.6f;
    slow->slowFxTemplate = Shots().statusEffect;
    slow->radiusEffectColor = Color::FromRGBA(0x85c1e9ff);
    level->SetActive(true);
}

}  // namespace

const Core::Health::SimpleAlignment& TowerSide() {
    return TheSides().towers;
}
const Core::Health::SimpleAlignment& AgentSide() {
    return TheSides().agents;
}

void RegisterWeapons() {
    // The new catalogue is finished before the old one is freed. Pointers to earlier shots then
    // dangle, so RegisterTowers has to run again after this.
    TheWeapons() = BuildWeapons();
}

const ShotTemplates& Shots() {
    // Lets callers read the fields before registration without a check for a missing catalogue;
    // what they find there are empty entries.
    static const ShotTemplates none;
    return TheWeapons() ? TheWeapons()->shots : none;
}

// Goes through the templates in the order they were made and passes over those without a pool. The
// pointers belong to the catalogue and end with it.
std::vector<const Core::Utilities::Poolable*> ShotPoolables() {
    std::vector<const Core::Utilities::Poolable*> out;
    if (!TheWeapons()) return out;
    for (const auto& t : TheWeapons()->templates)
        if (auto* p = t->GetPrototypeComponent<Core::Utilities::Poolable>()) out.push_back(p);
    return out;
}

void EnableDemoWeapons(bool on) {
    g_DemoWeapons = on;
}
bool DemoWeaponsEnabled() {
    return g_DemoWeapons;
}
void SetDemoWeaponCount(int count) {
    // A negative count becomes 0 and so selects the default of one tower per segment.
    g_DemoWeaponCount = count > 0 ? count : 0;
}

// Each call takes away one pair of layers, and none gives a pair back. Two layers therefore meet
// only if no rule here names them together, and an exception in one loop has no effect when
// another rule removes the same pair.
void SetUpLevelLayers() {
    using engine::Physics;
    // Agents never meet agents and nodes never meet nodes.
    Physics::IgnoreLayerCollision(Layers::kAgents, Layers::kAgents);
    Physics::IgnoreLayerCollision(Layers::kNodes, Layers::kNodes);
    // Range volumes see agents only.
    for (int layer = 0; layer < 32; ++layer)
        if (layer != Layers::kAgents) Physics::IgnoreLayerCollision(Layers::kRanges, layer);
    // Shots hit agents and the ground, nothing else.
    for (int layer = 0; layer < 32; ++layer)
        if (layer != Layers::kAgents && layer != Layers::kEnvironment)
            Physics::IgnoreLayerCollision(Layers::kShots, layer);
    // The ground is for shots.
    Physics::IgnoreLayerCollision(Layers::kEnvironment, Layers::kAgents);
    Physics::IgnoreLayerCollision(Layers::kEnvironment, Layers::kNodes);
    // Placement areas and the ghost are found by rays, never by contacts; tower bodies meet
    // agents only.
    for (int layer = 0; layer < 32; ++layer) {
        Physics::IgnoreLayerCollision(Layers::kPlacement, layer);
        Physics::IgnoreLayerCollision(Layers::kGhost, layer);
        // The exceptions for agent ranges and agent shots have to match those below. Each pair is
        // visited from both sides, and leaving one out here would stop agents from finding or
        // hitting towers.
        if (layer != Layers::kAgents && layer != Layers::kAgentRanges &&
            layer != Layers::kAgentShots)
            Physics::IgnoreLayerCollision(Layers::kTowers, layer);
        // Attacking agents look for towers and shoot at towers (and the ground) only.
        if (layer != Layers::kTowers) Physics::IgnoreLayerCollision(Layers::kAgentRanges, layer);
        if (layer != Layers::kTowers && layer != Layers::kEnvironment)
            Physics::IgnoreLayerCollision(Layers::kAgentShots, layer);
    }
}

void PlaceShotGround() {
    engine::Engine& eng = engine::Engine::instance();
    // Found by name, so a level that already has its ground can call this again, or call
    // PlaceDemoWeapons, without getting a second one.
    if (eng.Find("ShotGround")) return;
    Entity* ground = eng.CreateEntity("ShotGround");
    ground->layer = Layers::kEnvironment;
    // The box is 1 thick, so a centre at -0.5 puts its top at height 0, where the road and the
    // towers stand. It reaches 60 units from the origin each way.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {120, 1, 120};
    // Added after the collider, because in a live scene its OnCreate runs at once and looks for
    // it.
    ground->AddComponent<ShotGround>();
}

// Walks the road segment by segment and sets a tower wherever the next wanted distance falls
// within the current one. The points are ground coordinates, with the second number as z.
void PlaceDemoWeapons(const std::vector<std::pair<glm::vec2, glm::vec2>>& road, float roadWidth) {
    PlaceShotGround();

    const Kind order[] = {Kind::Homing, Kind::Ballistic, Kind::Hitscan, Kind::Super};
    // Measured from the middle of the road: a width of 4 gives 4.5, so a tower's base, 0.8 in
    // radius, stays 1.7 clear of the edge.
    const float offset = roadWidth * 0.5f + 2.5f;
    float total = 0;
    for (const auto& [a, b] : road) total += glm::length(b - a);
    const int count = g_DemoWeaponCount > 0 ? g_DemoWeaponCount : static_cast<int>(road.size());
    // Evenly along the road (by default the middle of each segment), sides alternating so that
    // neighbouring towers do not stand together.
    int placed = 0;
    float walked = 0;
    // A road that is empty or has no length places nothing from this loop.
    for (size_t i = 0; i < road.size() && total > 0; ++i) {
        const glm::vec2 a = road[i].first, b = road[i].second;
        const float length = glm::length(b - a);
        // A segment this short has no usable direction, and normalising it would divide by almost
        // zero. It still counts towards the default number of towers, so such a road gets fewer
        // than count.
        if (length < 1e-3f) continue;
        const glm::vec2 dir = (b - a) / length;
        while (placed < count) {
            // With a set count, the road is split into equal shares and a tower stands in the
            // middle of each. Segments of 10 and 30 with 4 towers give 5, 15, 25 and 35: the first
            // falls on segment one, the other three on segment two. Without a set count, it is the
            // middle of this segment.
            const float at =
                g_DemoWeaponCount > 0 ? (placed + 0.5f) * total / count : walked + length * 0.5f;
            // Lies on a later segment, so the same tower is tried again there. A point exactly on
            // a joint stays with the earlier segment.
            if (at > walked + length) break;
            const float side = placed % 2 == 0 ? offset : -offset;
            // The vector (-dir.y, dir.x) is at right angles to the road. For a road along +x and
            // an offset of 4.5, even towers stand at z + 4.5 and odd ones at z - 4.5; the facing
            // below is the opposite vector, so both look at the road.
            const glm::vec2 p = a + dir * (at - walked) + glm::vec2(-dir.y, dir.x) * side;
            const glm::vec2 towards = glm::vec2(dir.y, -dir.x) * side;
            PlaceTower(order[placed % 4], {p.x, 0, p.y}, {towards.x, 0, towards.y});
            ++placed;
            // In default mode the computed point would stay the same for this segment, so without
            // this exit the remaining towers would pile up on it.
            if (g_DemoWeaponCount == 0) break;
        }
        walked += length;
    }
    // The slowing tower stands by the first bend, so it needs a second segment. It is shifted
    // along +x whichever way the road turns.
    if (road.size() >= 2) {
        const glm::vec2 joint = road[0].second;
        PlaceSlowTower({joint.x + offset, 0, joint.y});
    }
}

}  // namespace content
