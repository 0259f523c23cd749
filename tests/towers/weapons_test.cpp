/*
 * Checks the path of a shot from finding a target to dealing damage. A Targetter collects what
 * enters its trigger volume and picks the nearest, a launcher aims a copy of the shot template at
 * it, and the hit is dealt by a projectile's contact, a splash or a delayed hitscan. A shot
 * carries its tower's instance ID, and the damage comes from the tower registered under it, so
 * towers must be on the GameManager's roster. The parts are tested alone first, often by calling a
 * handler directly, and the last test joins them into complete weapons. Physics events need
 * frames, hence the RunFrames calls after objects are made or moved.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/PoolManager.h"
#include "foundations/Poolable.h"
#include "health/DamageZone.h"
#include "health/Damager.h"
#include "health/HitscanAttack.h"
#include "health/Projectiles.h"
#include "health/ShotLifetime.h"
#include "health/SplashDamager.h"
#include "health/Targetable.h"
#include "platform/physics/physics.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "towers/Affectors.h"
#include "towers/Launchers.h"
#include "towers/RandomAudioSource.h"
#include "towers/Targetter.h"
#include "towers/Tower.h"

using namespace engine;
using Core::Health::Damager;
using Core::Health::Targetable;
using TowerDefense::Affectors::AttackAffector;
using TowerDefense::Targetting::Targetter;
using namespace TowerDefense::Towers::Projectiles;
namespace Proj = Core::Projectiles;
namespace Health = Core::Health;

namespace {

// Agent puts its entities on this layer, and the masks for the splash and for
// AttackAffector::Initialize are built from it, so the two must change together.
constexpr int kAgentLayer = 8;
// Shots have a layer of their own so that contacts between them can be switched off without losing
// those with agents.
constexpr int kShotLayer = 10;

class WeaponsTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The hostility is set in one direction: towers may harm agents, while agents are given no
        // opponents.
        towers.opponents = {&agents};
    }

    // A standing agent: health, side, a collider on the agents' layer and a damage collider.
    Targetable* Agent(const std::string& name, const glm::vec3& at, float health = 100) {
        Entity* e = engine->CreateEntity(name);
        e->layer = kAgentLayer;
        e->transform().SetPosition(at);
        auto* t = e->AddComponent<Targetable>();
        t->configuration.maxHealth = t->configuration.startingHealth = health;
        // Init comes after both health values are set, so that the agent starts with the requested
        // health and not with the component's default.
        t->configuration.Init();
        t->configuration.alignment = &agents;
        e->AddComponent<SphereCollider>()->radius = 0.5f;
        e->AddComponent<Health::DamageCollider>();
        return t;
    }

    // Makes a bare range without an alignment, so tests that depend on sides set one themselves.
    // The collider must be a trigger to report what enters without pushing it away, and the
    // targetter needs the pointer to it.
    Targetter* Range(const glm::vec3& at, float radius) {
        Entity* e = engine->CreateEntity("range");
        e->transform().SetPosition(at);
        auto* c = e->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = true;
        auto* t = e->AddComponent<Targetter>();
        t->attachedCollider = c;
        return t;
    }

    // A tower on the roster whose hits deal `damage` (no crits).
    TowerDefense::Towers::Tower* RosterTower(float damage) {
        // A test may ask for several towers, as the last one does in its loop, but the manager is
        // a single instance and must not be made twice.
        if (!GameManager::instanceExists())
            engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        auto* t = engine->CreateEntity("tower")->AddComponent<TowerDefense::Towers::Tower>();
        t->towerName = "TestTower";
        t->SimplifyDamage = damage;
        // A negative probability rules out random crits, so the health left after a hit can be
        // compared exactly.
        t->CritProbability = -1;
        // Shots are given just the tower's instance ID; the roster is where that ID leads back to
        // the tower and its damage.
        GameManager::instance->AddTower(t);
        return t;
    }

    Core::Health::SimpleAlignment towers, agents;
};

// ------------------------------------------------------------------ targetter

TEST_F(WeaponsTest, NearestTargetIsChosenAndAtEqualDistanceTheLaterArrival) {
    Targetter* range = Range({0, 0, 0}, 10);
    std::vector<Targetable*> acquired;
    auto sub1 = range->acquiredTarget.Subscribe([&](Targetable* t) { acquired.push_back(t); });
    Targetable* first = Agent("first", {3, 0, 0});
    Agent("far", {0, 0, 6});
    Targetable* later = Agent("later", {-3, 0, 0});
    // The frames let physics report the three entries. The first and the last agent are both 3
    // away and the middle one 6, so the tie decides the choice.
    RunFrames(3);
    ASSERT_EQ(range->m_TargetsInRange.size(), 3u);
    // The list keeps the order of arrival, so the winner of the tie is not simply its first entry.
    EXPECT_EQ(range->m_TargetsInRange[0].get(), first);
    // Three agents came in, yet the event was raised once, for the final choice.
    ASSERT_EQ(acquired.size(), 1u);
    EXPECT_EQ(acquired[0], later);
    EXPECT_EQ(range->GetTarget(), later);
}

TEST_F(WeaponsTest, ADeadTargetIsDroppedByTheNextSearchAndNeverChosen) {
    Targetter* range = Range({0, 0, 0}, 10);
    Targetable* nearDead = Agent("near", {1, 0, 0});
    Targetable* alive = Agent("alive", {4, 0, 0});
    range->isActivation = true;
    RunFrames(3);
    // The near agent is the current target by now; clearing it makes the call below a plain search
    // over the list.
    range->m_CurrrentTargetable = nullptr;
    // Setting the health directly raises no death or removal event, so the agent is still listed.
    // The search itself has to notice, drop the entry and go on to the agent at distance 4.
    nearDead->configuration.SetHealth(0);  // dead, yet nobody was told
    EXPECT_EQ(range->GetNearestTargetable(), alive);
    ASSERT_EQ(range->m_TargetsInRange.size(), 1u);
    EXPECT_EQ(range->m_TargetsInRange[0].get(), alive);
}

TEST_F(WeaponsTest, LosingTheCurrentTargetRaisesLostTargetOnceThenTheNextIsPicked) {
    Targetter* range = Range({0, 0, 0}, 10);
    int lost = 0;
    auto sub2 = range->lostTarget.Subscribe([&] { ++lost; });
    Targetable* nearest = Agent("nearest", {1, 0, 0});
    Targetable* next = Agent("next", {4, 0, 0});
    RunFrames(3);
    ASSERT_EQ(range->GetTarget(), nearest);
    nearest->Kill();  // dies, is removed
    // The event arrives during Kill, before any frame has run. The target is then empty for a
    // moment, and the next update picks the remaining agent, so code that reads GetTarget in
    // between must accept null.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(range->GetTarget(), nullptr);
    RunFrames(1);
    EXPECT_EQ(range->GetTarget(), next);
    // Going back to its pool inside the volume reports no exit: the removal already counted.
    nearest->entity().SetActive(false);
    RunFrames(3);
    EXPECT_EQ(lost, 1);
}

TEST_F(WeaponsTest, TargetsOfTheOwnSideOrEnteringWhileInactiveAreIgnored) {
    Targetter* range = Range({0, 0, 0}, 10);
    range->alignment = &towers;
    // What enters while the range is off is not recorded, and switching the range on later does
    // not make up for it: the agent at distance 1 stays unknown although it is still inside.
    range->isActivation = false;
    Agent("early", {1, 0, 0});
    RunFrames(3);
    range->isActivation = true;
    Targetable* friendly = Agent("friendly", {2, 0, 0});
    // The side is changed before any frame runs, so the range already sees a friend when the entry
    // is reported.
    friendly->configuration.alignment = &towers;
    RunFrames(3);
    EXPECT_TRUE(range->m_TargetsInRange.empty());
    EXPECT_EQ(range->GetTarget(), nullptr);
}

TEST_F(WeaponsTest, Wrap180AndTheTurretNeverTiltsUpPastLevel) {
    // Whole turns are added or taken away until the angle lies from -180 to 180: 190 - 360 = -170
    // and 540 - 360 = 180. Both ends are left as they are, so -180 does not become 180.
    for (auto [in, out] : std::vector<std::pair<float, float>>{
             {190, -170}, {-190, 170}, {540, 180}, {-180, -180}, {45, 45}}) {
        EXPECT_FLOAT_EQ(Targetter::Wrap180(in), out) << in;
    }
    Targetter* range = Range({0, 0, 0}, 20);
    Entity* turret = engine->CreateEntity("turret");
    turret->transform().SetPosition({0, 1, 0});
    range->turret = &turret->transform();
    Agent("high", {0, 10, 10});  // above: looking at it would tilt the turret up
    RunFrames(3);
    // The target is 9 above the turret and 10 ahead. The turret still turns towards it, but its
    // pitch stops at level, so forward is plain +z.
    const glm::vec3 f = turret->transform().forward();
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    EXPECT_NEAR(f.z, 1.0f, 1e-4f);
    Agent("low", {0, -9, 10});  // a new nearest below is looked down at
    range->m_CurrrentTargetable = nullptr;
    // Entries are in order of arrival, so the first is the high agent. With it gone and no current
    // target, the low one must be chosen. It is 10 below the turret and 10 ahead, which gives a
    // forward y of about -0.7.
    range->m_TargetsInRange.erase(range->m_TargetsInRange.begin());
    RunFrames(3);
    EXPECT_LT(turret->transform().forward().y, -0.5f);
}

// ------------------------------------------------------------------ launchers

// Hands out two copies, then none: a pool that has run dry.
class DryLauncher final : public HitscanLauncher {
public:
    int left = 2;

protected:
    Entity* TakeCopy(const Template& attack) override {
        // The count is tested before it drops, so 2 and 1 hand out a copy and everything from 0
        // down returns null, however often it is asked.
        return left-- > 0 ? HitscanLauncher::TakeCopy(attack) : nullptr;
    }
};

TEST_F(WeaponsTest, ListLaunchTakesTheFiringPointsInTurnAndStopsWhenThePoolRunsDry) {
    Template shot("hitscan", [](Entity& e) {
        e.AddComponent<Damager>();
        // The long delay keeps the shots waiting, so they can still be counted and their origins
        // read.
        e.AddComponent<TowerDefense::Towers::Projectiles::HitscanAttack>()->delay = 10;
    });
    FiringPoints points;
    for (float x : {0.0f, 1.0f}) {
        Entity* p = engine->CreateEntity("point");
        p->transform().SetPosition({x, 5, 0});
        points.emplace_back(&p->transform());
    }
    TargetList enemies;
    for (int i = 0; i < 5; ++i)
        enemies.emplace_back(Agent("a" + std::to_string(i), {10.0f + i, 0, 0}));

    // Lists the x of every waiting shot's origin, which tells the firing point it came from.
    // Prototypes are skipped because the template's own entity has the same components without
    // having been launched.
    auto shotsFrom = [&] {
        std::vector<float> xs;
        engine->ForEachEntity([&](Entity& e) {
            if (auto* h = e.GetComponent<HitscanAttack>(); h && !e.isPrototype())
                xs.push_back(h->m_Origin.x);
        });
        return xs;
    };
    auto* launcher = engine->CreateEntity("launcher")->AddComponent<HitscanLauncher>();
    launcher->Launch(enemies, &shot, points, 7);
    // Five enemies share two points, so the points alternate and the fifth shot is back at the
    // first one.
    EXPECT_EQ(shotsFrom(), (std::vector<float>{0, 1, 0, 1, 0}));

    engine->ForEachEntity([&](Entity& e) {
        if (e.GetComponent<HitscanAttack>()) Destroy(&e);
    });
    // Destruction is completed by the frame, so the count below does not include shots of the
    // first launcher.
    RunFrames(1);
    auto* dry = engine->CreateEntity("dry")->AddComponent<DryLauncher>();
    dry->Launch(enemies, &shot, points, 7);
    // Five enemies but two copies: the third request returns null, and the launch has to end there
    // without using it.
    EXPECT_EQ(shotsFrom().size(), 2u);
}

TEST_F(WeaponsTest, SuperTowerPickingADestroyedTargetPutsItsShotBack) {
    Template shot("homing", [](Entity& e) {
        e.AddComponent<Damager>();
        e.AddComponent<Proj::HomingLinearProjectile>()->startSpeed = 5;
    });
    TargetList enemies{Agent("gone", {5, 0, 0})};
    Destroy(engine->Find("gone"));
    RunFrames(1);
    // The list still has its one entry, but the reference in it now reads null. A launcher
    // therefore cannot rely on a list that is not empty to hold a live target.
    ASSERT_FALSE(enemies[0]);
    engine->CreateEntity("super")->AddComponent<SuperTowerLauncher>()->Launch(enemies, &shot, {},
                                                                              3);
    RunFrames(1);
    int left = 0;
    engine->ForEachEntity([&](Entity& e) {
        if (e.GetComponent<Proj::HomingLinearProjectile>() && !e.isPrototype()) ++left;
    });
    // A copy taken for the vanished target must not stay behind in the scene, where it would have
    // nothing to fly at.
    EXPECT_EQ(left, 0);
}

TEST_F(WeaponsTest, BallisticAndHomingLaunchersReportShotsWithoutTheirProjectile) {
    Template bare("bare", [](Entity& e) { e.AddComponent<Damager>(); });
    Agent("target", {5, 0, 0});
    Targetable* target = engine->Find("target")->GetComponent<Targetable>();
    // A copy bears its template's name, which is how Find shows below whether it still exists.
    Entity* copy = engine->Instantiate(bare);
    engine->CreateEntity("b")->AddComponent<BallisticLauncher>()->Launch(target, copy,
                                                                         &copy->transform(), 1);
    EXPECT_EQ(log->Count(LogLevel::Error, "No ballistic projectile attached to projectile"), 1);
    EXPECT_EQ(engine->Find("bare"), nullptr);  // destroyed at once

    Entity* copy2 = engine->Instantiate(bare);
    engine->CreateEntity("h")->AddComponent<HomingLauncher>()->Launch(target, copy2,
                                                                      &copy2->transform(), 1);
    EXPECT_EQ(log->Count(LogLevel::Error, "No HomingLinearProjectile attached to attack object"),
              1);
    EXPECT_NE(engine->Find("bare"), nullptr);  // left as taken

    // A pooled copy is put back rather than destroyed under its pool.
    auto* pools = engine->CreateEntity("Pools")->AddComponent<Core::Utilities::PoolManager>();
    Template pooledBare("pooledBare", [](Entity& e) {
        // One copy is enough: if it was put back, the next request must return the very same
        // entity.
        e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 1;
        e.AddComponent<Damager>();
    });
    Entity* pooled = Core::Utilities::Poolable::TryGetPoolable(pooledBare);
    engine->CreateEntity("b2")->AddComponent<BallisticLauncher>()->Launch(target, pooled,
                                                                          &pooled->transform(), 1);
    EXPECT_FALSE(pooled->activeSelf());
    // Being inactive is not enough, since a lost copy could be inactive too. Getting the same
    // pointer again proves that the pool has it back.
    EXPECT_EQ(Core::Utilities::Poolable::TryGetPoolable(pooledBare), pooled);
    (void)pools;
}

TEST_F(WeaponsTest, ShotSoundsAuthoredWithoutWeightAreMissingClipsNotAFault) {
    auto* voice = engine->CreateEntity("voice")->AddComponent<AudioSource>();
    auto* sound = voice->entity().AddComponent<TowerDefense::Towers::RandomAudioSource>();
    const auto clip = std::make_shared<AudioClip>();
    // Both clips exist, but their weights add up to 0, so a weighted draw has nothing to choose
    // from. That must end in the logged error, with no clip set and no exception.
    sound->clips.weightedItems = {{clip, 0}, {clip, 0}};
    EXPECT_NO_THROW(sound->PlayRandomClip());
    EXPECT_EQ(log->Count(LogLevel::Error, "[RANDOM AUDIO SOURCE] Missing audio clips"), 1);
    EXPECT_EQ(voice->clip, nullptr);
}

// ------------------------------------------------------------------ damage paths

TEST_F(WeaponsTest, SplashHitsAtMost64AndScalesTheTowerDamage) {
    for (int i = 0; i < 70; ++i) {
        // The agents stand on a circle of radius 0.3 with colliders cut down to 0.05, so all 70
        // are well inside the splash range of 1 and only the limit can spare some.
        const float a = 6.2831853f * i / 70;
        Agent("a" + std::to_string(i), {0.3f * std::cos(a), 0, 0.3f * std::sin(a)}, 100)
            ->entity()
            .GetComponent<SphereCollider>()
            ->radius = 0.05f;
    }
    RunFrames(2);
    int damaged = 0;
    // Counts agents that have lost any health. Which ones are hit is left open; just the number is
    // checked.
    auto count = [&] {
        int n = 0;
        engine->ForEachEntity([&](Entity& e) {
            if (auto* t = e.GetComponent<Targetable>(); t && t->configuration.currentHealth < 100)
                ++n;
        });
        return n;
    };
    Entity* shot = engine->CreateEntity("shot");
    auto* splash = shot->AddComponent<Health::SplashDamager>();
    splash->attackRange = 1;
    splash->damageAmount = 3;
    // The handler is called directly with an empty contact, so the splash is centred on the shot's
    // own position. Without a Damager on the entity, damageAmount is taken as the plain damage,
    // here 3.
    splash->OnContact(Contact{});
    damaged = count();
    EXPECT_EQ(damaged, 64);

    // With a Damager the amount is the tower's damage times damageAmount, whatever the distance.
    auto* tower = RosterTower(40);
    Entity* shot2 = engine->CreateEntity("shot2");
    // Five away from the ring of agents, so a splash of radius 2 reaches none of them.
    shot2->transform().SetPosition({5, 0, 0});
    shot2->AddComponent<Damager>()->m_TowerInstanceID = tower->towerInstanceID();
    auto* half = shot2->AddComponent<Health::SplashDamager>();
    half->attackRange = 2;
    half->damageAmount = 0.5f;
    Targetable* nearT = Agent("nearT", {5.2f, 0, 0});
    Targetable* edge = Agent("edge", {6.4f, 0, 0});
    RunFrames(2);
    half->OnContact(Contact{});
    // 40 * 0.5 = 20, so both agents drop to 80, the one 0.2 from the centre as well as the one 1.4
    // away.
    EXPECT_FLOAT_EQ(nearT->configuration.currentHealth, 80);
    EXPECT_FLOAT_EQ(edge->configuration.currentHealth, 80);
}

TEST_F(WeaponsTest, AnInvalidDamagerSkipsOnlyTheMainHit) {
    auto* tower = RosterTower(30);
    Targetable* target = Agent("target", {0, 0, 0});
    Entity* shot = engine->CreateEntity("shot");
    auto* collider = shot->AddComponent<SphereCollider>();
    auto* d = shot->AddComponent<Damager>();
    d->m_TowerInstanceID = tower->towerInstanceID();
    d->alignment = &towers;
    int reported = 0;
    glm::vec3 where(0.0f);
    auto sub3 = d->hasDamaged.Subscribe([&](glm::vec3 p) {
        ++reported;
        where = p;
    });
    Contact c;
    // The contact names the shot's collider, and through it the damage collider gets to the
    // Damager on the same entity.
    c.collider = collider;
    c.contactCount = 2;
    c.contacts[0].point = {1, 0, 0};
    c.contacts[1].point = {3, 0, 0};
    auto* zone = target->entity().GetComponent<Health::DamageCollider>();

    d->isInvalid = true;
    zone->OnContact(c);
    EXPECT_FLOAT_EQ(target->configuration.currentHealth, 100);
    // The event is raised although no damage was dealt, so listeners must not take it as proof of
    // lost health.
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(where, glm::vec3(2, 0, 0));  // the average of the points

    d->isInvalid = false;
    zone->OnContact(c);
    // The same contact now costs the tower's 30, so the flag alone made the difference and nothing
    // was used up by the first contact.
    EXPECT_FLOAT_EQ(target->configuration.currentHealth, 70);
    EXPECT_EQ(reported, 2);
}

TEST_F(WeaponsTest, HitscanWhoseTargetWasDestroyedOnlyGoesBackToItsPool) {
    engine->CreateEntity("PoolManager")->AddComponent<Core::Utilities::PoolManager>();
    Template shot("hitscan", [](Entity& e) {
        e.AddComponent<Core::Utilities::Poolable>();
        e.AddComponent<Damager>();
        e.AddComponent<HitscanAttack>()->delay = 0.2f;
    });
    auto* tower = RosterTower(30);
    Targetable* doomed = Agent("doomed", {3, 0, 0});
    Targetable* dead = Agent("dead", {4, 0, 0});
    // This agent is at zero health but still exists, in contrast to the doomed one, whose entity
    // is destroyed while the shot waits.
    dead->configuration.SetHealth(0);
    int deadHits = 0;
    auto sub4 = dead->hit.Subscribe([&](Core::Health::HitInfo) { ++deadHits; });
    RunFrames(1);

    Entity* a = Core::Utilities::Poolable::TryGetPoolable(shot);
    a->GetComponent<HitscanAttack>()->AttackEnemy({0, 0, 0}, doomed, tower->towerInstanceID());
    Entity* b = Core::Utilities::Poolable::TryGetPoolable(shot);
    b->GetComponent<HitscanAttack>()->AttackEnemy({0, 0, 0}, dead, tower->towerInstanceID());
    // The target goes after AttackEnemy has stored it and before the 0.2 seconds are up, so the
    // shot finds an empty reference when its delay ends.
    engine->DestroyImmediate(&doomed->entity());
    RunSeconds(0.1);
    // At 0.1 seconds the shot is still waiting: losing its target does not cut the delay short. By
    // 0.3 seconds both shots are back.
    EXPECT_TRUE(a->activeSelf());
    RunSeconds(0.2);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(deadHits, 1);  // refused, but the hit still shows
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
}

TEST_F(WeaponsTest, AHomingShotFiredAgainListensOnlyToItsNewTarget) {
    Entity* e = engine->CreateEntity("homing");
    auto* p = e->AddComponent<Proj::HomingLinearProjectile>();
    p->startSpeed = 10;
    Targetable* a = Agent("a", {0, 0, 10});
    Targetable* b = Agent("b", {5, 0, 10});
    for (int i = 0; i < 3; ++i) {  // a pooled shot, reused at the same target
        // The target has to be set before firing, since a shot without one refuses to start.
        // Setting it again must drop the earlier subscription first; otherwise three rounds would
        // leave three listeners on the agent.
        p->SetHomingTarget(a);
        p->FireAtPoint({0, 0, 0}, a->position());
    }
    EXPECT_EQ(a->removed.SubscriberCount(), 1u);
    p->SetHomingTarget(b);
    p->FireAtPoint({0, 0, 0}, b->position());
    // Changing the target also lets go of the old one; otherwise the removal of the old agent
    // would disturb a shot that is flying at the new one.
    EXPECT_EQ(a->removed.SubscriberCount(), 0u);
    EXPECT_EQ(b->removed.SubscriberCount(), 1u);
    b->Remove();
    // When the target is removed, the shot both forgets it and stops listening, so a reused agent
    // has no leftover listeners.
    EXPECT_FALSE(p->m_HomingTarget);
    EXPECT_EQ(b->removed.SubscriberCount(), 0u);
}

TEST_F(WeaponsTest, HomingShotWithoutATargetLogsAndStaysPut) {
    Entity* e = engine->CreateEntity("homing");
    e->AddComponent<SphereCollider>()->radius = 0.1f;
    auto* body = e->AddComponent<Rigidbody>();
    // Without gravity the launch is the one thing that could move the body, so the position can be
    // compared exactly after half a second.
    body->useGravity = false;
    auto* p = e->AddComponent<Proj::HomingLinearProjectile>();
    p->startSpeed = 10;
    p->FireAtPoint({0, 0, 0}, {0, 0, 10});
    EXPECT_EQ(log->Count(LogLevel::Error, "Homing target has not been specified. Aborting fire."),
              1);
    // m_Fired stays false, so the shot does not count as under way after the refused launch.
    EXPECT_FALSE(p->m_Fired);
    RunSeconds(0.5);
    EXPECT_EQ(e->transform().position(), glm::vec3(0.0f));
}

TEST_F(WeaponsTest, LinearShotFiredAtZeroSpeedCreepsAtAThousandth) {
    Entity* e = engine->CreateEntity("linear");
    e->AddComponent<SphereCollider>()->radius = 0.1f;
    e->AddComponent<Rigidbody>()->useGravity = false;
    auto* p = e->AddComponent<Proj::LinearProjectile>();
    // No speed was set. The direction has length 5 but counts as a direction alone, so the speed
    // is 0.001 and not 0.005.
    p->FireInDirection({0, 0, 0}, {0, 0, 5});
    EXPECT_FLOAT_EQ(p->startSpeed, 0.001f);
    EXPECT_NEAR(glm::length(e->GetComponent<Rigidbody>()->velocity()), 0.001f, 1e-6f);
}

// ------------------------------------------------------------------ whole weapons

enum class Kind { Homing, Wobbling, BallisticSplash, Hitscan };

TEST_F(WeaponsTest, EachLauncherKindKillsAnAgentInRangeWithTheProfilesDamage) {
    // Several shots can be in the air at once. If they touched, their ContactDestroyer would end
    // them before they reached the agent.
    Physics::IgnoreLayerCollision(kShotLayer, kShotLayer);
    for (Kind kind : {Kind::Homing, Kind::Wobbling, Kind::BallisticSplash, Kind::Hitscan}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Entity* pools = engine->CreateEntity("PoolManager");
        // The pool manager must be there before the first shot is taken, as the template is
        // poolable. Each round makes its own and destroys it at the end.
        pools->AddComponent<Core::Utilities::PoolManager>();
        const Core::Health::SimpleAlignment* side = &towers;
        Template shot("shot", [kind, side](Entity& e) {
            e.layer = kShotLayer;
            e.AddComponent<Core::Utilities::Poolable>();
            auto* d = e.AddComponent<Damager>();
            d->alignment = side;
            // A hitscan shot does not travel, so it needs no collider, body or lifetime parts; it
            // goes back to the pool by itself once its delay is over.
            if (kind == Kind::Hitscan) {
                e.AddComponent<HitscanAttack>()->delay = 0.1f;
                return;
            }
            e.AddComponent<SphereCollider>()->radius = 0.15f;
            auto* body = e.AddComponent<Rigidbody>();
            body->freezeRotation = true;
            body->collisionDetectionMode = CollisionDetectionMode::Continuous;
            if (kind == Kind::BallisticSplash) {
                auto* b = e.AddComponent<Proj::BallisticProjectile>();
                b->startSpeed = 12;
                auto* s = e.AddComponent<Health::SplashDamager>();
                s->attackRange = 1.5f;
                // With a Damager beside it this is a factor, so 1 passes on the tower's full
                // damage.
                s->damageAmount = 1;
                s->mask = LayerMaskOf(kAgentLayer);
                s->alignment = side;
            } else {
                // Homing shots steer themselves and would be pulled off course by gravity; the
                // ballistic one above keeps it, as its arc depends on it.
                body->useGravity = false;
                auto* h = kind == Kind::Wobbling ? e.AddComponent<Proj::WobblingHomingProjectile>()
                                                 : e.AddComponent<Proj::HomingLinearProjectile>();
                h->startSpeed = 12;
                if (kind == Kind::Wobbling) {
                    // The cast is valid because this branch is reached for the wobbling kind
                    // alone, whose object was created as that type a few lines up.
                    auto* w = static_cast<Proj::WobblingHomingProjectile*>(h);
                    w->wobbleTimeRange = {0.1f, 0.2f};
                }
            }
            e.AddComponent<Health::ContactDestroyer>();
            // A shot that hits nothing is ended by this timer after 4 seconds, so a miss cannot
            // keep a pooled copy in use for good.
            e.AddComponent<Health::SelfDestroyTimer>()->time = 4;
        });

        auto* tower = RosterTower(25);
        Entity* level = engine->CreateEntity("level");
        // The weapon sits on a child entity, as a tower's level does, and its range is centred one
        // unit above the tower. The agent at (6, 0.5, 0) is about 6 away, inside the radius of 8.
        level->transform().SetParent(&tower->transform());
        level->transform().SetLocalPosition({0, 1, 0});
        auto* range = level->AddComponent<SphereCollider>();
        range->radius = 8;
        range->isTrigger = true;
        auto* targetter = level->AddComponent<Targetter>();
        targetter->attachedCollider = range;
        auto* attack = level->AddComponent<AttackAffector>();
        attack->projectile = &shot;
        attack->fireRate = 2;
        attack->towerTargetter = targetter;
        // No field of the affector names the launcher; it is simply a component on the same
        // entity, added before Initialize runs. The wobbling shot is a kind of homing projectile,
        // so both use HomingLauncher.
        if (kind == Kind::BallisticSplash)
            level->AddComponent<BallisticLauncher>();
        else if (kind == Kind::Hitscan)
            level->AddComponent<HitscanLauncher>();
        else
            level->AddComponent<HomingLauncher>();
        attack->Initialize(&towers, LayerMaskOf(kAgentLayer), tower->towerInstanceID());

        // The agent appears after the weapon is set up, so its entry into the range is seen by a
        // working targetter.
        Targetable* agent = Agent("agent", {6, 0.5f, 0}, 100);
        int deaths = 0;
        auto sub5 = agent->died.Subscribe([&](Core::Health::DamageableBehaviour*) { ++deaths; });
        // At 25 a hit, 100 health takes at most four hits, and six seconds leave time for aiming,
        // flight and the odd miss.
        RunSeconds(6.0);
        // Exactly one death: a shot that lands after the agent has died must not raise the event
        // again.
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(agent->configuration.currentHealth, 0);
        // Every shot went back to its pool.
        int flying = 0;
        engine->ForEachEntity([&](Entity& e) {
            if (e.name == "shot" && e.activeInHierarchy()) ++flying;
        });
        // One shot may still be active at this moment; more would mean that copies are not being
        // returned.
        EXPECT_LE(flying, 1);

        // The agent and the tower go before the pools, and all of them before the round ends,
        // because the affector points at the shot template, which is local to the loop body.
        engine->DestroyImmediate(&agent->entity());
        engine->DestroyImmediate(&tower->entity());
        engine->DestroyImmediate(pools);
        RunFrames(1);
    }
}

}  // namespace
