#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

#include "platform/navigation/navigation.h"
#include "tests/support/fixture.h"

using engine::NavigationStats;
using engine::NavigationSystem;
using engine::NavMeshAgent;
using engine::NavMeshSurface;

namespace {

class AvoidanceBudgetTest : public mergetd::test::EngineTest {
protected:
    NavMeshAgent* Walker(const glm::vec3& at) {
        engine::Entity* e = engine->CreateEntity("Walker");
        e->transform().SetPosition(at);
        e->SetActive(false);
        auto* a = e->AddComponent<NavMeshAgent>();
        a->speed = 2.5f;
        a->acceleration = 16.0f;
        a->radius = 0.4f;
        a->neighbourRange = 1.6f;
        a->separationWeight = 2.0f;
        e->SetActive(true);
        return a;
    }

    NavigationSystem& nav() { return engine->Service<NavigationSystem>(); }

    // Two columns meet head-on on a road, so that nearly every agent is on a collision course
    // at once.
    struct Meeting {
        uint64_t turns = 0, waits = 0;
        bool overBudget = false;  // some frame sampled more agents than the budget
        int waitingFrames = 0;    // frames in which some agent waited for its turn
        int heldFrames = 0;       // of those, frames in which as many agents kept their velocity
        float closest = 1e9f;     // the least distance between two agents' centres
        std::vector<NavMeshAgent*> east, west;
    };

    Meeting Meet(int budget) {
        Meeting m;
        engine->CreateEntity("Road")->AddComponent<NavMeshSurface>()->AddRectangle(
            {0.0f, -2.0f}, {30.0f, 2.0f}, 0.0f);
        nav().SetAvoidanceBudget(budget);
        for (int i = 0; i < 8; ++i) {
            const float z = (i % 2 == 0) ? -0.6f : 0.6f;
            const float x = static_cast<float>(i / 2) * 1.2f;
            m.east.push_back(Walker({2.0f + x, 0.0f, z}));
            m.west.push_back(Walker({28.0f - x, 0.0f, z}));
        }
        RunFrames(1);
        for (NavMeshAgent* a : m.east) EXPECT_TRUE(a->SetDestination({27.0f, 0.0f, 0.0f}));
        for (NavMeshAgent* a : m.west) EXPECT_TRUE(a->SetDestination({3.0f, 0.0f, 0.0f}));
        nav().ResetStats();

        std::vector<NavMeshAgent*> all = m.east;
        all.insert(all.end(), m.west.begin(), m.west.end());
        std::vector<glm::vec3> before(all.size());
        for (int frame = 0; frame < 60 * 20; ++frame) {
            for (size_t i = 0; i < all.size(); ++i) before[i] = all[i]->velocity();
            const NavigationStats last = nav().stats();
            RunFrames(1);
            const uint64_t turns = nav().stats().avoidanceTurns - last.avoidanceTurns;
            const uint64_t waits = nav().stats().avoidanceWaits - last.avoidanceWaits;
            if (budget > 0 && turns > static_cast<uint64_t>(budget)) m.overBudget = true;
            if (waits > 0) {
                ++m.waitingFrames;
                uint64_t held = 0;
                for (size_t i = 0; i < all.size(); ++i)
                    if (all[i]->hasPath() && all[i]->velocity() == before[i]) ++held;
                if (held >= waits) ++m.heldFrames;
            }
            for (size_t i = 0; i < all.size(); ++i)
                for (size_t j = i + 1; j < all.size(); ++j) {
                    const glm::vec3 d =
                        all[i]->transform().position() - all[j]->transform().position();
                    m.closest = std::min(m.closest, glm::length(glm::vec2(d.x, d.z)));
                }
            bool moving = false;
            for (NavMeshAgent* a : all) moving = moving || a->hasPath() || a->pathPending();
            if (!moving) break;
        }
        m.turns = nav().stats().avoidanceTurns;
        m.waits = nav().stats().avoidanceWaits;
        return m;
    }

    // Everyone got through: east walkers at the east end, west walkers at the west end, and
    // bodies pressed together in the meeting but never far into each other.
    static void ExpectThrough(const Meeting& m) {
        for (NavMeshAgent* a : m.east) EXPECT_GT(a->transform().position().x, 24.0f);
        for (NavMeshAgent* a : m.west) EXPECT_LT(a->transform().position().x, 6.0f);
        EXPECT_GT(m.closest, 0.4f);
    }
};

TEST_F(AvoidanceBudgetTest, WithinTheBudgetEveryAgentOnACollisionCourseSamples) {
    const Meeting m = Meet(0);
    EXPECT_GT(m.turns, 0u);
    EXPECT_EQ(m.waits, 0u);
    ExpectThrough(m);
}

TEST_F(AvoidanceBudgetTest, PastTheBudgetAgentsTakeTurnsAndHoldTheirVelocityMeanwhile) {
    const Meeting m = Meet(3);
    EXPECT_GT(m.turns, 0u);
    EXPECT_FALSE(m.overBudget);
    ASSERT_GT(m.waitingFrames, 0);
    // A held velocity is exactly the one before the frame.
    EXPECT_EQ(m.heldFrames, m.waitingFrames);
    ExpectThrough(m);
}

}  // namespace
