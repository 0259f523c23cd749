/*
 * Sends walking and flying attackers down a small level and checks what they do when a tower
 * closes the road, and hands one contact directly to a tower's damage zone. SetUp makes the two
 * sides opponents and logs the state reached at each attacker state change. The road tests build
 * and start the level, prepare a template, put up the wall and only then spawn, so the agent's
 * first path already meets the wall. Time then runs in steps, with the agent's state, position and
 * attack parts read between them.
 */
#include <memory>
#include <vector>

#include "agents/AttackingAgents.h"
#include "agents/HomeBaseAttacker.h"
#include "foundations/Poolable.h"
#include "health/Alignment.h"
#include "health/DamageZone.h"
#include "health/Damager.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/support/fixture.h"
#include "tests/support/mini_level.h"
#include "towers/Affectors.h"
#include "towers/Targetter.h"

using namespace TowerDefense;
using Agents::Agent;

namespace {

constexpr int kTowerLayer = 13;

class AttackersTest : public mergetd::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each alignment holds its own list of opponents, so the hostility is set in both
        // directions.
        agentSide.opponents = {&towerSide};
        towerSide.opponents = {&agentSide};
        states = Agents::attackerStateChanged.Subscribe([this](Agent*, Agent::State, Agent::State to) {
            trace.push_back(to);
        });
    }

    // An attacker of the mini level's road: its targetter (radius `radius`) on a child, so
    // that it can look where its blocked path ends.
    std::unique_ptr<engine::Template> Attacker(float radius) {
        // The builder takes the radius by value because it can run after this function has
        // returned. It also reads the fixture's alignment, so the fixture must outlive the
        // template.
        return std::make_unique<engine::Template>("Attacker", [this, radius](engine::Entity& e) {
            auto* agent = e.AddComponent<Agents::AttackingAgent>();
            agent->configuration.alignment = &agentSide;
            auto* nav = e.AddComponent<engine::NavMeshAgent>();
            nav->radius = 0.4f;
            nav->acceleration = 30.0f;
            nav->stoppingDistance = 0.5f;
            e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 1;
            e.AddComponent<engine::SphereCollider>()->radius = 0.4f;
            // The reach test finds this child by its name to widen the range while the agent
            // stands at the wall.
            engine::Entity* eyes = e.CreateChild("Targetter");
            auto* range = eyes->AddComponent<engine::SphereCollider>();
            range->isTrigger = true;
            range->radius = radius;
            auto* targetter = eyes->AddComponent<Targetting::Targetter>();
            targetter->attachedCollider = range;
            auto* affector = e.AddComponent<Affectors::AttackAffector>();
            affector->towerTargetter = targetter;
        });
    }
    // Carries no targetter and no AttackAffector, so it has nothing to fight a tower with. It has
    // a HomeBaseAttacker instead, for the end of the road.
    std::unique_ptr<engine::Template> Flyer() {
        return std::make_unique<engine::Template>("Flyer", [this](engine::Entity& e) {
            auto* agent = e.AddComponent<Agents::FlyingAgent>();
            agent->configuration.alignment = &agentSide;
            auto* nav = e.AddComponent<engine::NavMeshAgent>();
            nav->radius = 0.4f;
            nav->acceleration = 30.0f;
            nav->stoppingDistance = 0.5f;
            e.AddComponent<Agents::HomeBaseAttacker>();
            e.AddComponent<Core::Utilities::Poolable>()->initialPoolCapacity = 1;
            e.AddComponent<engine::SphereCollider>()->radius = 0.4f;
        });
    }

    // A wall across the road at x with a damageable tower of the towers' side in it.
    Core::Health::Targetable* BlockingTower(float x) {
        engine::Entity* e = engine->CreateEntity("Tower");
        e->layer = kTowerLayer;
        // Inactive until the alignment and health are set, so that the tower does not come to life
        // half configured.
        e->SetActive(false);
        e->transform().SetPosition({x, 0, 0});
        // The obstacle is 6 long in z to close the road, while the collider is only 1 there. An
        // agent can therefore be held up by the wall and still be out of reach of the tower.
        e->AddComponent<engine::NavMeshObstacle>()->size = {1, 2, 6};
        e->AddComponent<engine::BoxCollider>()->size = {1, 2, 1};
        auto* t = e->AddComponent<Core::Health::Targetable>();
        t->configuration.alignment = &towerSide;
        t->configuration.SetMaxHealth(100, 0);
        t->configuration.SetHealth(100);
        e->SetActive(true);
        return t;
    }

    // A copy from the template's pool at the start node, walking at 4 units a second.
    Agent* Spawn(const engine::Template& t) {
        engine::Entity* e = Core::Utilities::Poolable::TryGetPoolable(t);
        auto* agent = e->GetComponent<Agent>();
        // A reused copy may still be where it was last removed, so it is placed before it gets its
        // node and starts to walk.
        agent->transform().SetPosition(mini.nodes[0]->transform().position());
        agent->SetNode(mini.nodes[0]);
        agent->Initialize(mini.Row(0, 1, 4.0f), 0);
        return agent;
    }

    // Agents, towers and damagers are given the addresses of these, so they are kept in the
    // fixture and not in a helper.
    Core::Health::SimpleAlignment agentSide, towerSide;
    mergetd::test::MiniLevel mini;
    // Only the state entered is kept, in order of events, so that a state already left again can
    // still be found.
    std::vector<Agent::State> trace;
    // Declared after the trace, so it is destroyed before the vector its callback writes to.
    engine::Subscription states;
};

