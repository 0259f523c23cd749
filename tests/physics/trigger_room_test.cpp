// Trigger membership is tested again only once a pair has moved past the room its last test
// measured; these check that the answer is still the one a test at every step would give, and
// the order in which one step's contacts are delivered.
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "tests/support/fixture.h"

using namespace engine;

namespace {

// Keeps whether its entity is inside the trigger, from the reports alone.
class Membership final : public Component {
public:
    int inside = 0;
    std::vector<std::string> contacts;
    void OnTriggerEnter(Collider&) override { ++inside; }
    void OnTriggerExit(Collider&) override { --inside; }
    void OnContact(const Contact& c) override { contacts.push_back(c.collider->entity().name); }
};

class GoesBack final : public Component {
public:
    void OnContact(const Contact&) override { entity().SetActive(false); }
};

class TriggerRoomTest : public mergetd::test::EngineTest {
protected:
    void Step() { PhysicsWorld::Get().PhysicsStep(0.02f); }
};

// A walker creeps in and out of a range, turning back now and then just inside and just outside
// its edge: after every step the reports must say exactly what the shapes say.
TEST_F(TriggerRoomTest, MembershipFollowsTheShapesAtEveryStepOfACreepingWalker) {
    struct Case {
        const char* what;
        ColliderShape walker;
        // Whether the walker's centre at distance d from the range's centre (along x, the
        // range a sphere of radius 2 at the origin) overlaps it.
        bool (*overlaps)(float d);
    };
    const Case cases[] = {
        {"sphere of radius 0.5", ColliderShape::Sphere, [](float d) { return d <= 2.5f; }},
        // A box of 1x1x1 meets the sphere when its near face is within 2 (on the axis).
        {"box of 1", ColliderShape::Box, [](float d) { return d - 0.5f <= 2.0f; }},
        // A capsule of radius 0.3 standing up: its segment's nearest point is on the axis.
        {"upright capsule of radius 0.3", ColliderShape::Capsule,
         [](float d) { return d <= 2.3f; }},
    };
    for (const Case& k : cases) {
        Entity* range = engine->CreateEntity("range");
        auto* volume = range->AddComponent<SphereCollider>();
        volume->radius = 2.0f;
        volume->isTrigger = true;
        Entity* walker = engine->CreateEntity("walker");
        walker->transform().SetPosition({-5, 0, 0});
        if (k.walker == ColliderShape::Sphere) {
            walker->AddComponent<SphereCollider>()->radius = 0.5f;
        } else if (k.walker == ColliderShape::Box) {
            walker->AddComponent<BoxCollider>()->size = glm::vec3(1.0f);
        } else {
            auto* cap = walker->AddComponent<CapsuleCollider>();
            cap->radius = 0.3f;
            cap->height = 1.6f;
        }
        auto* seen = walker->AddComponent<Membership>();

        // Steps of a few centimetres with turns close to the edge on both sides, so the room
        // measured at a test is sometimes large and sometimes a hair.
        float x = -5.0f;
        float speed = 0.037f;
        int steps = 0, insideSteps = 0;
        const float turns[] = {-2.52f, -4.0f, -2.47f, -3.1f, -2.3f, -6.0f, 1.0f, 2.55f, 0.0f};
        for (float turn : turns) {
            const float dir = turn > x ? 1.0f : -1.0f;
            while ((turn - x) * dir > 0.0f) {
                x += dir * speed;
                speed = speed == 0.037f ? 0.011f : 0.037f;
                walker->transform().SetPosition({x, 0, 0});
                Step();
                ++steps;
                const bool expected = k.overlaps(std::abs(x));
                insideSteps += expected ? 1 : 0;
                ASSERT_EQ(seen->inside, expected ? 1 : 0)
                    << k.what << " at x = " << x << " after " << steps << " steps";
            }
        }
        EXPECT_GT(insideSteps, 20) << k.what;
        engine->DestroyImmediate(range);
        engine->DestroyImmediate(walker);
    }
}

// A shot that starts a step inside two walkers hits the one it is deeper in, whichever was
// made first; it goes back to its pool on that contact, so the other hears of nothing.
TEST_F(TriggerRoomTest, OneStepsContactsGoOutDeepestFirst) {
    for (bool deeperMadeFirst : {false, true}) {
        auto walker = [&](const char* name, float x) {
            Entity* w = engine->CreateEntity(name);
            w->transform().SetPosition({x, 0, 0});
            w->AddComponent<SphereCollider>()->radius = 0.5f;
            return w->AddComponent<Membership>();
        };
        Membership* shallow = nullptr;
        Membership* deep = nullptr;
        if (deeperMadeFirst) {
            deep = walker("deep", -0.7f);
            shallow = walker("shallow", 0.9f);
        } else {
            shallow = walker("shallow", 0.9f);
            deep = walker("deep", -0.7f);
        }
        Entity* shot = engine->CreateEntity("shot");
        shot->AddComponent<SphereCollider>()->radius = 0.5f;
        auto* heard = shot->AddComponent<Membership>();
        shot->AddComponent<GoesBack>();
        shot->AddComponent<Rigidbody>()->useGravity = false;
        Step();
        EXPECT_EQ(heard->contacts, std::vector<std::string>({"deep"})) << deeperMadeFirst;
        EXPECT_EQ(deep->contacts, std::vector<std::string>({"shot"})) << deeperMadeFirst;
        EXPECT_TRUE(shallow->contacts.empty()) << deeperMadeFirst;
        EXPECT_FALSE(shot->activeSelf());
        engine->DestroyImmediate(shot);
        engine->DestroyImmediate(&deep->entity());
        engine->DestroyImmediate(&shallow->entity());
    }
}

}  // namespace
