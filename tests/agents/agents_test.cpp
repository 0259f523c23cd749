/*
 * Runs agents, route nodes and spawn areas on a live test engine, some tests on bare entities and
 * others on the small level that MiniLevel builds. The level tests follow one order: Build, then
 * Start with the wave's rows, then RunSeconds where the simulation has to move, with checks on the
 * agent, the level's enemy count and the log. Agents are either made by hand, given a node and
 * then initialised, or spawned by the wave and looked up through LiveAgents.
 */
#include <cmath>
#include <vector>

#include "agents/Agent.h"
#include "agents/AreaMeshCreator.h"
#include "agents/Node.h"
#include "foundations/Exceptions.h"
#include "foundations/Poolable.h"
#include "platform/anim/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/support/fixture.h"
#include "tests/support/mini_level.h"
#include "towers/Affectors.h"

using namespace TowerDefense;
using MeshCreator::MeshObject;
using MeshCreator::Triangle;
using Nodes::Node;

namespace {

class AgentsTest : public mergetd::test::EngineTest {
protected:
    Node* MakeNode(const char* name, float weight = 1) {
        auto* n = engine->CreateEntity(name)->AddComponent<Node>();
        n->weight = static_cast<int>(weight);
        return n;
    }
    mergetd::test::MiniLevel mini;
};

// Barycentric test in the xz plane.
bool InsideXZ(const Triangle& t, const glm::vec3& p) {
    // Twice the signed area of a, b, c in the xz plane; its sign tells on which side of the edge
    // a-b the point c lies.
    auto cross = [](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    };
    const float d1 = cross(t.v0, t.v1, p), d2 = cross(t.v1, t.v2, p), d3 = cross(t.v2, t.v0, p);
    const float eps = 1e-4f;
    // Three equal signs mean inside, for either winding of the triangle. eps keeps points on an
    // edge from failing through float rounding.
    return (d1 >= -eps && d2 >= -eps && d3 >= -eps) || (d1 <= eps && d2 <= eps && d3 <= eps);
}

TEST_F(AgentsTest, FixedSelectorCyclesForWhoeverAsks) {
    Node* a = MakeNode("A");
    Node* b = MakeNode("B");
    Node* c = MakeNode("C");
    auto* selector = MakeNode("From")->entity().AddComponent<Nodes::FixedNodeSelector>();
    selector->linkedNodes = {a, b, c};
    std::vector<Node*> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(selector->GetNextNode());
    // The first answer is b, so the selector steps on before it answers; the fourth call has
    // wrapped round. Having stopped at b, it gives c to the node's own call below, which shows
    // that the position belongs to the selector and not to the caller.
    EXPECT_EQ(answers, (std::vector<Node*>{b, c, a, b}));
    // The node asks its selector; without one it is the end of a route.
    EXPECT_EQ(selector->GetComponent<Node>()->GetNextNode(), c);
    EXPECT_EQ(a->GetNextNode(), nullptr);
    selector->linkedNodes.clear();
    EXPECT_EQ(selector->GetNextNode(), nullptr);
}

TEST_F(AgentsTest, RandomSelectorFollowsTheWeightsAndRefusesAllZero) {
    Node* light = MakeNode("Light", 1);
    Node* heavy = MakeNode("Heavy", 3);
    engine::Entity* from = engine->CreateEntity("From");
    // The entity stays inactive until the links are set, so the selector wakes with both nodes and
    // sums their weights to 1 + 3 = 4.
    from->SetActive(false);
    auto* selector = from->AddComponent<Nodes::RandomNodeSelector>();
    selector->linkedNodes = {light, heavy};
    from->SetActive(true);
    ASSERT_EQ(selector->m_WeightSum, 4);
    int heavyCount = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) heavyCount += selector->GetNextNode() == heavy;
    // Heavy holds 3 of the 4 weight units, hence 0.75. Over 4000 draws the standard deviation is
    // about 0.007, so 0.03 leaves more than four of them before a random failure.
    EXPECT_NEAR(heavyCount / static_cast<double>(draws), 0.75, 0.03);

    light->weight = heavy->weight = 0;
    // The weights changed after the sum was taken, so it is taken again here; with a sum of 0 no
    // node can be drawn.
    selector->OnCreate();
    EXPECT_THROW(selector->GetNextNode(), Core::Utilities::ArgumentException);
}

