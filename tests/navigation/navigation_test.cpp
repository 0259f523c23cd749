/*
 * Runs the navigation system inside a test engine and checks what agents, obstacles and mesh
 * queries report. The fixture's builders put a road, agents and walls into the scene; a test then
 * asks for paths and moves time on with RunFrames or RunSeconds. Checks made before a frame runs
 * pin down what a call must show at once, while those after it cover the results of an update. The
 * engine and its navigation service are the state shared by the builders and the static mesh
 * queries.
 */
#include "platform/navigation/navigation.h"

#include <cmath>
#include <glm/glm.hpp>

#include "tests/support/fixture.h"

using engine::NavigationSystem;
using engine::NavMeshAgent;
using engine::NavMeshHit;
using engine::NavMeshObstacle;
using engine::NavMeshPathStatus;
using engine::NavMeshSurface;

namespace {

class NavigationTest : public mergetd::test::EngineTest {
protected:
    // A straight road along +x, 4 units wide (the mesh keeps 0.4 from its edges).
    NavMeshSurface* Road(float length = 30.0f) {
        // No frame runs here, yet tests expect an agent created right afterwards to be on the
        // mesh, so a new surface has to be usable without waiting for an update.
        auto* s = engine->CreateEntity("Road")->AddComponent<NavMeshSurface>();
        s->AddRectangle({0.0f, -2.0f}, {length, 2.0f}, 0.0f);
        return s;
    }

    // The entity is switched off while the agent is added and set up, so that activation happens
    // with speed, acceleration and radius already in place. The position is set first for the same
    // reason: the agent is placed where its entity stands.
    NavMeshAgent* Walker(const glm::vec3& at, float speed = 3.0f) {
        engine::Entity* e = engine->CreateEntity("Walker");
        e->transform().SetPosition(at);
        e->SetActive(false);
        auto* a = e->AddComponent<NavMeshAgent>();
        a->speed = speed;
        a->acceleration = 40.0f;
        a->radius = 0.3f;
        e->SetActive(true);
        return a;
    }

    // The box is 6 deep in z against the road's 4, so centred on the road it covers z from -3 to 3
    // and leaves no way round. In x it is 1 thick: a wall at 15 fills 14.5 to 15.5.
    NavMeshObstacle* Wall(float x) {
        engine::Entity* e = engine->CreateEntity("Wall");
        e->transform().SetPosition({x, 0.0f, 0.0f});
        e->SetActive(false);
        auto* o = e->AddComponent<NavMeshObstacle>();
        o->size = {1.0f, 2.0f, 6.0f};
        e->SetActive(true);
        return o;
    }

    // Frames until the agent has neither a path nor a pending one; answers the seconds taken.
    double WalkUntilIdle(NavMeshAgent* a, double limit) {
        // The limit is in engine time, not wall time. Running into it is not a failure here: the
        // method just returns about `limit`, so callers must check the agent's state or position
        // themselves. At least one frame runs before the idle check when the limit is positive.
        const double start = engine->time();
        while (engine->time() - start < limit) {
            RunFrames(1);
            if (!a->hasPath() && !a->pathPending()) break;
        }
        return engine->time() - start;
    }

