#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <span>

#include "platform/core/engine.h"

// The physics world, on Bullet (which only physics.cpp sees).
//
// How the world follows the scene
// - Colliders and rigid bodies join the world when first activated and leave it when destroyed.
//   In between they stay in it, also while deactivated or disabled (pooled shots and agents go
//   idle and come back without the world allocating): an idle collider is filtered out of every
//   pair and query, an idle rigid body does not simulate.
// - At each fixed step the world first reads what moved (by Transform::worldVersion), the
//   authored values of colliders and bodies (center, sizes, trigger flag, mass, flags) and the
//   entity layers, then simulates, writes the poses of dynamic bodies back to their transforms,
//   and finally finds trigger and contact changes and reports them. Queries see the poses as of
//   the last step; a collider enabled since then is read again at the first query, so values set
//   right after AddComponent count (Physics::SyncTransforms reads everything now).
// - Scale: a sphere's radius grows with the largest scale axis, a box with each axis, a capsule's
//   radius with the larger of its two cross axes and its height with its own axis.
//
// What is reported
// - Trigger enter/exit: a trigger collider overlaps any other enabled collider (solid or trigger)
//   whose layer collides with its own. Found by comparing the overlapping pairs of this step
//   with those of the previous one; each change is reported once, to every active and enabled
//   component of both entities (OnTriggerEnter/OnTriggerExit with the other collider). All
//   exits of a step are reported before its enters, and trigger changes before contacts.
// - Contact: two solid colliders start touching, at least one of them on a dynamic
//   (non-kinematic) rigid body. Reported once when the touching begins (OnContact, to both
//   entities, each seeing the other collider and the contact points with normals pointing
//   towards itself); touching again after separating reports again. The contacts of one step
//   go out deepest first (then by the pairs' records), so a shot that goes back to its pool on
//   its first contact hits what it went furthest into; Bullet's own order of its pairs depends
//   on their history and is not used.
// - Order never depends on the broadphase: trigger changes go out by the pairs' records,
//   contacts as above, sphere queries by the records, Bullet's solver takes the contacts in the
//   order of their records, and which pairs overlap is decided on the shapes alone, so the
//   broadphase's slack (how far a box may move before it is sorted again) changes only cost.
// - A collider that is deactivated, disabled or destroyed (or whose entity is) leaves every pair
//   silently: no exit is reported to it or to the trigger it was in, and reports of the same step
//   still waiting for delivery that involve it are dropped. Game code that keeps lists of what
//   is inside a volume learns about removal from the removed/died events of the thing itself,
//   and a search drops entries found destroyed or dead. When it comes back (re-activated,
//   re-enabled) inside the volume, the next step reports a fresh enter. The same holds for the
//   trigger itself: deactivated it forgets its contents silently, re-activated it reports an
//   enter for each.
// - One exception keeps hits whole: a contact reaches both sides once the first side has heard
//   of it, even if the first side's handlers switched either collider off (a shot that goes back
//   to its pool on contact still hurts what it hit), unless one of them was destroyed. Only
//   active and enabled components ever receive reports.
// - A pair turned off while overlapping (IgnoreCollision, layer matrix, a layer change) does
//   report its exit, since both colliders live on.
// - Pairs on one entity, or on one rigid body (its entity and the children it carries), never
//   collide or trigger each other.
//
// Rigid bodies
// - A Rigidbody drives the first collider on its own entity; without one it is not simulated
//   (a warning names the entity). Further colliders of that entity and of its children follow
//   the transform like static ones.
// - Deactivating a rigid body stops its simulation and zeroes its velocity, so a pooled shot
//   comes back still; the velocity given while it is inactive is applied when it comes back.
namespace engine {

class Rigidbody;

// The engine-owned physics system (Engine::Service<PhysicsWorld>()).
class PhysicsWorld final : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    static PhysicsWorld& Get();
    // The world of the running engine, or null before one is made.
    static PhysicsWorld* Current();

    void PhysicsStep(float fixedDelta) override;

    struct Stats {
        int colliders = 0;  // in the world, idle ones included
        int enabledColliders = 0;
        int simulatingBodies = 0;
        int triggerPairs = 0;
        int contactPairs = 0;
        int bulletObjects = 0;  // collision objects Bullet holds
    };
    Stats stats() const;
    // Heap allocations Bullet has made in this process (for benchmarks).
    static uint64_t bulletAllocations();