TEST_F(AttackersTest, AttackerStopsOnceWithinReachAndWalksOnWhenTheTowerGoes) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({});
    auto tmpl = Attacker(3.0f);
    Core::Health::Targetable* tower = BlockingTower(14.0f);
    // Spawn returns the base type; the affector and target read below belong to AttackingAgent.
    auto* agent = dynamic_cast<Agents::AttackingAgent*>(Spawn(*tmpl));
    ASSERT_NE(agent, nullptr);
    Affectors::AttackAffector* affector = agent->m_AttackAffector.get();
    ASSERT_FALSE(affector->enabled());

    // Its path ends before the wall, and the tower is more than its reach away from it while
    // it walks.
    RunSeconds(1.0);
    EXPECT_EQ(agent->state, Agent::State::OnPartialPath);
    EXPECT_FALSE(affector->enabled());
    // More than 4 away with a reach of 3, so the idle affector is explained by distance alone.
    EXPECT_GT(glm::length(tower->transform().position() - agent->transform().position()), 4.0f);
    RunSeconds(4.0);
    EXPECT_EQ(agent->state, Agent::State::Attacking);
    EXPECT_TRUE(affector->enabled());
    EXPECT_EQ(agent->m_TargetTower.get(), tower);
    EXPECT_LT(glm::length(tower->transform().position() - agent->transform().position()), 3.0f);
    // Exactly one entry: the agent must not flicker between walking and attacking at the edge of
    // its reach.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), Agent::State::Attacking), 1);

    // The tower is sold: the agent turns away at once and goes on once the way is free.
    tower->Remove();
    // The tower's entity has not been deactivated yet, so the test only asks that the attack is
    // over, not that the path is complete.
    RunFrames(2);
    EXPECT_NE(agent->state, Agent::State::Attacking);
    EXPECT_FALSE(affector->enabled());
    EXPECT_EQ(agent->m_TargetTower.get(), nullptr);
    // Deactivating the entity takes its obstacle off the road. The agent then has to get past x =
    // 16, beyond the wall at 14.
    tower->entity().SetActive(false);
    RunSeconds(3.0);
    EXPECT_EQ(agent->state, Agent::State::OnCompletePath);
    EXPECT_GT(agent->transform().position().x, 16.0f);
}