TEST_F(AgentsTest, AreaPointsAreUniformOverTheTrianglesAndInWorldSpace) {
    const Triangle t({0, 0, 0}, {3, 0, 0}, {0, 0, 4});
    EXPECT_NEAR(t.area, 6.0f, 1e-4f);  // 3-4-5 triangle

    const MeshObject one({t});
    // ASSERT ends the test at the first stray point instead of reporting up to 2000 of them.
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(InsideXZ(t, one.RandomPointInMesh()));

    // Areas 1 and 3: points land in proportion.
    const Triangle small({0, 0, 0}, {1, 0, 0}, {0, 0, 2});
    // 3 × 2 / 2 = 3 against 1 for the small one. The gap between x = 1 and x = 10 lets the x
    // coordinate alone tell which triangle a point came from.
    const Triangle big({10, 0, 0}, {13, 0, 0}, {10, 0, 2});
    const MeshObject two({small, big});
    EXPECT_NEAR(two.completeArea, 4.0f, 1e-4f);
    int inBig = 0;
    for (int i = 0; i < 4000; ++i) inBig += two.RandomPointInMesh().x >= 10.0f;
    EXPECT_NEAR(inBig / 4000.0, 0.75, 0.03);

    // The creator's triangles are local to its entity.
    engine::Entity* e = engine->CreateEntity("Area");
    e->transform().SetPosition({100, 0, 50});
    // Shift and turn together catch a point that was moved but not rotated: the local corner (3,
    // 0, 0) lands at (100, 0, 47), not at (103, 0, 50).
    e->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    auto* creator = e->AddComponent<MeshCreator::AreaMeshCreator>();
    creator->meshObject = one;
    const Triangle world(e->transform().TransformPoint(t.v0), e->transform().TransformPoint(t.v1),
                         e->transform().TransformPoint(t.v2));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(InsideXZ(world, creator->GetRandomPointInside()));

    // An empty area answers its position (and says so once) instead of failing the spawn.
    auto* empty = engine->CreateEntity("Empty")->AddComponent<MeshCreator::AreaMeshCreator>();
    EXPECT_EQ(empty->GetRandomPointInside(), glm::vec3(0.0f));
    empty->GetRandomPointInside();
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "has no triangles"), 1);
}

TEST_F(AgentsTest, TriangulatorCutsConvexAndConcaveOutlines) {
    struct Case {
        std::vector<glm::vec2> outline;
        size_t triangles;
        float area;
    };
    // An outline of n corners gives n - 2 triangles. The L has 6 corners and so 4 triangles, with
    // an area of 4 × 1 + 1 × 3 = 7; the clockwise square must come out the same as the other one,
    // with a positive area.
    const Case cases[] = {
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2, 4.0f},
        {{{0, 2}, {2, 2}, {2, 0}, {0, 0}}, 2, 4.0f},                  // clockwise
        {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, 4, 7.0f},  // an L
    };
    for (const Case& c : cases) {
        auto* creator = engine->CreateEntity("Area")->AddComponent<MeshCreator::AreaMeshCreator>();
        creator->SetOutline(c.outline);
        EXPECT_EQ(creator->meshObject.triangles.size(), c.triangles);
        EXPECT_NEAR(creator->meshObject.completeArea, c.area, 1e-3f);
    }
}

TEST_F(AgentsTest, InitializeTakesTheRowsGroupAndCountsTheAgentIn) {
    mini.Build();
    mini.Start({});
    auto* agent = engine->Instantiate(*mini.walker)->GetComponent<Agents::Agent>();
    engine::NavMeshAgent* nav = agent->navigationAgent();
    ASSERT_NE(nav, nullptr);
    EXPECT_FALSE(nav->enabled());  // a fresh copy stands still until initialised

    agent->transform().SetPosition({5, 0, 0});
    agent->SetNode(mini.nodes[1]);
    Level::LevelWaveData row = mini.Row(0, 1, 3.0f);
    // The second argument picks the entry of the row's group: entry 1 gives health 20 and speed
    // 4.5 here, entry 0 gives 10 and 3 below.
    agent->Initialize(row, 1);
    EXPECT_FLOAT_EQ(agent->configuration.maxHealth, 20.0f);
    EXPECT_FLOAT_EQ(agent->configuration.currentHealth, 20.0f);
    EXPECT_EQ(agent->configuration.m_magnitude, 1);
    EXPECT_FLOAT_EQ(nav->speed, 4.5f);
    EXPECT_FLOAT_EQ(agent->originalMovementSpeed, 4.5f);
    EXPECT_TRUE(nav->enabled());
    EXPECT_TRUE(nav->isOnNavMesh());
    EXPECT_FALSE(nav->isStopped);
    EXPECT_EQ(agent->state, Agents::Agent::State::OnCompletePath);
    EXPECT_EQ(mini.level->numberOfEnemies, 1);

    // Initialising the same agent again replaces its values; the speed is 3 and not something
    // scaled from the earlier 4.5.
    agent->Initialize(row, 0);
    EXPECT_FLOAT_EQ(agent->configuration.maxHealth, 10.0f);
    EXPECT_FLOAT_EQ(agent->originalMovementSpeed, 3.0f);
}