    struct Impl;

private:
    friend class Physics;
    friend class Collider;
    friend class Rigidbody;
    std::unique_ptr<Impl> m_Impl;
};

// A layer mask: bit n stands for layer n.
inline constexpr int kAllLayers = -1;
constexpr int LayerMaskOf(int layer) {
    return (layer >= 0 && layer < 32) ? static_cast<int>(1u << layer) : 0;
}

// Whether a query hits trigger colliders: as Physics::queriesHitTriggers() says, or always, or
// never.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class CollisionDetectionMode { Discrete, Continuous };

struct ContactPoint {
    glm::vec3 point{0.0f};
    // Away from the other collider, towards the one receiving the report.
    glm::vec3 normal{0.0f};
    // Negative while penetrating.
    float separation = 0.0f;
};

// What OnContact receives: the other collider and the contact points (Bullet keeps at most four
// per pair).
struct Contact {
    static constexpr int kMaxPoints = 4;
    Collider* thisCollider = nullptr;
    Collider* collider = nullptr;  // the other one
    int contactCount = 0;
    std::array<ContactPoint, kMaxPoints> contacts{};
    const ContactPoint& GetContact(int index) const { return contacts[index]; }
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
};

enum class ColliderShape { Sphere, Box, Capsule };

// A collider's shape placed in the world (scale applied).
struct WorldShape {
    ColliderShape kind = ColliderShape::Sphere;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;               // sphere, capsule
    glm::vec3 halfExtents{0.0f};       // box
    float halfSegment = 0.0f;          // capsule: half the distance between its cap centres
    int axis = 1;                      // capsule: local axis 0 x, 1 y, 2 z
    glm::vec3 axisDirection{0, 1, 0};  // capsule: the axis in world space

    glm::vec3 ClosestPoint(const glm::vec3& point) const;
    Bounds bounds() const;
};

// Base of the collider components. The authored values are plain members; the world reads them
// at each step and when the collider is enabled.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // local offset from the entity's origin

    virtual ColliderShape shape() const = 0;
    // The shape where the transform puts it now.
    WorldShape worldShape() const;
    // The point of the collider nearest to position (position itself when inside).
    glm::vec3 ClosestPoint(const glm::vec3& position) const {
        return worldShape().ClosestPoint(position);
    }
    Bounds bounds() const { return worldShape().bounds(); }
    // The rigid body this collider moves with: on its entity or an ancestor.
    Rigidbody* attachedRigidbody() const;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend struct PhysicsWorld::Impl;
    friend class Physics;
    int m_Record = -1;
    PhysicsWorld* m_World = nullptr;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // local axis: 0 x, 1 y, 2 z
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;  // at least 1e-4 is used
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved by its transform only; pushes dynamic bodies, is not pushed.
    bool isKinematic = false;
    bool freezeRotation = false;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& v);
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;
    void WakeUp();

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend struct PhysicsWorld::Impl;
    friend class Physics;
    int m_Record = -1;  // the driven collider's record, while linked
    PhysicsWorld* m_World = nullptr;
    glm::vec3 m_PendingVelocity{0.0f};
    glm::vec3 m_PendingAngularVelocity{0.0f};
    bool m_WarnedNoCollider = false;
};

// Queries and settings of the running engine's physics world.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The nearest hit along the ray (direction need not be normalised; a zero direction hits
    // nothing).
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                        float maxDistance = kInfinity, int layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The nearest hit of a sphere swept along the ray; distance is how far the sphere moved.
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           RaycastHit& hit, float maxDistance = kInfinity,
                           int layerMask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching the sphere, into the caller's buffer; answers how many were written
    // (at most results.size()). They come in the order of their records in the world (fixed
    // while they live, not the broadphase's), and a buffer too small for all gets the first.
    static int OverlapSphereNonAlloc(
        const glm::vec3& position, float radius, std::span<Collider*> results,
        int layerMask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const glm::vec3& position, float radius, int layerMask = kAllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static glm::vec3 ClosestPoint(const glm::vec3& point, const Collider& collider) {
        return collider.ClosestPoint(point);
    }

    // Contacts and triggers between these two colliders stop (or start again). Queries are not
    // affected.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);
    // The layer collision matrix (all layers collide with all at first).
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Reads moved transforms now instead of at the next step (before queries that must see a
    // pose set this frame).
    static void SyncTransforms();
};

}  // namespace engine