// With a reach of 1 the agent waits at the same wall that a reach of 3 lets it attack from.
// Widening the range later starts an attack, so the removal comes in the middle of one.
TEST_F(AttackersTest, AttackerBeyondReachStandsAndAPooledOneStartsClean) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({});
    auto tmpl = Attacker(1.0f);
    Core::Health::Targetable* tower = BlockingTower(14.0f);
    auto* agent = dynamic_cast<Agents::AttackingAgent*>(Spawn(*tmpl));
    RunSeconds(5.0);
    // The path ends at the wall, more than its reach of 1 from the tower's centre.
    EXPECT_EQ(agent->state, Agent::State::OnPartialPath);
    EXPECT_FALSE(agent->m_AttackAffector->enabled());

    // A longer reach: attacking; then removed in the middle of it and spawned again.
    engine::Entity* eyes = agent->entity().FindChild("Targetter");
    eyes->GetComponent<engine::SphereCollider>()->radius = 3.0f;
    RunSeconds(1.0);
    ASSERT_EQ(agent->state, Agent::State::Attacking);
    agent->Remove();
    EXPECT_FALSE(agent->m_AttackAffector->enabled());
    EXPECT_EQ(agent->m_TargetTower.get(), nullptr);
    RunSeconds(2.0);  // the attack's death lingers, then the copy goes back to its pool
    // The wall must go before the next spawn, or the new path would again be only partial.
    tower->entity().SetActive(false);
    Agent* again = Spawn(*tmpl);
    // The checks below mean something only if the pool returns the very copy that was removed
    // while attacking.
    ASSERT_EQ(again, agent);
    // No frame runs after Spawn, so leftovers of the old attack must be gone by the time
    // Initialize returns.
    EXPECT_EQ(again->state, Agent::State::OnCompletePath);
    EXPECT_FALSE(agent->m_AttackAffector->enabled());
    EXPECT_FALSE(agent->m_IsAttacking);
    EXPECT_FALSE(agent->navigationAgent()->isStopped);
}

TEST_F(AttackersTest, FlyerPushesOverABlockedRoadRejoinsTheMeshAndEndsTheLevel) {
    mini.Build();
    mini.Start({});
    auto tmpl = Flyer();
    BlockingTower(12.0f);
    Agent* flyer = Spawn(*tmpl);
    ASSERT_NE(flyer, nullptr);
    RunSeconds(4.0);
    // Looks through the trace because the push may be over by now and the current state would not
    // show it.
    EXPECT_NE(std::find(trace.begin(), trace.end(), Agent::State::PushingThrough), trace.end());
    RunSeconds(2.0);
    // Behind the wall, on the mesh again and walking.
    EXPECT_GT(flyer->transform().position().x, 13.0f);
    EXPECT_EQ(flyer->state, Agent::State::OnCompletePath);
    EXPECT_TRUE(flyer->navigationAgent()->enabled());
    EXPECT_TRUE(flyer->navigationAgent()->isOnNavMesh());
    std::vector<Level::LevelState> levelStates;
    // Subscribed only after the crossing, so the first entry is the level's first change from here
    // on.
    auto sub = mini.level->levelStateChanged.Subscribe(
        [&](Level::LevelState, Level::LevelState s) { levelStates.push_back(s); });
    RunSeconds(10.0);
    ASSERT_FALSE(levelStates.empty());
    EXPECT_EQ(levelStates.front(), Level::LevelState::Lose);
    EXPECT_FALSE(flyer->entity().activeInHierarchy());
}

// The contact is filled in by hand and no physics step is run. The zone has to find the Damager
// from the other collider and take its 7 off the tower's 100, leaving 93.
TEST_F(AttackersTest, AnAgentShotHurtsATowerWithItsAuthoredDamage) {
    engine::Entity* towerEntity = engine->CreateEntity("Tower");
    auto* tower = towerEntity->AddComponent<Core::Health::Targetable>();
    tower->configuration.SetMaxHealth(100, 0);
    tower->configuration.SetHealth(100);
    auto* zone = towerEntity->AddComponent<Core::Health::DamageCollider>();
    auto* body = towerEntity->AddComponent<engine::SphereCollider>();
    engine::Entity* shot = engine->CreateEntity("Shot");
    auto* damager = shot->AddComponent<Core::Health::Damager>();
    damager->damage = 7;
    damager->alignment = &agentSide;
    auto* shotBody = shot->AddComponent<engine::SphereCollider>();
    engine::Contact contact;
    // Seen from the tower: its own sphere is thisCollider and the shot's is the other one.
    contact.thisCollider = body;
    contact.collider = shotBody;
    zone->OnContact(contact);
    EXPECT_FLOAT_EQ(tower->configuration.currentHealth, 93);
}

}  // namespace