TEST_F(AgentsTest, NodeCallsOnlyCountForTheCurrentNodeAndTheLastOneEndsTheRoute) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({});
    auto* agent = engine->Instantiate(*mini.walker)->GetComponent<Agents::Agent>();
    std::vector<Node*> reached;
    auto sub1 = agent->destinationReached.Subscribe([&](Node* n) { reached.push_back(n); });

    // The agent has no current node yet, so the call is reported as an error.
    agent->GetNextNode(nullptr);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "Cannot find current node"), 1);

    agent->transform().SetPosition({30, 0, 0});  // outside the last node's volume
    agent->SetNode(mini.nodes[2]);
    agent->Initialize(mini.Row(0, 1), 0);
    agent->GetNextNode(mini.nodes[0]);  // another node's volume: ignored
    EXPECT_TRUE(reached.empty());
    // Node 2 has no successor, so its own call ends the route; the extra second further down shows
    // that the end is announced once.
    agent->GetNextNode(mini.nodes[2]);
    EXPECT_EQ(reached, std::vector<Node*>{mini.nodes[2]});
    EXPECT_EQ(agent->state, Agents::Agent::State::PathComplete);
    EXPECT_TRUE(agent->navigationAgent()->isStopped);
    RunSeconds(1.0);
    EXPECT_EQ(reached.size(), 1u);
}

TEST_F(AgentsTest, SpawnedAgentWalksItsRouteAndEndsTheLevelAtItsEnd) {
    mini.Build();
    mini.Start({mini.Row(0, 1, 4.0f)});
    RunSeconds(1.1);
    auto live = mini.LiveAgents();
    ASSERT_EQ(live.size(), 1u);
    Agents::Agent* agent = live[0];
    // Placed at a point of the start node's area.
    EXPECT_LE(std::abs(agent->transform().position().x - 2.0f), 0.55f);
    EXPECT_LE(std::abs(agent->transform().position().z), 0.55f);
    std::vector<Level::LevelState> states;
    auto sub2 = mini.level->levelStateChanged.Subscribe(
        [&](Level::LevelState, Level::LevelState s) { states.push_back(s); });
    bool removedBeforeLoss = false;
    auto sub3 = agent->removed.Subscribe([&](Core::Health::DamageableBehaviour*) {
        // The state is read at the moment of removal: not yet Lose means that the agent left
        // before the level was lost.
        removedBeforeLoss = mini.level->levelState != Level::LevelState::Lose;
    });

    RunSeconds(0.5);
    EXPECT_EQ(agent->m_CurrentNode.get(), mini.nodes[1]);
    EXPECT_TRUE(agent->navigationAgent()->hasPath());
    RunSeconds(5.0);
    EXPECT_EQ(agent->m_CurrentNode.get(), mini.nodes[2]);
    // 36 units at 4 per second, and the end node's volume reached a little earlier.
    RunSeconds(4.5);
    ASSERT_EQ(states, std::vector<Level::LevelState>{Level::LevelState::Lose});
    EXPECT_TRUE(removedBeforeLoss);
    EXPECT_FALSE(agent->entity().activeInHierarchy());  // back in its pool
    EXPECT_EQ(mini.level->numberOfEnemies, 0);
}