    NavigationSystem& nav() { return engine->Service<NavigationSystem>(); }
};

TEST_F(NavigationTest, AgentWalksToItsDestinationAtItsSpeedAndStopsWithinStoppingDistance) {
    Road();
    NavMeshAgent* a = Walker({1.0f, 0.0f, 0.0f}, 3.0f);
    a->stoppingDistance = 0.5f;
    ASSERT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->SetDestination({25.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    // While the request is pending there is no path to measure, and the distance reads as infinite
    // so that it can't be mistaken for arrival.
    EXPECT_TRUE(std::isinf(a->remainingDistance()));

    RunSeconds(2.0);
    EXPECT_TRUE(a->hasPath());
    EXPECT_FALSE(a->pathPending());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    // At acceleration 40 the agent reaches speed 3 in about 0.075 s, so after two seconds it is
    // cruising. It has covered nearly 6 units from x = 1, which also satisfies the bound of 5
    // below.
    EXPECT_NEAR(glm::length(a->velocity()), 3.0f, 0.15f);
    // The route is straight along x, so the path length left is simply the difference in x.
    EXPECT_NEAR(a->remainingDistance(), 25.0f - a->transform().position().x, 0.05f);
    // The agent drives its entity, facing where it goes.
    EXPECT_GT(a->transform().position().x, 5.0f);
    EXPECT_GT(a->transform().forward().x, 0.99f);

    const double seconds = 2.0 + WalkUntilIdle(a, 30.0);
    // The walk is 24 units less the 0.5 stopping distance: 23.5 / 3 is about 7.83 s. The 10%
    // tolerance leaves room for speeding up, braking and whole frames.
    const float expected = (24.0f - a->stoppingDistance) / 3.0f;
    EXPECT_NEAR(seconds, expected, expected * 0.1);
    const float left = glm::distance(a->transform().position(), glm::vec3(25.0f, 0.0f, 0.0f));
    EXPECT_LE(left, a->stoppingDistance + 0.02f);
    EXPECT_LE(a->remainingDistance(), a->stoppingDistance);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);

    // Standing still once there.
    const glm::vec3 at = a->transform().position();
    RunSeconds(1.0);
    EXPECT_LT(glm::distance(at, a->transform().position()), 0.01f);
}

// The path getters answer from what the last update saw; whatever the agent asks of the crowd
// in between must show at once, not a frame later.
TEST_F(NavigationTest, PathGettersShowARequestMadeSinceTheLastUpdateAtOnce) {
    Road();
    NavMeshAgent* a = Walker({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->SetDestination({25.0f, 0.0f, 0.0f}));
    RunSeconds(0.5);
    ASSERT_TRUE(a->hasPath());
    ASSERT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);

    ASSERT_TRUE(a->SetDestination({20.0f, 0.0f, 1.0f}));  // a new destination: asked anew
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    RunFrames(1);
    EXPECT_TRUE(a->hasPath());

    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->pathPending());
    ASSERT_TRUE(a->SetDestination({25.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(a->pathPending());

    // Placed anew elsewhere: the crowd forgot the path.
    RunFrames(2);
    ASSERT_TRUE(a->hasPath());
    // Warp has to drop the remembered destination along with the path: the next request names the
    // same point as the one before it, and must still yield a complete path.
    ASSERT_TRUE(a->Warp({3.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->pathPending());

    // A wall across the road: the re-plan after the rebuild is seen as soon as it is made.
    ASSERT_TRUE(a->SetDestination({25.0f, 0.0f, 0.0f}));
    RunFrames(2);
    ASSERT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    Wall(12.0f);
    RunFrames(1);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
}

TEST_F(NavigationTest, AskingAgainForTheSameDestinationRequestsNoNewPath) {
    Road();
    NavMeshAgent* a = Walker({1.0f, 0.0f, 0.0f});
    // Cleared before the first request, so the count at the end covers the whole test: one initial
    // call, 120 repeats during the walk and one after arrival, which together may cost a single
    // path request.
    nav().ResetStats();
    ASSERT_TRUE(a->SetDestination({20.0f, 0.0f, 0.0f}));
    for (int i = 0; i < 120; ++i) {
        a->SetDestination({20.0f, 0.0f, 0.0f});
        RunFrames(1);
    }
    WalkUntilIdle(a, 20.0);
    // WalkUntilIdle also returns on timeout. This makes sure the walk really ended, so that the
    // next call exercises the arrived case and not another repeat on the way.
    ASSERT_FALSE(a->hasPath());
    EXPECT_TRUE(a->SetDestination({20.0f, 0.0f, 0.0f}));  // already there
    RunFrames(10);
    EXPECT_EQ(nav().stats().pathRequests, 1u);
}

TEST_F(NavigationTest, ObstacleAcrossTheRoadMakesThePathPartialAndRemovingItRestoresIt) {
    Road();
    NavMeshAgent* a = Walker({2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->SetDestination({28.0f, 0.0f, 0.0f}));
    RunSeconds(0.5);
    ASSERT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);

    NavMeshObstacle* wall = Wall(15.0f);
    RunSeconds(0.5);
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    // The path ends before the wall (its face at 14.5, widened by the mesh's agent radius).
    EXPECT_LT(a->pathEndPosition().x, 14.5f);
    // The lower bound shows that the partial path leads up to the wall instead of ending early.
    EXPECT_GT(a->pathEndPosition().x, 12.0f);

    // Ample time to reach the path's end: from x = 2 to about 14.1 takes some 4 s at speed 3.
    RunSeconds(6.0);
    EXPECT_LT(a->transform().position().x, 14.5f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    // It gets right up to the end of the partial path, although that lies on an edge.
    EXPECT_LT(a->remainingDistance(), 0.1f);

    // Deactivating the entity takes the obstacle away. No new SetDestination follows, so the agent
    // must have kept 28 as its goal through the partial path and plan to it again by itself.
    wall->entity().SetActive(false);
    RunSeconds(0.5);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(a->pathEndPosition().x, 28.0f, 0.05f);
    WalkUntilIdle(a, 20.0);
    EXPECT_NEAR(a->transform().position().x, 28.0f, 0.1f);
}

TEST_F(NavigationTest, PathAskedForBehindAnExistingObstacleIsPartialAtOnce) {
    Road();
    Wall(15.0f);
    NavMeshAgent* a = Walker({2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->SetDestination({28.0f, 0.0f, 0.0f}));
    RunFrames(5);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(a->pathEndPosition().x, 14.5f);
}

TEST_F(NavigationTest, MeshRaycastHitsEdgesAndObstaclesAndMissesAlongTheRoad) {
    Road();
    NavMeshHit hit;
    // Raycast returns true when something blocks the ray. On a clear run it returns false and the
    // hit position is the end point.
    EXPECT_FALSE(
        engine::NavMesh::Raycast({2, 0, 0}, {28, 0, 0}, hit, engine::NavMeshAreas::AllAreas));
    EXPECT_FALSE(hit.hit);
    EXPECT_NEAR(hit.position.x, 28.0f, 1e-3f);

    ASSERT_TRUE(
        engine::NavMesh::Raycast({2, 0, 0}, {2, 0, 10}, hit, engine::NavMeshAreas::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.z, 1.6f, 0.1f);  // the road edge less the agent radius
    // The normal points back into the road, so at the +z edge it faces -z.
    EXPECT_LT(hit.normal.z, -0.9f);
    EXPECT_NEAR(hit.distance, hit.position.z, 1e-3f);

    // From above the mesh it still starts; from beside it there is nothing to start on.
    EXPECT_TRUE(
        engine::NavMesh::Raycast({2, 1, 0}, {2, 0, 10}, hit, engine::NavMeshAreas::AllAreas));
    // False here means that the ray could not start, the same answer as for a clear ray. The
    // return value alone therefore does not prove that the way is free.
    EXPECT_FALSE(
        engine::NavMesh::Raycast({2, 0, 5}, {2, 0, 10}, hit, engine::NavMeshAreas::AllAreas));
    EXPECT_FALSE(hit.hit);

    Wall(15.0f);
    RunFrames(1);
    ASSERT_TRUE(
        engine::NavMesh::Raycast({2, 0, 0}, {28, 0, 0}, hit, engine::NavMeshAreas::AllAreas));
    // The wall's face at 14.5 less the 0.4 margin puts the expected hit near 14.1.
    EXPECT_LT(hit.position.x, 14.5f);
    EXPECT_GT(hit.position.x, 13.0f);
}

TEST_F(NavigationTest, AreaMaskKeepsAgentsOffAreasTheyMayNotUse) {
    // Two road halves joined by a bridge of area 3.
    auto* s = engine->CreateEntity("Ground")->AddComponent<NavMeshSurface>();
    s->AddRectangle({0, -2}, {10, 2}, 0.0f);
    s->AddRectangle({10, -2}, {14, 2}, 0.0f, 3);
    s->AddRectangle({14, -2}, {24, 2}, 0.0f);

    NavMeshAgent* any = Walker({1, 0, 0});
    NavMeshAgent* ground = Walker({1, 0, 1});
    // Bit n of the mask admits area n, so this agent may use area 0 but not the bridge. The agent
    // is already active when the mask changes, and a frame runs before it asks for a path.
    ground->areaMask = 1 << 0;
    RunFrames(1);
    ASSERT_TRUE(any->SetDestination({22, 0, 0}));
    ASSERT_TRUE(ground->SetDestination({22, 0, 0}));
    RunFrames(10);
    EXPECT_EQ(any->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_EQ(ground->pathStatus(), NavMeshPathStatus::PathPartial);
    // The bridge begins at x = 10, so the permitted path has to end about there.
    EXPECT_LT(ground->pathEndPosition().x, 10.5f);

    NavMeshHit hit;
    ASSERT_TRUE(
        engine::NavMesh::SamplePosition({12, 0.5f, 0}, hit, 1.0f, engine::NavMeshAreas::AllAreas));
    EXPECT_EQ(hit.mask, 1 << 3);
    // The same point fails with area 0 only: the nearest such ground, at x = 10 or 14, is 2 units
    // away and the search reaches 1.
    EXPECT_FALSE(engine::NavMesh::SamplePosition({12, 0.5f, 0}, hit, 1.0f, 1 << 0));
}

TEST_F(NavigationTest, StoppedAgentKeepsItsPathAndStandsStill) {
    Road();
    NavMeshAgent* a = Walker({1, 0, 0});
    a->SetDestination({25, 0, 0});
    RunSeconds(1.0);
    a->isStopped = true;
    RunSeconds(0.5);  // braking
    const float x = a->transform().position().x;
    RunSeconds(1.0);
    EXPECT_NEAR(a->transform().position().x, x, 0.01f);
    EXPECT_TRUE(a->hasPath());
    a->isStopped = false;
    RunSeconds(1.0);
    // The walk resumes on the kept path without a new SetDestination.
    EXPECT_GT(a->transform().position().x, x + 1.0f);
}

TEST_F(NavigationTest, AgentsOffTheMeshWaitUntilTheyAreMovedOntoIt) {
    Road();
    NavMeshAgent* a = Walker({5, 0, 20});
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({20, 0, 0}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
    RunFrames(3);
    EXPECT_FALSE(a->isOnNavMesh());
    // An agent that could not be placed must leave its entity where it is, not pull it to the
    // mesh.
    EXPECT_NEAR(a->transform().position().z, 20.0f, 1e-4f);

    // Moved through the transform and not by Warp, so the agent is picked up by the next update.
    a->transform().SetPosition({5, 0, 0.5f});
    RunFrames(1);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->SetDestination({20, 0, 0}));

    // Disabling takes it out of the crowd; enabling puts it back where it stands.
    a->SetEnabled(false);
    // Both switches take effect immediately; no frame runs between them and the checks.
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(nav().agentCount(), 0);
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavigationTest, MeshIsBuiltFromTheSceneBeingActivatedAndReplacedWithIt) {
    // The agent comes before the surface: it is placed once the mesh exists.
    engine->RegisterScene("A", [](engine::Scene&) {
        engine::Engine& eng = engine::Engine::instance();
        engine::Entity* e = eng.CreateEntity("Walker");
        e->transform().SetPosition({3, 0, 0});
        e->AddComponent<NavMeshAgent>();
        eng.CreateEntity("Road")->AddComponent<NavMeshSurface>()->AddRectangle({0, -2}, {10, 2}, 0);
    });
    engine->RegisterScene("B", [](engine::Scene&) {
        engine::Engine& eng = engine::Engine::instance();
        eng.CreateEntity("Road")->AddComponent<NavMeshSurface>()->AddRectangle({0, 50}, {10, 54},
                                                                               0);
    });
    engine->LoadScene("A");
    engine::Entity* walker = engine->Find("Walker");
    ASSERT_NE(walker, nullptr);
    RunFrames(1);
    EXPECT_TRUE(walker->GetComponent<NavMeshAgent>()->isOnNavMesh());
    NavMeshHit hit;
    // A mask of -1 has all bits set and so admits every area.
    EXPECT_TRUE(engine::NavMesh::SamplePosition({5, 0, 0}, hit, 0.5f, -1));

    engine->LoadScene("B");
    RunFrames(1);
    // The walker belonged to scene A, so replacing the scene must also take its agent out of the
    // crowd.
    EXPECT_EQ(nav().agentCount(), 0);
    // B's road lies at z 50 to 54. A hit near the origin would mean that A's mesh had outlived its
    // scene.
    EXPECT_FALSE(engine::NavMesh::SamplePosition({5, 0, 0}, hit, 0.5f, -1));
    EXPECT_TRUE(engine::NavMesh::SamplePosition({5, 0, 52}, hit, 0.5f, -1));
}

TEST_F(NavigationTest, CrowdGrowsBeyondItsFirstCapacity) {
    auto* s = engine->CreateEntity("Field")->AddComponent<NavMeshSurface>();
    s->AddRectangle({0, 0}, {40, 40}, 0.0f);
    std::vector<NavMeshAgent*> agents;
    // A grid of 20 columns by 15 rows. The last agent stands at x = 37.1, z = 34.6, well inside
    // the 40 by 40 field even after the edge margin.
    for (int i = 0; i < 300; ++i)
        agents.push_back(Walker({1.0f + (i % 20) * 1.9f, 0.0f, 1.0f + (i / 20) * 2.4f}));
    for (NavMeshAgent* a : agents) ASSERT_TRUE(a->isOnNavMesh());
    EXPECT_EQ(nav().agentCount(), 300);
    // The agent added first has to keep working after the crowd has grown around it.
    agents[0]->SetDestination({39, 0, 39});
    RunFrames(10);
    EXPECT_TRUE(agents[0]->hasPath());
}

TEST_F(NavigationTest, TrianglesNamingMissingVerticesAreSkippedAndTheRestIsBuilt) {
    NavMeshSurface* s = Road(10.0f);
    // The rectangle supplies triangles 0 and 1, so the appended one has index 2, the number
    // expected in the log. Its vertex 99 does not exist.
    s->triangles.insert(s->triangles.end(), {0, 1, 99});
    RunFrames(1);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "triangle 2 names a vertex"), 1);
    EXPECT_GT(nav().polygonCount(), 0);
    NavMeshHit hit;
    EXPECT_TRUE(engine::NavMesh::SamplePosition({5, 0, 0}, hit, 0.5f, -1));
}

}  // namespace
