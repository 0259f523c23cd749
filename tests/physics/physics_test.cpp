/*
 * Builds small scenes in code, advances the engine and checks what entities are told, where bodies
 * end up and what queries answer. The fixture's helpers give an entity a collider and a Recorder,
 * which turns callbacks into strings in order of arrival. Tests compare that whole history, so a
 * missing, extra or reordered report fails. Other small components move, count or switch entities
 * off from inside callbacks, which exercises changes made while reports are being delivered. Sizes
 * and positions set after creation count from the next step, so tests that expect reports run
 * frames or seconds first.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

using namespace engine;

namespace {

// Writes down every physics report its entity receives.
class Recorder final : public Component {
public:
    // Grows until a test clears it. Names are stored rather than pointers, so the history stays
    // readable after the other entity is destroyed.
    std::vector<std::string> events;
    std::vector<Contact> contacts;
    void OnTriggerEnter(Collider& other) override {
        events.push_back("enter " + other.entity().name);
    }
    void OnTriggerExit(Collider& other) override {
        events.push_back("exit " + other.entity().name);
    }
    // The contact is copied, so its points can be examined after the run. Its index in contacts
    // counts contacts alone, not the trigger events that share the events list.
    void OnContact(const Contact& c) override {
        events.push_back("contact " + c.collider->entity().name);
        contacts.push_back(c);
    }
};

class Mover final : public Component {
public:
    glm::vec3 velocity{0.0f};
    // Moves the transform directly and needs no Rigidbody, so physics has to notice that the
    // collider has moved.
    void OnTick() override { transform().Translate(velocity * Time::deltaTime()); }
};

class StepCounter final : public Component {
public:
    // Counts the fixed steps actually taken, which lets a test work out simulated time without
    // assuming how frames and steps line up.
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

// Goes back to its pool on contact, as shots do.
class Vanisher final : public Component {
public:
    void OnContact(const Contact&) override { entity().SetActive(false); }
};

// Deactivates whatever enters its trigger.
class Bouncer final : public Component {
public:
    void OnTriggerEnter(Collider& other) override { other.entity().SetActive(false); }
};

class PhysicsTest : public mergetd::test::EngineTest {
protected:
    // Layer and position are set before the collider is added, so it never exists at the origin or
    // on layer 0 by accident. Callers set the size on the returned collider afterwards.
    template <typename C>
    C* Make(const std::string& name, const glm::vec3& at, bool trigger = false, int layer = 0) {
        Entity* e = engine->CreateEntity(name);
        e->layer = layer;
        e->transform().SetPosition(at);
        C* c = e->AddComponent<C>();
        c->isTrigger = trigger;
        e->AddComponent<Recorder>();
        return c;
    }
    // Dereferences without a check, so it may be used only on entities that carry a Recorder.
    static Recorder& Rec(Component* c) { return *c->entity().GetComponent<Recorder>(); }
    // The collider goes on before the Rigidbody, because a body added to an entity without one
    // logs a warning, as the last test shows.
    Rigidbody* Ball(const std::string& name, const glm::vec3& at) {
        Entity* e = engine->CreateEntity(name);
        e->transform().SetPosition(at);
        e->AddComponent<SphereCollider>()->radius = 0.5f;
        e->AddComponent<Recorder>();
        return e->AddComponent<Rigidbody>();
    }
    // One unit high and centred at y = -0.5, so its top lies at y = 0 and a ball of radius 0.5
    // rests with its centre at 0.5.
    BoxCollider* Ground() {
        auto* g = Make<BoxCollider>("ground", {0, -0.5f, 0});
        g->size = {20, 1, 20};
        return g;
    }
};

using Strings = std::vector<std::string>;

TEST_F(PhysicsTest, TriggerEnterAndExitAreReportedOnceEachToBothSides) {
    auto* zone = Make<SphereCollider>("zone", {0, 0, 0}, true);
    zone->radius = 1.0f;
    auto* walker = Make<BoxCollider>("walker", {-3, 0, 0});
    walker->size = glm::vec3(0.5f);
    // With a half width of 0.25 against a radius of 1, the walker overlaps the zone from x = -1.25
    // to 1.25. At 3 units a second it enters after about 0.58 s and leaves after about 1.42 s, so
    // the checks at 1.0 s and 2.5 s fall well clear of both.
    walker->entity().AddComponent<Mover>()->velocity = {3, 0, 0};

    RunSeconds(1.0);
    EXPECT_EQ(Rec(zone).events, Strings({"enter walker"}));
    EXPECT_EQ(Rec(walker).events, Strings({"enter zone"}));
    RunSeconds(1.5);
    EXPECT_EQ(Rec(zone).events, Strings({"enter walker", "exit walker"}));
    EXPECT_EQ(Rec(walker).events, Strings({"enter zone", "exit zone"}));
}

TEST_F(PhysicsTest, FallingBodyReportsOneContactWithPointsAndComesToRest) {
    BoxCollider* ground = Ground();
    Rigidbody* ball = Ball("ball", {0, 2, 0});
    RunSeconds(3.0);

    const Recorder& rb = Rec(ball);
    // The whole three seconds must yield a single report: lying on the ground does not repeat it.
    ASSERT_EQ(rb.events, Strings({"contact ground"}));
    const Contact& c = rb.contacts[0];
    EXPECT_EQ(c.collider, ground);
    EXPECT_EQ(c.thisCollider, ball->GetComponent<Collider>());
    ASSERT_GE(c.contactCount, 1);
    for (int i = 0; i < c.contactCount; ++i) {
        EXPECT_NEAR(c.GetContact(i).point.y, 0.0f, 0.1f);
        EXPECT_NEAR(c.GetContact(i).normal.y, 1.0f, 1e-3f);  // away from the ground
    }
    ASSERT_EQ(Rec(ground).events, Strings({"contact ball"}));
    // Each side gets the normal from its own point of view, so the ground sees the opposite sign
    // of what the ball saw.
    EXPECT_NEAR(Rec(ground).contacts[0].GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, LayerMasksFilterQueriesAndTheMatrixFiltersTriggers) {
    auto* nearBox = Make<BoxCollider>("near", {2, 0, 0}, false, 3);
    auto* farBox = Make<BoxCollider>("far", {5, 0, 0}, false, 5);
    struct Case {
        int mask;
        Collider* expected;
    };
    // The ray meets the near box first, so mask 5 shows that a filtered collider does not block
    // what lies behind it, and the two-layer mask shows that the nearest match still wins. Layer 7
    // is empty and gives no hit.
    for (const Case& c :
         {Case{kAllLayers, nearBox}, Case{LayerMaskOf(5), farBox},
          Case{LayerMaskOf(3) | LayerMaskOf(5), nearBox}, Case{LayerMaskOf(7), nullptr}}) {
        RaycastHit hit;
        const bool any = Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, c.mask);
        EXPECT_EQ(any ? hit.collider : nullptr, c.expected) << "mask " << c.mask;
    }
    Collider* found[8];
    // The sphere spans x = 1.5 to 5.5 and reaches both boxes; only the mask narrows the count to
    // one.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({3.5f, 0, 0}, 2.0f, found, LayerMaskOf(5)), 1);
    EXPECT_EQ(found[0], farBox);

    // Set as (3, 8) and read back as (8, 3): the order of the layers does not matter.
    Physics::IgnoreLayerCollision(3, 8);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 3));
    auto* blind = Make<SphereCollider>("blind", {2, 0, 0}, true, 8);
    auto* seeing = Make<SphereCollider>("seeing", {2, 0, 0}, true, 9);
    RunFrames(3);
    EXPECT_EQ(Rec(blind).events, Strings({"enter seeing"}));  // triggers see triggers too
    // Stands in the same place as the other trigger, but layer 9 is not ignored, so this one does
    // see the near box.
    EXPECT_EQ(Rec(seeing).events, Strings({"enter near", "enter blind"}));

    // Turning the pair off while overlapping reports the exit: both colliders live on.
    Physics::IgnoreLayerCollision(3, 9);
    RunFrames(3);
    EXPECT_EQ(Rec(seeing).events, Strings({"enter near", "enter blind", "exit near"}));
}

TEST_F(PhysicsTest, OverlapSphereFillsTheCallersBufferAndTestsShapesExactly) {
    std::set<Collider*> all;
    for (int i = 0; i < 70; ++i) {
        const float a = 6.2831853f * i / 70.0f;
        auto* s = Make<SphereCollider>("s" + std::to_string(i), {std::cos(a), 0, std::sin(a)});
        s->radius = 0.1f;
        all.insert(s);
    }
    // Its box overlaps the query's box, the sphere itself stays outside.
    auto* corner = Make<SphereCollider>("corner", glm::vec3(0.577f * 2.3f));
    // The centre is about 2.30 from the origin, so the nearest surface is at 2.10, outside the
    // query's 2.0. Along each axis it starts at about 1.13, which is why a test of boxes alone
    // would count it.
    corner->radius = 0.2f;
    RunFrames(1);

    Collider* small[64] = {};
    // Seventy spheres match but the buffer holds 64: the answer is the number written, not the
    // number found.
    ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.0f, small), 64);
    // A set exposes duplicates: a collider written twice would leave fewer than 64 entries.
    const std::set<Collider*> distinct(std::begin(small), std::end(small));
    EXPECT_EQ(distinct.size(), 64u);
    for (Collider* c : distinct) EXPECT_TRUE(all.count(c));

    std::vector<Collider*> big(128, nullptr);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2.0f, big), 70);
    EXPECT_FALSE(std::count(big.begin(), big.end(), corner));
    // Proves that the corner sphere is in the world and can be found, so its absence above comes
    // from the shape test.
    EXPECT_TRUE(Physics::CheckSphere(glm::vec3(0.577f * 2.3f), 0.05f));
    // A negative radius matches nothing.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, -1.0f, big), 0);
}

TEST_F(PhysicsTest, RaycastAnswersTheNearestHit) {
    // Made in the order 8, 3, 5, so neither the first nor the last box created is the nearest.
    Make<BoxCollider>("z8", {0, 0, 8});
    auto* z3 = Make<BoxCollider>("z3", {0, 0, 3});
    Make<BoxCollider>("z5", {0, 0, 5});
    auto* zone = Make<SphereCollider>("zone", {0, 0, 1}, true);
    zone->radius = 0.25f;
    RunFrames(1);

    RaycastHit hit;
    // The direction has length 2, yet the distance must come out as 3 - 0.5 = 2.5: it is measured
    // in world units, not in multiples of the given vector.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100, kAllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, z3);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));  // triggers count by default
    EXPECT_EQ(hit.collider, zone);
    // Changes the default for queries that do not say how to treat triggers, so the remaining
    // casts in this test pass through the zone.
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, z3);

    // The nearest box face is at 2.5, beyond the limit of 2. The next two casts find nothing
    // behind the origin and treat a zero direction as a miss.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 2.0f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));

    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, z3);
    // The distance is how far the sphere's centre travels before touching: 2.5 to the face less
    // the radius of 0.5.
    EXPECT_NEAR(hit.distance, 2.0f, 0.05f);
}

TEST_F(PhysicsTest, AnIgnoredPairDoesNotCollide) {
    BoxCollider* ground = Ground();
    Rigidbody* ghost = Ball("ghost", {0, 2, 0});
    // The control: dropped from the same height onto the same ground, it must land while the other
    // ball falls through.
    Rigidbody* solid = Ball("solid", {3, 2, 0});
    Physics::IgnoreCollision(ghost->GetComponent<Collider>(), ground);
    // Asked with the two colliders swapped, since the pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreCollision(ground, ghost->GetComponent<Collider>()));
    RunSeconds(1.5);
    EXPECT_LT(ghost->transform().position().y, -1.0f);
    EXPECT_EQ(Rec(ghost).events, Strings());
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.05f);

    // Collisions come back once the pair is no longer ignored.
    Physics::IgnoreCollision(ghost->GetComponent<Collider>(), ground, false);
    // Position and velocity are reset together, so the second drop starts like the first instead
    // of keeping the speed of the long fall.
    ghost->transform().SetPosition({0, 2, 0});
    ghost->SetVelocity({0, 0, 0});
    RunSeconds(1.5);
    EXPECT_EQ(Rec(ghost).events, Strings({"contact ground"}));
    EXPECT_NEAR(ghost->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, BodiesFollowTheGravityArc) {
    Rigidbody* arc = Ball("arc", {0, 10, 0});
    Rigidbody* straight = Ball("straight", {0, 10, 5});
    straight->useGravity = false;
    auto* steps = arc->entity().AddComponent<StepCounter>();
    const glm::vec3 v0(3, 8, 0);
    arc->SetVelocity(v0);
    straight->SetVelocity(v0);
    for (double until : {0.5, 1.0, 1.6}) {
        // Runs up to an absolute time rather than for a fixed span, so overshoot from one round
        // does not add up in the next.
        RunSeconds(until - engine->time());
        // Time is taken from the steps counted, at 0.02 s each, because the bodies advance only in
        // whole steps.
        const float t = steps->steps * 0.02f;
        const glm::vec3 expected = glm::vec3(0, 10, 0) + v0 * t + 0.5f * Physics::gravity() * t * t;
        const glm::vec3 at = arc->transform().position();
        EXPECT_NEAR(at.x, expected.x, 0.05f) << "t " << t;
        // A fixed step trails the exact arc by about g dt t / 2.
        EXPECT_NEAR(at.y, expected.y, 0.2f) << "t " << t;
        EXPECT_NEAR(arc->velocity().y, v0.y + Physics::gravity().y * t, 0.05f);
        // Without gravity the height grows in a straight line from the same starting velocity.
        EXPECT_NEAR(straight->transform().position().y, 10 + v0.y * t, 0.05f);
    }
    // Changed in mid-flight, so it must reach bodies that already exist: the vertical speed stays
    // as it was.
    Physics::SetGravity({0, 0, 0});
    const float vy = arc->velocity().y;
    RunSeconds(0.5);
    EXPECT_NEAR(arc->velocity().y, vy, 1e-3f);
}

// Leaving a volume by being switched off or destroyed is silent; coming back reports an enter.
TEST_F(PhysicsTest, ColliderSwitchedOffInsideATriggerLeavesSilentlyAndReentersWhenBack) {
    auto* zone = Make<SphereCollider>("zone", {0, 0, 0}, true);
    zone->radius = 2.0f;
    auto* walker = Make<CapsuleCollider>("walker", {0.5f, 0, 0});
    RunFrames(2);
    ASSERT_EQ(Rec(zone).events, Strings({"enter walker"}));
    Rec(zone).events.clear();
    Rec(walker).events.clear();

    // Each row holds an action and the events each side should record because of it alone; the
    // loop clears both histories after every row.
    struct Step {
        const char* what;
        std::function<void()> act;
        Strings zoneSees, walkerSees;
    };
    const std::vector<Step> steps = {
        {"walker deactivated", [&] { walker->entity().SetActive(false); }, {}, {}},
        {"walker back",
         [&] { walker->entity().SetActive(true); },
         {"enter walker"},
         {"enter zone"}},
        {"collider disabled", [&] { walker->SetEnabled(false); }, {}, {}},
        {"collider enabled", [&] { walker->SetEnabled(true); }, {"enter walker"}, {"enter zone"}},
        {"zone deactivated", [&] { zone->entity().SetActive(false); }, {}, {}},
        {"zone back", [&] { zone->entity().SetActive(true); }, {"enter walker"}, {"enter zone"}},
        {"walker moved away while off",
         [&] {
             // Off, moved and on again before any frame runs. The old overlap must be forgotten
             // rather than reported as an exit when the walker turns up elsewhere.
             walker->entity().SetActive(false);
             walker->transform().SetPosition({10, 0, 0});
             walker->entity().SetActive(true);
         },
         {},
         {}},
    };
    for (const Step& s : steps) {
        s.act();
        RunFrames(3);
        EXPECT_EQ(Rec(zone).events, s.zoneSees) << s.what;
        EXPECT_EQ(Rec(walker).events, s.walkerSees) << s.what;
        Rec(zone).events.clear();
        Rec(walker).events.clear();
    }

    // Brings the walker back inside, so that the destruction below happens during a live overlap.
    walker->transform().SetPosition({0, 0, 0});
    RunFrames(3);
    ASSERT_EQ(Rec(zone).events, Strings({"enter walker"}));
    Rec(zone).events.clear();
    Destroy(&walker->entity());
    RunFrames(3);
    EXPECT_EQ(Rec(zone).events, Strings());
    // Only the zone is left, and no pair still refers to the destroyed walker.
    EXPECT_EQ(PhysicsWorld::Get().stats().colliders, 1);
    EXPECT_EQ(PhysicsWorld::Get().stats().triggerPairs, 0);
}

TEST_F(PhysicsTest, ReportsStillPendingForAColliderSwitchedOffByAHandlerAreDropped) {
    auto* zone = Make<SphereCollider>("zone", {0, 0, 0}, true);
    zone->radius = 2.0f;
    zone->entity().AddComponent<Bouncer>();
    auto* a = Make<SphereCollider>("a", {0.5f, 0, 0});
    auto* b = Make<SphereCollider>("b", {-0.5f, 0, 0});
    // Both overlaps begin together, so switching off one collider must not cost the zone its
    // report about the other.
    RunFrames(2);
    // The zone hears of both; each is switched off before its own report arrives.
    EXPECT_EQ(Rec(zone).events, Strings({"enter a", "enter b"}));
    EXPECT_EQ(Rec(a).events, Strings());
    EXPECT_EQ(Rec(b).events, Strings());
    EXPECT_FALSE(a->entity().activeSelf());
    EXPECT_FALSE(b->entity().activeSelf());
}

TEST_F(PhysicsTest, PooledBodyStaysInTheWorldWhileIdleAndComesBackStill) {
    Ground();
    Rigidbody* shot = Ball("shot", {0, 5, 0});
    shot->SetVelocity({4, 0, 0});
    RunSeconds(0.3);
    // The count while the shot is active, used below to show that idling and returning neither
    // drop nor add an object in the world.
    const int objects = PhysicsWorld::Get().stats().bulletObjects;

    shot->entity().SetActive(false);
    shot->transform().SetPosition({-5, 3, 0});
    RunSeconds(0.5);
    // Compared exactly: while inactive, neither gravity nor the old velocity may move it by any
    // amount.
    EXPECT_EQ(shot->transform().position(), glm::vec3(-5, 3, 0));
    EXPECT_EQ(PhysicsWorld::Get().stats().bulletObjects, objects);
    EXPECT_EQ(PhysicsWorld::Get().stats().simulatingBodies, 0);

    shot->entity().SetActive(true);
    // The 4 units a second from before are gone, and the unchanged x two seconds later confirms
    // that they do not return. It just falls from y = 3 to rest.
    EXPECT_EQ(shot->velocity(), glm::vec3(0.0f));
    RunSeconds(2.0);
    EXPECT_NEAR(shot->transform().position().x, -5.0f, 1e-3f);
    EXPECT_NEAR(shot->transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(PhysicsWorld::Get().stats().bulletObjects, objects);
}

TEST_F(PhysicsTest, AuthoredChangesAndMovesReachTheWorldAtTheNextStep) {
    auto* zone = Make<SphereCollider>("zone", {0, 0, 0}, true);
    zone->radius = 0.5f;
    auto* post = Make<BoxCollider>("post", {2, 0, 0});
    RunFrames(3);
    EXPECT_EQ(Rec(zone).events, Strings());
    // The post's near face is at x = 1.5, outside a radius of 0.5 and inside one of 2. Nothing is
    // called to announce the change.
    zone->radius = 2.0f;  // the range grows
    RunFrames(3);
    EXPECT_EQ(Rec(zone).events, Strings({"enter post"}));
    // The centre is an offset from the entity, so the box now stands at x = 7 although the entity
    // is still at 2.
    post->center = {5, 0, 0};
    RunFrames(3);
    EXPECT_EQ(Rec(zone).events, Strings({"enter post", "exit post"}));
    // With the offset still 5, placing the entity at -5 puts the box at the origin, back inside
    // the zone.
    post->entity().transform().SetPosition({-5, 0, 0});
    RunFrames(3);
    EXPECT_EQ(Rec(zone).events, Strings({"enter post", "exit post", "enter post"}));
}

TEST_F(PhysicsTest, TriggersTestTheShapesThemselvesNotTheirBounds) {
    struct Case {
        const char* what;
        ColliderShape trigger, other;
        glm::vec3 at;
        bool inside;
    };
    // The trigger stands at the origin turned 45 degrees about y: a 2x2x2 box, a radius-1
    // sphere, or a capsule of radius 0.5 and height 3 along y. The other is a 0.4 box, a
    // radius-0.2 sphere or a radius-0.2 capsule of height 1 along x.
    const std::vector<Case> cases = {
        {"box corner is far out", ColliderShape::Box, ColliderShape::Sphere, {1.3f, 0, 0}, true},
        {"box side is near", ColliderShape::Box, ColliderShape::Sphere, {0.9f, 0, 0.9f}, false},
        {"box vs box", ColliderShape::Box, ColliderShape::Box, {1.5f, 0, 0}, true},
        {"box vs box apart", ColliderShape::Box, ColliderShape::Box, {0.95f, 0, 0.95f}, false},
        {"capsule vs box", ColliderShape::Capsule, ColliderShape::Box, {0.6f, 1.4f, 0}, true},
        {"capsule vs box above",
         ColliderShape::Capsule,
         ColliderShape::Box,
         {0.6f, 2.2f, 0},
         false},
        {"capsule vs capsule", ColliderShape::Capsule, ColliderShape::Capsule, {0.9f, 0, 0}, true},
        {"capsule vs capsule apart",
         ColliderShape::Capsule,
         ColliderShape::Capsule,
         {1.3f, 0, 0},
         false},
        {"sphere vs capsule", ColliderShape::Sphere, ColliderShape::Capsule, {1.4f, 0, 0}, true},
        {"sphere vs capsule apart",
         ColliderShape::Sphere,
         ColliderShape::Capsule,
         {1.6f, 0, 0},
         false},
    };
    // Turned by 45 degrees, the box reaches 1.414 along x but only 1 along the diagonal. A sphere
    // at x = 1.3 is therefore inside, while one at (0.9, 0, 0.9), 1.27 away with radius 0.2, stays
    // outside by 0.07 even though it lies within the bounds.
    for (const Case& k : cases) {
        Entity* zone = engine->CreateEntity("zone");
        zone->transform().SetEulerAngles({0, 45, 0});
        Collider* tc = nullptr;
        if (k.trigger == ColliderShape::Box) {
            tc = zone->AddComponent<BoxCollider>();
            static_cast<BoxCollider*>(tc)->size = glm::vec3(2);
        } else if (k.trigger == ColliderShape::Sphere) {
            tc = zone->AddComponent<SphereCollider>();
            static_cast<SphereCollider*>(tc)->radius = 1;
        } else {
            auto* cap = zone->AddComponent<CapsuleCollider>();
            cap->radius = 0.5f;
            cap->height = 3;
            tc = cap;
        }
        tc->isTrigger = true;
        auto* rec = zone->AddComponent<Recorder>();
        Entity* other = engine->CreateEntity("other");
        other->transform().SetPosition(k.at);
        if (k.other == ColliderShape::Box) {
            other->AddComponent<BoxCollider>()->size = glm::vec3(0.4f);
        } else if (k.other == ColliderShape::Sphere) {
            other->AddComponent<SphereCollider>()->radius = 0.2f;
        } else {
            auto* cap = other->AddComponent<CapsuleCollider>();
            cap->radius = 0.2f;
            cap->height = 1;
            // Lays the capsule along x, so it reaches 0.5 either way. At 1.4 its end is 0.9 from
            // the origin, inside the unit sphere; at 1.6 it is 1.1 away and outside.
            cap->direction = 0;
        }
        RunFrames(2);
        EXPECT_EQ(rec->events.size(), k.inside ? 1u : 0u) << k.what;
        // Both go at once, before the next case puts another zone at the origin, where leftovers
        // would add events.
        engine->DestroyImmediate(zone);
        engine->DestroyImmediate(other);
    }
}

// The shot goes back to its pool as it hears of the contact (it was made first, so it hears
// first); what it hit still hears of it.
TEST_F(PhysicsTest, ShotHitsAColliderMovedByItsTransform) {
    Entity* e = engine->CreateEntity("shot");
    e->transform().SetPosition({0, 1, 0});
    e->AddComponent<SphereCollider>()->radius = 0.1f;
    e->AddComponent<Recorder>();
    e->AddComponent<Vanisher>();
    auto* body = e->AddComponent<Rigidbody>();
    body->useGravity = false;
    // Needed at this speed: testing only the positions at each step could place the shot in front
    // of the walker and then behind it, with no overlap in between.
    body->collisionDetectionMode = CollisionDetectionMode::Continuous;
    body->SetVelocity({0, 0, 60});  // 1.2 m per step, more than the walker is thick
    auto* walker = Make<CapsuleCollider>("walker", {0, 1, 10});
    // The two close at 62 units a second over about 10 units, so they meet after roughly 0.16 s,
    // well within the run.
    walker->entity().AddComponent<Mover>()->velocity = {0, 0, -2};
    RunSeconds(0.5);
    ASSERT_EQ(Rec(body).events, Strings({"contact walker"}));
    // The normal points back along z towards the shot, away from the walker it struck.
    EXPECT_LT(Rec(body).contacts[0].GetContact(0).normal.z, -0.9f);
    EXPECT_FALSE(e->activeSelf());
    EXPECT_EQ(Rec(walker).events, Strings({"contact shot"}));
}

TEST_F(PhysicsTest, ClosestPointOnEachShape) {
    auto* sphere = Make<SphereCollider>("sphere", {0, 0, 0});
    auto* box = Make<BoxCollider>("box", {10, 0, 0});
    box->transform().SetEulerAngles({0, 45, 0});
    auto* capsule = Make<CapsuleCollider>("capsule", {20, 0, 0});
    capsule->transform().SetLocalScale({2, 1, 2});  // radius 1, height 2: a sphere-ended rod
    struct Case {
        Collider* c;
        glm::vec3 from, expected;
    };
    // Half the diagonal of a unit square, about 0.707: how far the turned box's corner reaches
    // along x.
    const float d = 0.5f * std::sqrt(2.0f);
    for (const Case& k : {
             Case{sphere, {3, 0, 0}, {0.5f, 0, 0}},
             Case{sphere, {0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}},  // inside: the point itself
             Case{box, {13, 0, 0}, {10 + d, 0, 0}},           // a corner of the turned box
             Case{capsule, {20, 5, 0}, {20, 1, 0}},           // the top of the cap
             Case{capsule, {23, 0, 0}, {21, 0, 0}},
         }) {
        const glm::vec3 p = k.c->ClosestPoint(k.from);
        EXPECT_NEAR(glm::distance(p, k.expected), 0.0f, 1e-4f) << k.c->entity().name;
    }
}

TEST_F(PhysicsTest, RigidBodyWithoutColliderIsReportedAndBadLayersFallBack) {
    Entity* e = engine->CreateEntity("lonely");
    e->AddComponent<Rigidbody>();
    // Checked before any frame runs, so the warning has to come from adding the body, not from a
    // later step.
    EXPECT_EQ(log->Count(LogLevel::Warning, "'lonely' has no collider"), 1);
    auto* odd = Make<SphereCollider>("odd", {0, 0, 0}, false, 40);
    // The layer is checked once the collider has reached the world, hence the frame before the
    // count.
    RunFrames(1);
    EXPECT_EQ(log->Count(LogLevel::Warning, "layer 40 outside 0-31"), 1);
    // The mask admits only layer 0, so a hit proves that the sphere with layer 40 is treated as
    // being on layer 0. The other entity has no collider to hit.
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, LayerMaskOf(0)));
    (void)odd;
}

}  // namespace