TEST_F(AgentsTest, ABlockedRoadTurnsTheWalkerToAPartialPathAndBack) {
    mini.Build();
    mini.Start({mini.Row(0, 1, 4.0f)});
    RunSeconds(1.5);
    Agents::Agent* agent = mini.LiveAgents().at(0);
    engine::Entity* wall = engine->CreateEntity("Wall");
    wall->transform().SetPosition({12, 0, 0});
    // Switched off while it is put together, so the obstacle enters the navigation with its final
    // size.
    wall->SetActive(false);
    wall->AddComponent<engine::NavMeshObstacle>()->size = {1, 2, 6};
    wall->SetActive(true);
    RunSeconds(0.5);
    EXPECT_TRUE(agent->isPathBlocked());
    EXPECT_EQ(agent->state, Agents::Agent::State::OnPartialPath);
    RunSeconds(3.0);
    // The wall is 1 wide around x = 12, so its near side is at 11.5. Three seconds at speed 4 are
    // 12 units, enough to have passed it if it did not block.
    EXPECT_LT(agent->transform().position().x, 11.5f);
    EXPECT_TRUE(agent->isAtDestination());  // it stands at the end of the partial path

    wall->SetActive(false);
    RunSeconds(0.3);
    EXPECT_FALSE(agent->isPathBlocked());
    EXPECT_EQ(agent->state, Agents::Agent::State::OnCompletePath);
    RunSeconds(2.0);
    // 13 lies beyond the wall's far side at 12.5, so the walker has really gone on along the road.
    EXPECT_GT(agent->transform().position().x, 13.0f);
}

TEST_F(AgentsTest, RemovedAgentLeavesTheCountTheWaveAndTheCrowdAndComesBackClean) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({mini.Row(0, 1, 4.0f)});
    RunSeconds(2.0);
    Agents::Agent* agent = mini.LiveAgents().at(0);
    const int id = agent->entity().GetInstanceID();
    ASSERT_TRUE(mini.wave->currentAgentList.at(id));
    agent->Remove();
    EXPECT_EQ(mini.level->numberOfEnemies, 0);
    EXPECT_TRUE(mini.wave->currentAgentList.count(id));  // the key stays
    EXPECT_FALSE(mini.wave->currentAgentList.at(id));
    EXPECT_FALSE(agent->navigationAgent()->enabled());
    EXPECT_FALSE(agent->entity().activeInHierarchy());
    EXPECT_EQ(engine->Service<engine::NavigationSystem>().agentCount(), 0);
    agent->Remove();  // already pooled: nothing more happens
    EXPECT_EQ(mini.level->numberOfEnemies, 0);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "negative number of enemies"), 0);

    // The same copy spawned again walks from its new start, not to its old destination.
    mini.wave->SpawnAgent(mini.walkerConfiguration.get(), mini.nodes[0], 0);
    // The old pointer being active again shows that the pool handed out the same copy.
    ASSERT_TRUE(agent->entity().activeInHierarchy());
    RunSeconds(1.0);
    EXPECT_EQ(agent->m_CurrentNode.get(), mini.nodes[1]);
    EXPECT_GT(agent->velocity().x, 1.0f);
}

TEST_F(AgentsTest, AnAgentWithAnAttackLingersBeforeGoingBackToItsPool) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({});
    // Taken from the pool, so that Remove has a pool to give it back to.
    engine::Entity* e = Core::Utilities::Poolable::TryGetPoolable(*mini.walker);
    auto* agent = e->GetComponent<Agents::Agent>();
    agent->attackAffector = e->AddComponent<Affectors::AttackAffector>();
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {{"Die", engine::AnimatorController::ParamType::Bool},
                              {"idle", engine::AnimatorController::ParamType::Bool}};
    auto* animator = e->AddComponent<engine::Animator>();
    animator->controller = controller;
    agent->attackAffector->animatorTurret = animator;
    agent->transform().SetPosition({5, 0, 0});
    agent->SetNode(mini.nodes[1]);
    agent->Initialize(mini.Row(0, 1), 0);
    ASSERT_EQ(mini.level->numberOfEnemies, 1);
    EXPECT_TRUE(animator->GetBool("idle"));

    agent->Remove();
    EXPECT_EQ(mini.level->numberOfEnemies, 0);  // counted out at once
    EXPECT_TRUE(animator->GetBool("Die"));      // its death plays while it lingers
    EXPECT_FALSE(animator->GetBool("idle"));
    EXPECT_FALSE(agent->navigationAgent()->enabled());
    agent->Remove();  // removing it again while it lingers changes nothing
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "negative number of enemies"), 0);
    // The two waits bracket the linger time: still there after 1.4 seconds, gone after 1.6.
    RunSeconds(1.4);
    EXPECT_TRUE(e->activeInHierarchy());
    RunSeconds(0.2);
    EXPECT_FALSE(e->activeInHierarchy());

    // Spawned again, the same copy is alive, not dying.
    mini.wave->SpawnAgent(mini.walkerConfiguration.get(), mini.nodes[0], 0);
    ASSERT_TRUE(e->activeInHierarchy());
    EXPECT_FALSE(animator->GetBool("Die"));
    EXPECT_TRUE(animator->GetBool("idle"));
}

}  // namespace
