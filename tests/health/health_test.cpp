/*
 * Checks health, aiming and tower damage in three groups. The first drives a Damageable directly
 * or through a DamageableBehaviour, then watches the events, health bar, sounds and wave counter
 * that react to a change of health. The second compares the Ballistics functions with
 * hand-computed values and needs no engine. The third asks GameManager for the damage of one hit,
 * which depends on the tower's fields, the enemy's magnitude, the random draw and ActTime.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "health/Ballistics.h"
#include "health/DamageableBehaviour.h"
#include "health/HealthPresentation.h"
#include "health/Targetable.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/random.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"
#include "towers/Tower.h"

using namespace Core::Helpers;
using Core::Health::Damageable;
using Core::Health::DamageableBehaviour;
using Core::Health::HealthChangeInfo;
using Core::Health::SimpleAlignment;

namespace {

class HealthTest : public mergetd::test::EngineTest {};

// Overkill is clamped: 25 damage on 10 health is reported as 10 to 0, so handlers see a loss of
// 10. The three handlers write into one vector, which makes their relative order checkable.
TEST_F(HealthTest, DamageBeyondTheRestLeavesZeroAndRaisesChangedDamagedDiedInOrder) {
    Damageable d;
    d.maxHealth = d.startingHealth = 10;
    d.Init();
    std::vector<std::string> order;
    auto sub1 = d.healthChanged.Subscribe([&](HealthChangeInfo i) {
        order.push_back("healthChanged " + std::to_string(static_cast<int>(i.newHealth)));
    });
    auto sub2 = d.damaged.Subscribe([&](HealthChangeInfo) { order.push_back("damaged"); });
    auto sub3 = d.died.Subscribe([&](HealthChangeInfo) { order.push_back("died"); });

    HealthChangeInfo info;
    EXPECT_TRUE(d.TakeDamage(25, nullptr, info));
    EXPECT_EQ(d.currentHealth, 0.0f);
    EXPECT_EQ(info.oldHealth, 10.0f);
    EXPECT_EQ(info.newHealth, 0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"healthChanged 0", "damaged", "died"}));

    // Dead: refused, and nothing more is raised.
    order.clear();
    EXPECT_FALSE(d.TakeDamage(5, nullptr, info));
    EXPECT_TRUE(order.empty());
}

// The hit event stands for the blow, not for lost health. With 5 health the first blow of 10 kills
// and the second changes nothing, yet hit counts 2 while died counts 1. Handlers must not take hit
// as proof of damage.
TEST_F(HealthTest, ADeadDamageableStillRaisesItsHitEvent) {
    auto* b = engine->CreateEntity("agent")->AddComponent<DamageableBehaviour>();
    b->configuration.maxHealth = b->configuration.startingHealth = 5;
    b->configuration.Init();
    int hits = 0, deaths = 0;
    auto sub4 = b->hit.Subscribe([&](Core::Health::HitInfo h) {
        ++hits;
        EXPECT_EQ(h.damagePoint(), glm::vec3(1, 2, 3));
    });
    auto sub5 = b->died.Subscribe([&](DamageableBehaviour*) { ++deaths; });
    b->TakeDamage(10, 0, 0, {1, 2, 3}, nullptr, false);
    b->TakeDamage(10, 0, 0, {1, 2, 3}, nullptr, false);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(deaths, 1);
}

// A missing side on either end lets the damage through, even when the source's opponents list is
// empty. With both sides present the source must list the target, so an empty list harms nobody
// who has a side, and towers, which do not list themselves, cannot harm their own.
TEST_F(HealthTest, AlignmentDecidesWhoMayHarmWhom) {
    SimpleAlignment towers, agents, neutral, nobody;
    towers.opponents = {&agents};
    struct Case {
        const char* what;
        const SimpleAlignment* source;
        const SimpleAlignment* target;
        bool harmed;
    };
    for (const Case& c : {
             Case{"no source side", nullptr, &agents, true},
             Case{"no target side", &towers, nullptr, true},
             Case{"an opponent", &towers, &agents, true},
             Case{"not an opponent", &towers, &neutral, false},
             Case{"own side", &towers, &towers, false},
             Case{"empty opponents list", &nobody, &agents, false},
             Case{"empty opponents list, no target side", &nobody, nullptr, true},
         }) {
        // A new target for each row keeps one row's 3 damage out of the next.
        Damageable d;
        d.maxHealth = d.startingHealth = 10;
        d.Init();
        d.alignment = c.target;
        HealthChangeInfo info;
        EXPECT_EQ(d.TakeDamage(3, c.source, info), c.harmed) << c.what;
        EXPECT_EQ(d.currentHealth, c.harmed ? 7.0f : 10.0f) << c.what;
    }
}

// Kill takes no source side, so the target's alignment has nothing to refuse. It must clear
// whatever is left, here 35 of 100.
TEST_F(HealthTest, KillBypassesAlignment) {
    SimpleAlignment agents;
    auto* b = engine->CreateEntity("agent")->AddComponent<DamageableBehaviour>();
    b->configuration.maxHealth = 100;
    b->configuration.alignment = &agents;
    b->configuration.SetHealth(35);
    int removed = 0;
    auto sub6 = b->removed.Subscribe([&](DamageableBehaviour*) { ++removed; });
    b->Kill();
    EXPECT_TRUE(b->isDead());
    EXPECT_EQ(removed, 1);
}

// A died handler that reads the wave's counter must find this death already counted. The counter
// is therefore sampled inside the handler; read after TakeDamage, it would look the same in either
// order. The start value of -1 exposes a handler that never ran.
TEST_F(HealthTest, TheEliminationReachesTheFirstWaveBeforeTheDeathIsRaised) {
    engine->CreateEntity("GameManager")->AddComponent<GameManager>();
    engine::Template level("Level", [](engine::Entity& e) {
        auto* wm = e.AddComponent<TowerDefense::Level::WaveManager>();
        wm->waves.push_back(e.AddComponent<TowerDefense::Level::Wave>());
        e.AddComponent<TowerDefense::Level::LevelManager>();
    });
    engine->Instantiate(level);
    auto* wave = TowerDefense::Level::LevelManager::instance->waveManager->waves[0].get();
    auto* b = engine->CreateEntity("agent")->AddComponent<DamageableBehaviour>();
    b->configuration.maxHealth = b->configuration.startingHealth = 5;
    b->configuration.Init();
    int eliminatedWhenDied = -1;
    auto sub7 = b->died.Subscribe(
        [&](DamageableBehaviour*) { eliminatedWhenDied = wave->EliminateAgentNum; });
    const int before = wave->EliminateAgentNum;
    b->TakeDamage(5, 0, 0, {}, nullptr, false);
    EXPECT_EQ(eliminatedWhenDied, before + 1);
}

TEST_F(HealthTest, TargetableMeasuresItsVelocityOverPhysicsSteps) {
    auto* t = engine->CreateEntity("agent")->AddComponent<Core::Health::Targetable>();
    struct Walk : engine::Component {
        // Scaling by deltaTime gives 2 units a second whatever the tick length. The moves come in
        // ticks while the velocity is taken over physics steps, so x is allowed 0.5 either way; z
        // never moves and is held near zero.
        void OnTick() override { transform().Translate({2 * engine::Time::deltaTime(), 0, 0}); }
    };
    t->entity().AddComponent<Walk>();
    RunSeconds(1.0);
    EXPECT_NEAR(t->velocity().x, 2.0f, 0.5f);
    EXPECT_NEAR(t->velocity().z, 0.0f, 1e-4f);
}

TEST_F(HealthTest, HealthBarHidesWhenFullAndShowsTheSplitOnDamage) {
    engine::Entity* agent = engine->CreateEntity("agent");
    auto* b = agent->AddComponent<DamageableBehaviour>();
    b->configuration.maxHealth = 100;
    engine::Entity* bar = agent->CreateChild("HealthBar");
    engine::Entity* fill = bar->CreateChild("Fill");
    engine::Entity* back = bar->CreateChild("Back");
    auto* v = bar->AddComponent<Core::Health::HealthVisualizer>();
    v->healthBar = &fill->transform();
    v->backgroundBar = &back->transform();
    v->AssignDamageable(&b->configuration);
    auto* listener = agent->AddComponent<Core::Health::DamageableListener>();
    int heard = 0;
    auto sub8 = listener->damaged.Subscribe([&](HealthChangeInfo) { ++heard; });

    // Filling up to the maximum hides the bar and is not heard as damage: the count of 1 at the
    // end comes from the hit of 25 alone.
    b->configuration.SetHealth(100);
    EXPECT_FALSE(bar->activeSelf());
    b->TakeDamage(25, 0, 0, {}, nullptr, false);
    EXPECT_TRUE(bar->activeSelf());
    // The two bars split the width between them: 75 / 100 = 0.75 for what is left and 0.25 for
    // what is lost.
    EXPECT_EQ(fill->transform().localScale(), glm::vec3(0.75f, 1, 1));
    EXPECT_EQ(back->transform().localScale(), glm::vec3(0.25f, 1, 1));
    EXPECT_EQ(heard, 1);
}

TEST_F(HealthTest, HealthChangeSoundsAreChosenByTheSizeOfTheChange) {
    Core::Health::HealthChangeSoundSelector selector;
    auto small = std::make_shared<engine::AudioClip>();
    auto big = std::make_shared<engine::AudioClip>();
    // Each entry pairs a limit on the size of the change with a clip. They are given largest
    // first, so Sort has work to do before the lookup: a change of 3 takes the entry at 5, a
    // change of 40 the one at 50.
    selector.healthChangeSounds = {{50, big}, {5, small}};
    selector.Sort();
    HealthChangeInfo info;
    info.oldHealth = 10;
    info.newHealth = 7;
    EXPECT_EQ(selector.GetClipFromHealthChangeInfo(info), small);
    info.newHealth = -30;
    EXPECT_EQ(selector.GetClipFromHealthChangeInfo(info), big);
    // From 10 to -100 is a change of 110, above the largest limit. The result is a null clip and a
    // log line, so a caller has to check before playing it.
    info.newHealth = -100;
    EXPECT_EQ(selector.GetClipFromHealthChangeInfo(info), nullptr);
    EXPECT_TRUE(log->Contains("Could not find sound for healthChange of 110"));
}

// ------------------------------------------------------------------ formulas

constexpr float kG = 9.81f;

TEST(Ballistics, FireAnglesAsATableOfCases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        glm::vec3 fire, target;
        float speed;
        BallisticArcHeight arc;
        float expected;  // degrees; NaN: out of reach
    };
    // Equal heights, distance 10, speed 10: sin 2a = g d / v^2 = 0.981.
    const float low = 0.5f * std::asin(0.981f) * 57.29578f;
    for (const Case& c : {
             // With no horizontal distance the shot goes straight up or down. For a target below,
             // preferring low fires down at -90, while preferring high fires up and lets the shot
             // fall back.
             Case{"vertical, high arc", {0, 0, 0}, {0, 5, 0}, 10, BallisticArcHeight::UseHigh, 90},
             Case{"vertical, target above",
                  {0, 0, 0},
                  {0, 5, 0},
                  10,
                  BallisticArcHeight::UseLow,
                  90},
             Case{"vertical, target below, prefer low",
                  {0, 0, 0},
                  {0, -5, 0},
                  10,
                  BallisticArcHeight::PreferLow,
                  -90},
             Case{"vertical, target below, prefer high",
                  {0, 0, 0},
                  {0, -5, 0},
                  10,
                  BallisticArcHeight::PreferHigh,
                  90},
             Case{"equal heights, low", {0, 0, 0}, {10, 0, 0}, 10, BallisticArcHeight::UseLow, low},
             Case{"equal heights, high",
                  {0, 0, 0},
                  {10, 0, 0},
                  10,
                  BallisticArcHeight::UseHigh,
                  90 - low},
             Case{"out of reach", {0, 0, 0}, {100, 0, 0}, 10, BallisticArcHeight::PreferLow, nan},
         }) {
        const float a =
            Ballistics::CalculateBallisticFireAngle(c.fire, c.target, c.speed, c.arc, kG);
        // NaN fails ordinary comparisons, EXPECT_NEAR included, so the unreachable row needs its
        // own check.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(a)) << c.what;
        } else {
            EXPECT_NEAR(a, c.expected, 0.01f) << c.what;
        }
    }
}

TEST(Ballistics, FireVectorsFlightTimesAndLeadingPoints) {
    // Out of reach: the zero vector.
    EXPECT_EQ(Ballistics::CalculateBallisticFireVectorFromVelocity({0, 0, 0}, {100, 0, 0}, 10,
                                                                   BallisticArcHeight::UseLow, kG),
              glm::vec3(0.0f));
    // A 45 degree shot over 10 m on level ground: speed sqrt(g d), along +x and up.
    const glm::vec3 v =
        Ballistics::CalculateBallisticFireVectorFromAngle({0, 0, 0}, {10, 0, 0}, 45, kG);
    EXPECT_NEAR(glm::length(v), std::sqrt(kG * 10), 1e-3f);
    EXPECT_NEAR(v.x, v.y, 1e-3f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    // Aiming downhill at a point the angle cannot reach: the zero vector.
    EXPECT_EQ(Ballistics::CalculateBallisticFireVectorFromAngle({0, 0, 0}, {10, 20, 0}, 10, kG),
              glm::vec3(0.0f));
    // Pointing at the fire vector's own arc hits the target: the flight time matches.
    const float t =
        Ballistics::CalculateBallisticFlightTime({0, 0, 0}, {10, 0, 0}, glm::length(v), 45, kG);
    EXPECT_NEAR(t, 2 * glm::length(v) * std::sin(glm::radians(45.0f)) / kG, 1e-4f);
    // At 45 degrees the speed of about 9.9 gives 7.0 along x; over the flight time of about 1.43
    // seconds that covers the 10 to the target.
    EXPECT_NEAR(v.x * t, 10.0f, 1e-3f);

    // Linear flight with no acceleration is d / speed; leading is target + velocity * time.
    EXPECT_NEAR(Ballistics::CalculateLinearFlightTime({0, 0, 0}, {0, 0, 12}, 4, 0), 3.0f, 1e-5f);
    // With acceleration 2 the time solves 4t + t * t = 12, so t = 2: 8 from the initial speed and
    // 4 from the acceleration.
    EXPECT_NEAR(Ballistics::CalculateLinearFlightTime({0, 0, 0}, {0, 0, 12}, 4, 2), 2.0f, 1e-5f);
    // One refinement uses the flight time to the present position, 12 / 4 = 3 seconds, and moves
    // the target 3 along x. The slightly longer time to that new point, about 3.09, is not fed
    // back.
    const glm::vec3 lead =
        Ballistics::CalculateLinearLeadingTargetPoint({0, 0, 0}, {0, 0, 12}, {1, 0, 0}, 4, 0, 1);
    EXPECT_NEAR(glm::distance(lead, glm::vec3(3, 0, 12)), 0.0f, 1e-4f);
    EXPECT_EQ(
        Ballistics::CalculateLinearLeadingTargetPoint({0, 0, 0}, {0, 0, 12}, {1, 0, 0}, 4, 0, 0),
        glm::vec3(0, 0, 12));

    // Ballistic leading: below precision 2 the target itself; out of reach the zero vector.
    EXPECT_EQ(Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
                  {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 10, BallisticArcHeight::UseLow, kG, 1),
              glm::vec3(10, 0, 0));
    EXPECT_EQ(Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
                  {0, 0, 0}, {100, 0, 0}, {0, 0, 1}, 10, BallisticArcHeight::UseLow, kG, 4),
              glm::vec3(0.0f));
    // Speed 12 reaches 144 / 9.81, about 14.7, so the target stays in range as it drifts. The
    // first flight takes about 0.9 seconds at 1 unit a second, which puts z well past 0.5 while x
    // is untouched.
    const glm::vec3 led = Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
        {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 12, BallisticArcHeight::UseLow, kG, 4);
    EXPECT_GT(led.z, 0.5f);  // ahead of the target along its motion
    EXPECT_NEAR(led.x, 10.0f, 1e-4f);
}

// ------------------------------------------------------------------ damage of one hit

class TowerDamageTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        // The base goes first because the engine is used right after it.
        EngineTest::SetUp();
        profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
        tower = engine->CreateEntity("tower")->AddComponent<TowerDefense::Towers::Tower>();
        tower->towerName = "MachineGunTower";
        tower->TypeLevel = 2;
        tower->SimplifyDamage = 500;
        tower->SimplifyMagnitude = 2;
        tower->CritProbability = -1;  // never
        // The profile reads the live tower, not a snapshot: tests change CritProbability or
        // SimplifyDamage after this call and the next hit follows.
        profile->AddTower(tower);
        enemy.maxHealth = 750;
        enemy.startingHealth = 750;
        enemy.Init();
    }
    // Asks for one hit and passes the two out-parameters on to the caller. The type level starts
    // at -1, so finding 2 proves that the call wrote it.
    float Hit(int enemyMagnitude, int& magnitude, bool& crit) {
        int typeLevel = -1;
        const float v = profile->GetTowerDamage(tower->towerInstanceID(), enemyMagnitude, magnitude,
                                                typeLevel, crit, enemy, nullptr);
        EXPECT_EQ(typeLevel, 2);
        return v;
    }
    GameManager* profile = nullptr;
    TowerDefense::Towers::Tower* tower = nullptr;
    Damageable enemy;
};

// One magnitude is a factor of a thousand. 500 at magnitude 2 is 0.5 at 3 and 500000 at 1. Two
// steps apart nothing is converted: the hit is worth 0 against the stronger enemy and the full 750
// health against the weaker one, and the magnitude stays the tower's own 2.
TEST_F(TowerDamageTest, HitsAreConvertedIntoTheEnemysMagnitude) {
    struct Case {
        const char* what;
        int enemyMagnitude;
        float amount;
        int magnitude;
    };
    for (const Case& c : {
             Case{"same magnitude", 2, 500, 2},
             Case{"enemy one above", 3, 0.5f, 3},
             Case{"enemy two above", 4, 0, 2},
             Case{"enemy one below: a thousand of its units each", 1, 500000, 1},
             Case{"enemy two below: its whole health", 0, 750, 2},
         }) {
        // Both start at values no row expects, so a call that left them unwritten would fail.
        int magnitude = -1;
        bool crit = true;
        EXPECT_FLOAT_EQ(Hit(c.enemyMagnitude, magnitude, crit), c.amount) << c.what;
        EXPECT_EQ(magnitude, c.magnitude) << c.what;
        EXPECT_FALSE(crit);
    }
}

TEST_F(TowerDamageTest, CritWhenTheDrawIsAtMostTheProbabilityAndTheBoostDoubles) {
    // Seeding, drawing once and seeding again reveals the number the hit will draw. This holds
    // only while the crit draw is the first random number taken inside GetTowerDamage. A
    // probability equal to the draw crits, 500 * 2.5 = 1250; one less does not.
    engine::Random::Seed(99);
    const int draw = engine::Random::Range(0, 100);
    tower->CritMultiple = 2.5f;
    int magnitude = 0;
    bool crit = false;
    for (int probability : {draw - 1, draw}) {
        tower->CritProbability = probability;
        engine::Random::Seed(99);
        const float v = Hit(2, magnitude, crit);
        EXPECT_EQ(crit, probability == draw);
        EXPECT_FLOAT_EQ(v, probability == draw ? 1250.0f : 500.0f);
    }
    // A crit past a million moves one magnitude up.
    tower->SimplifyDamage = 500000;
    // The loop left the probability equal to the draw, so the same seed crits again: 500000 * 2.5
    // = 1250000, returned as 1250 at magnitude 3. The enemy is at 3 as well, so no further
    // conversion applies.
    engine::Random::Seed(99);
    EXPECT_FLOAT_EQ(Hit(3, magnitude, crit), 1250.0f);
    EXPECT_EQ(magnitude, 3);

    tower->CritProbability = -1;
    tower->SimplifyDamage = 500;
    // With crits switched off, the doubling from 500 to 1000 comes from ActTime alone.
    profile->ActTime = 30;
    EXPECT_FLOAT_EQ(Hit(2, magnitude, crit), 1000.0f);
}

TEST_F(TowerDamageTest, TheRosterKeepsStandingTowersByInstanceIdAndSavesThem) {
    const int id = tower->towerInstanceID();
    ASSERT_EQ(profile->TowerDataDictionary.count(id), 1u);
    // Standing on no placement area, it has no index to come back to: kept, but not saved.
    EXPECT_FALSE(engine::Prefs().HasKey("TowerDataDictionary" + std::to_string(id)));
    EXPECT_EQ(engine::Prefs().GetString("TowerDataString"), "");

    int magnitude = 0, typeLevel = 0;
    bool crit = false;
    // An id missing from the roster yields 0 damage instead of failing, and the same holds below
    // for a tower that has been removed, so a late hit does no harm.
    EXPECT_EQ(profile->GetTowerDamage(id + 1000, 2, magnitude, typeLevel, crit, enemy, nullptr), 0);
    EXPECT_EQ(magnitude, 0);
    EXPECT_EQ(profile->TowerBadgeBuffTrigger(id, 2, magnitude, typeLevel, crit, nullptr), 0);

    profile->DelTower(tower);
    EXPECT_EQ(profile->TowerDataDictionary.count(id), 0u);
    EXPECT_FALSE(engine::Prefs().HasKey("TowerDataDictionary" + std::to_string(id)));
    EXPECT_EQ(profile->GetTowerDamage(id, 2, magnitude, typeLevel, crit, enemy, nullptr), 0);
}

}  // namespace
