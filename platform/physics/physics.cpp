#include "platform/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/frame_probe.h"
#include "platform/core/log.h"
#include "platform/physics/broadphase.h"

namespace engine {

namespace {

// Bullet allocates through a hook; ours keeps freed small blocks for reuse. Its broadphase tree
// keeps a single spare node, so pooled bodies that go idle and come back (moving between its
// resting and moving sets) would otherwise cost a malloc and a free each time. Bullet is used on
// the main thread only. The counter counts real mallocs, for benchmarks.
uint64_t g_BulletAllocations = 0;

struct BlockCache {
    static constexpr size_t kGranule = 16;
    static constexpr size_t kClasses = 64;  // blocks up to 1 KiB are kept
    static constexpr size_t kHeader = 16;   // keeps the caller's block 16-aligned
    static constexpr size_t kMaxCachedBytes = 16u << 20;
    struct FreeBlock {
        FreeBlock* next;
    };
    FreeBlock* lists[kClasses] = {};
    size_t cachedBytes = 0;
};
BlockCache g_Blocks;

// `zeroed` hands out the block cleared: from the cache by hand, fresh from calloc, which
// knows the pages the system has just mapped are clear and leaves them untouched.
void* BulletAlloc(size_t size, bool zeroed) {
    const size_t cls = (size + BlockCache::kGranule - 1) / BlockCache::kGranule;
    if (cls < BlockCache::kClasses && g_Blocks.lists[cls]) {
        BlockCache::FreeBlock* b = g_Blocks.lists[cls];
        g_Blocks.lists[cls] = b->next;
        g_Blocks.cachedBytes -= cls * BlockCache::kGranule;
        if (zeroed) std::memset(b, 0, size);
        return b;
    }
    ++g_BulletAllocations;
    const size_t bytes = cls < BlockCache::kClasses ? cls * BlockCache::kGranule : size;
    auto* raw = static_cast<unsigned char*>(zeroed ? std::calloc(1, bytes + BlockCache::kHeader)
                                                   : std::malloc(bytes + BlockCache::kHeader));
    if (!raw) return nullptr;
    *reinterpret_cast<size_t*>(raw) = cls;
    return raw + BlockCache::kHeader;
}

void* BulletAlloc(size_t size) {
    return BulletAlloc(size, false);
}

void BulletFree(void* p) {
    if (!p) return;
    unsigned char* raw = static_cast<unsigned char*>(p) - BlockCache::kHeader;
    const size_t cls = *reinterpret_cast<size_t*>(raw);
    const size_t bytes = cls * BlockCache::kGranule;
    if (cls < BlockCache::kClasses && g_Blocks.cachedBytes + bytes <= BlockCache::kMaxCachedBytes) {
        auto* b = static_cast<BlockCache::FreeBlock*>(p);
        b->next = g_Blocks.lists[cls];
        g_Blocks.lists[cls] = b;
        g_Blocks.cachedBytes += bytes;
        return;
    }
    std::free(raw);
}

// Bullet's aligned allocations (every object and array of its own) come cleared: its
// own version clears each block after taking it, and its code may rely on that. It
// cleared the pools and the solver's reserved lists a page at a time at every start,
// touching pages a battle never uses; calloc gives the same cleared memory without that.
// The layout is Bullet's own (the taken block's address just before the aligned one), so
// a block taken before these hooks were set is still released right.
void* BulletAlignedAlloc(size_t size, int alignment) {
    const size_t align = alignment > 0 ? static_cast<size_t>(alignment) : sizeof(void*);
    auto* raw = static_cast<unsigned char*>(BulletAlloc(size + sizeof(void*) + align - 1, true));
    if (!raw) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(raw + sizeof(void*));
    auto* block = reinterpret_cast<unsigned char*>((at + align - 1) & ~(uintptr_t(align) - 1));
    reinterpret_cast<void**>(block)[-1] = raw;
    return block;
}

void BulletAlignedFree(void* p) {
    if (p) BulletFree(reinterpret_cast<void**>(p)[-1]);
}

PhysicsWorld* s_Current = nullptr;

// A pair whose points come this close counts as touching; once touching it stays so while Bullet
// keeps any point for it, so a body resting on the ground does not flicker in and out.
constexpr float kTouchDistance = 0.01f;
constexpr float kMinExtent = 1e-4f;
// Rays and sweeps need an end point.
constexpr float kFarAway = 1e6f;

btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
btTransform PoseOf(const WorldShape& g) {
    return btTransform(ToBt(g.rotation), ToBt(g.position));
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}
uint32_t KeyLow(uint64_t k) {
    return static_cast<uint32_t>(k >> 32);
}
uint32_t KeyHigh(uint64_t k) {
    return static_cast<uint32_t>(k & 0xffffffffu);
}

// Bullet's damping is the fraction of velocity lost per second; drag is a rate.
float DampingOf(float drag) {
    if (!std::isfinite(drag) || drag <= 0.0f) return 0.0f;
    return 1.0f - std::exp(-drag);
}

}  // namespace

// ---------------------------------------------------------------- records

namespace physics_detail {
struct Record {
    Collider* collider = nullptr;  // null while the slot is free
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    Rigidbody* rigidbody = nullptr;  // set when this collider drives that body
    const Entity* entity = nullptr;
    const Entity* bodyEntity = nullptr;  // entity of the rigid body it moves with
    int live = -1;                       // index in the live list
    bool enabled = false;
    bool simulating = false;  // driven body active
    bool dynamic = false;     // simulating and not kinematic
    bool trigger = false;
    bool warnedLayer = false;
    int layer = 0;
    uint64_t worldVersion = 0;
    WorldShape geom;
    // Authored values as last read.
    glm::vec3 center{0.0f};
    glm::vec3 dims{0.0f};  // sphere (r), box (size), capsule (r, height, direction)
    // Body settings as last applied.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = false, kinematic = false, freezeRotation = false;
    CollisionDetectionMode detection = CollisionDetectionMode::Discrete;
    std::vector<uint32_t> ignored;
};

// What trigger detection reads of every pair's two sides each step, kept apart from the records
// (a few cache lines for a thousand colliders, against a line or two of each record).
struct Mark {
    uint32_t epoch = 1;  // moves on when the collider leaves (disabled, freed)
    // Moves on whenever anything that decides which pairs it may be in changes: enabled,
    // trigger flag, layer, the body it moves with, its ignored pairs, its layer's row of the
    // matrix.
    uint32_t rules = 0;
    // What a trigger test may take for granted between two tests: `form` moves on whenever
    // geom changes in any other way than a move of a sphere, `travel` adds up how far
    // geom.position has moved (so the distance of this shape to any point has changed by at
    // most the travel since). With both unchanged the shape is where it was.
    uint32_t form = 0;
    bool dynamic = false;  // the record's, for the write-back's pass over the live colliders
    double travel = 0;
};

struct PendingTrigger {
    uint32_t a, b, epochA, epochB;
};

// A pair with a trigger in it whose broadphase boxes overlap (or did, until either side moved
// since). The exact overlap is tested again only when either side moved, and then only when it
// moved far enough to change the answer (see DetectTriggers).
struct TriggerPair {
    uint64_t key;
    uint32_t epochA = 0, epochB = 0;  // the sides' epochs when the pair was found: a side that
                                      // left since makes the pair stale, to be dropped silently
    double travel = 0;                // the sides' travel added up, at the last test
    uint32_t rules = 0;               // the sides' rules added up, when last found wanted
    uint32_t forms = 0;               // the sides' forms added up, at the last test (both only
                                      // grow, so the sum moves whenever either does)
    float slack = 0;                  // how far the sides may move without changing the answer
    bool inside = false;              // the shapes overlap, as of the last test
    bool tested = false;
};

// Pair key -> index, open addressing with linear probing; grows at half load, so it allocates
// only while the number of pairs reaches a new high.
class PairIndex {
public:
    static constexpr uint64_t kEmpty = ~0ull;
    uint32_t* Find(uint64_t key) {
        if (m_Keys.empty()) return nullptr;
        for (size_t i = Slot(key);; i = (i + 1) & m_Mask) {
            if (m_Keys[i] == key) return &m_Values[i];
            if (m_Keys[i] == kEmpty) return nullptr;
        }
    }
    void Insert(uint64_t key, uint32_t value) {
        if ((m_Count + 1) * 2 > m_Keys.size()) Grow();
        size_t i = Slot(key);
        while (m_Keys[i] != kEmpty && m_Keys[i] != key) i = (i + 1) & m_Mask;
        if (m_Keys[i] == kEmpty) ++m_Count;
        m_Keys[i] = key;
        m_Values[i] = value;
    }
    void Erase(uint64_t key) {
        if (m_Keys.empty()) return;
        size_t i = Slot(key);
        while (m_Keys[i] != key) {
            if (m_Keys[i] == kEmpty) return;
            i = (i + 1) & m_Mask;
        }
        // Backward shift: later keys of the same run move up so that no probe stops early.
        for (size_t j = (i + 1) & m_Mask;; j = (j + 1) & m_Mask) {
            if (m_Keys[j] == kEmpty) break;
            const size_t home = Slot(m_Keys[j]);
            if (((j - home) & m_Mask) >= ((j - i) & m_Mask)) {
                m_Keys[i] = m_Keys[j];
                m_Values[i] = m_Values[j];
                i = j;
            }
        }
        m_Keys[i] = kEmpty;
        --m_Count;
    }
    void Reserve(size_t pairs) {
        while (m_Keys.size() < pairs * 2) Grow();
    }

private:
    size_t Slot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask;
    }
    void Grow() {
        std::vector<uint64_t> keys;
        std::vector<uint32_t> values;
        keys.swap(m_Keys);
        values.swap(m_Values);
        const size_t size = keys.empty() ? 256 : keys.size() * 2;
        m_Keys.assign(size, kEmpty);
        m_Values.assign(size, 0);
        m_Mask = size - 1;
        m_Count = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty) Insert(keys[i], values[i]);
    }
    std::vector<uint64_t> m_Keys;
    std::vector<uint32_t> m_Values;
    size_t m_Mask = 0, m_Count = 0;
};
struct PendingContact {
    uint32_t a, b, epochA, epochB;
    float closest;  // the deepest point's separation
    int count;
    std::array<ContactPoint, Contact::kMaxPoints> points;  // normals towards a
};
}  // namespace physics_detail
using namespace physics_detail;

struct PhysicsWorld::Impl {
    // Layers go to Bullet as collision groups and masks, so its broadphase rejects pairs of
    // layers that never meet inline. The rest of the rules (one entity, one body, ignored pairs,
    // triggers, two sides that do not simulate) are checked where a pair would cost narrow-phase
    // work: here.
    struct Dispatcher final : btCollisionDispatcher {
        // Room for the contact manifolds of a crowded battle: grown in play, the list would
        // allocate in the step that first meets more touching pairs.
        explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) {
            m_manifoldsPtr.reserve(1024);
        }
        const Impl* impl = nullptr;
        // The manifolds are kept in the order of their pairs' records. Bullet lists them as
        // its pairs were first dispatched, which follows the pair cache's history (and the
        // broadphase's slack); the solver works through them in this order, and a shot that
        // touches two walkers in one step comes out of it by that order to the last bit.
        void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                       btDispatcher* dispatcher) override {
            btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
            const int n = m_manifoldsPtr.size();
            if (n < 2) return;
            btPersistentManifold** first = &m_manifoldsPtr[0];
            std::sort(first, first + n, [](const btPersistentManifold* x,
                                           const btPersistentManifold* y) {
                return KeyOf(x) < KeyOf(y);
            });
            for (int i = 0; i < n; ++i) m_manifoldsPtr[i]->m_index1a = i;
        }
        static uint64_t KeyOf(const btPersistentManifold* m) {
            return PairKey(static_cast<uint32_t>(m->getBody0()->getUserIndex()),
                           static_cast<uint32_t>(m->getBody1()->getUserIndex()));
        }
        bool needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) override {
            // Most pairs in the cache are trigger candidates, or two resting static colliders:
            // both answered from the objects at hand, before the records are looked at.
            if ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                btCollisionObject::CF_NO_CONTACT_RESPONSE)
                return false;
            if (!o0->isActive() && !o1->isActive()) return false;
            return impl->WantsPair(o0->getUserIndex(), o1->getUserIndex()) &&
                   btCollisionDispatcher::needsCollision(o0, o1);
        }
    };

    // Pairs with a trigger in them never enter Bullet's pair cache. Nothing there needs them
    // (no contact points are made for a trigger), yet the dispatcher would visit each of them
    // every step only to skip it, the broadphase's clean-up would scan them, and every removal
    // of a proxy's pairs walks the whole cache: a thousand walkers in fifty ranges are nine
    // thousand such pairs against some sixty of shots. The cache asks this filter about every
    // pair of broadphase boxes found overlapping (when a box leaves its slack, or on a refresh).
    // It applies the layers' groups and masks as Bullet's own test does, keeps the pairs with a
    // trigger as trigger candidates, and lets the rest into the cache. A candidate is dropped
    // once the two boxes no longer meet (DetectTriggers), as the cache drops its pairs.
    struct PairFilter final : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
            if (!((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                  btCollisionObject::CF_NO_CONTACT_RESPONSE))
                return true;
            impl->CandidateAdded(o0->getUserIndex(), o1->getUserIndex());
            return false;
        }
    };

    // The solver's working lists, reserved for a busy battle's contacts (shots striking walkers
    // and ground): grown in play, each would allocate in the step that first needs more room.
    struct Solver final : btSequentialImpulseConstraintSolver {
        Solver() {
            m_tmpSolverBodyPool.reserve(512);
            m_tmpSolverContactConstraintPool.reserve(1024);
            m_tmpSolverContactFrictionConstraintPool.reserve(2048);
            m_tmpSolverContactRollingFrictionConstraintPool.reserve(64);
            m_tmpSolverNonContactConstraintPool.reserve(64);
            m_orderTmpConstraintPool.reserve(1024);
            m_orderFrictionConstraintPool.reserve(2048);
            m_orderNonContactConstraintPool.reserve(64);
        }
    };

    // Calls `callback` for every broadphase proxy whose leaf meets [lo, hi] among the layers
    // in `layers`.
    void AabbTest(const btVector3& lo, const btVector3& hi, uint32_t layers,
                  btBroadphaseAabbCallback& callback) {
        broadphase->Query(lo, hi, layers, callback);
    }

    explicit Impl(PhysicsWorld* o) : owner(o) {
        pairFilter.impl = this;
        // Bullet zeroes its pools when it makes them: the default 4096 manifolds and algorithms
        // are 4.5 MB and 3 ms of every start. A battle holds a few dozen contacts and a crowd of
        // a thousand about 600; past the pools, Bullet takes blocks from the recycling
        // allocator above, so a larger crowd costs no allocations once it has grown.
        btDefaultCollisionConstructionInfo construction;
        construction.m_defaultMaxPersistentManifoldPoolSize = 1024;
        construction.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        config = std::make_unique<btDefaultCollisionConfiguration>(construction);
        dispatcher = std::make_unique<Dispatcher>(config.get());
        dispatcher->impl = this;
        broadphase = std::make_unique<LayeredBroadphase>();
        // A moving proxy's box is stretched ahead by its whole size, so a walker re-sorts in the
        // broadphase only every so many steps instead of every step (each re-sort walks the
        // trees of the layers it meets: ranges, shots, tower bodies). Only candidate pairs
        // grow: contacts and triggers are still decided on the shapes, and no report order
        // follows the broadphase. Measured at 1000 walkers with Bullet's own broadphase (whose
        // re-sorts also walked past every neighbouring walker): the stretch of half the size
        // took 6 % more instructions in the physics step; twice the size gained nothing over
        // this (more candidates to visit).
        broadphase->prediction = 2.0f;
        solver = std::make_unique<Solver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                          solver.get(), config.get());
        world->setGravity(ToBt(gravity));
        // Static colliders only move when their transform does; the sync updates them then.
        world->setForceUpdateAllAabbs(false);
        ReservePairCache(1024);
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        for (uint32_t& m : layerMatrix) m = 0xffffffffu;
        records.reserve(256);
        marks.reserve(256);
        fresh.reserve(1024);
        moved.reserve(256);
        live.reserve(256);
        triggerPairs.reserve(1024);
        triggerIndex.Reserve(1024);
        contactPairs.reserve(1024);
        contactScratch.reserve(1024);
        // A thousand walkers streaming through fifty ranges enter and leave hundreds a step.
        // (The delivered lists swap with these each step: both pairs need the room.)
        for (auto* list : {&exits, &enters, &deliverExits, &deliverEnters}) list->reserve(1024);
        contacts.reserve(256);
        deliverContacts.reserve(256);
        overlapFound.reserve(1024);
        // The islands' union-find keeps its room once grown (a reset to fewer keeps it).
        world->getSimulationIslandManager()->getUnionFind().reset(1024);
        // Each island goes to the solver as the island manager hands it over. Batched (the
        // default gathers islands until 128 contacts), the awake bodies of a step are copied
        // into a list private to the world, which grows in the first step with more shots in
        // the air than ever. Islands share no moving body, so the solver's results are the
        // same either way; the cost is a solver call per island, a few thousand instructions
        // a step.
        world->getSolverInfo().m_minimumSolverBatchSize = 1;
    }

    // Bullet's pair cache has no reserve of its own (its hash table follows its array's room,
    // and grows with it only as pairs are added), and with the trigger pairs kept out it stays
    // small in play: the first burst of shots would grow it in a step. Adding as many pairs of
    // stand-in proxies and removing them again leaves the room behind.
    void ReservePairCache(int pairs) {
        btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
        std::vector<btBroadphaseProxy> stand(static_cast<size_t>(pairs) + 1);
        for (size_t i = 0; i < stand.size(); ++i) {
            stand[i].m_uniqueId = -1 - static_cast<int>(i);
            stand[i].m_collisionFilterGroup = stand[i].m_collisionFilterMask = -1;
        }
        for (int i = 1; i <= pairs; ++i) cache->addOverlappingPair(&stand[0], &stand[i]);
        for (int i = 1; i <= pairs; ++i)
            cache->removeOverlappingPair(&stand[0], &stand[i], dispatcher.get());
    }

    ~Impl() {
        for (size_t i = 0; i < records.size(); ++i) {
            Record& r = records[i];
            if (!r.collider) continue;
            r.collider->m_Record = -1;
            r.collider->m_World = nullptr;
            if (r.rigidbody) {
                r.rigidbody->m_Record = -1;
                r.rigidbody->m_World = nullptr;
            }
            world->removeRigidBody(r.body.get());
            r.body.reset();
            r.shape.reset();
        }
    }

    // ---- lookups

    bool Valid(uint32_t idx) const { return idx < records.size() && records[idx].collider; }
    Mark& MarkOf(const Record& r) { return marks[static_cast<size_t>(&r - records.data())]; }
    bool Deliverable(uint32_t idx, uint32_t epoch) const {
        return Valid(idx) && records[idx].enabled && marks[idx].epoch == epoch;
    }
    static bool Ignores(const Record& r, uint32_t other) {
        return std::find(r.ignored.begin(), r.ignored.end(), other) != r.ignored.end();
    }
    // Whether two enabled colliders may interact at all (contacts or triggers).
    bool PairAllowed(uint32_t a, uint32_t b) const {
        const Record& ra = records[a];
        const Record& rb = records[b];
        if (ra.entity == rb.entity) return false;
        if (ra.bodyEntity && ra.bodyEntity == rb.bodyEntity) return false;
        if (!(layerMatrix[ra.layer] & (1u << rb.layer))) return false;
        return !Ignores(ra, b);
    }
    bool WantsPair(int a, int b) const {
        if (a < 0 || b < 0 || a == b) return false;
        if (!Valid(a) || !Valid(b)) return false;
        const Record& ra = records[a];
        const Record& rb = records[b];
        if (!ra.enabled || !rb.enabled || ra.trigger || rb.trigger) return false;
        if (!ra.dynamic && !rb.dynamic) return false;
        return PairAllowed(a, b);
    }
    bool Queryable(int idx, int mask, bool hitTriggers) const {
        if (idx < 0 || !Valid(idx)) return false;
        const Record& r = records[idx];
        if (!r.enabled) return false;
        if (!(static_cast<uint32_t>(mask) & (1u << r.layer))) return false;
        return hitTriggers || !r.trigger;
    }
    bool HitsTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide ||
               (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    }

    // ---- shapes

    static std::unique_ptr<btCollisionShape> MakeShape(const WorldShape& g) {
        switch (g.kind) {
            case ColliderShape::Sphere:
                return std::make_unique<btSphereShape>(std::max(g.radius, kMinExtent));
            case ColliderShape::Box: {
                const glm::vec3 he = glm::max(g.halfExtents, glm::vec3(kMinExtent));
                auto box = std::make_unique<btBoxShape>(ToBt(he));
                // The margin sits inside the box; a thin box needs a thinner one.
                const float smallest = std::min({he.x, he.y, he.z});
                box->setMargin(std::min(box->getMargin(), smallest * 0.5f));
                return box;
            }
            case ColliderShape::Capsule: {
                const float r = std::max(g.radius, kMinExtent);
                const float h = 2.0f * g.halfSegment;
                if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
                if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
                return std::make_unique<btCapsuleShape>(r, h);
            }
        }
        return std::make_unique<btSphereShape>(kMinExtent);
    }
    static bool SameDimensions(const WorldShape& a, const WorldShape& b) {
        return a.kind == b.kind && a.radius == b.radius && a.halfExtents == b.halfExtents &&
               a.halfSegment == b.halfSegment && a.axis == b.axis;
    }

    void RebuildShape(Record& r, const WorldShape& g) {
        std::unique_ptr<btCollisionShape> shape = MakeShape(g);
        r.body->setCollisionShape(shape.get());
        if (btBroadphaseProxy* proxy = r.body->getBroadphaseHandle())
            broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
        r.shape = std::move(shape);
        if (r.rigidbody && !r.kinematic) r.mass = -1;  // inertia follows the shape
    }

    // Reads the authored values; answers whether any changed. The trigger flag is applied here.
    bool ReadAuthored(Record& r, bool& pairsChanged) {
        const Collider& c = *r.collider;
        glm::vec3 dims(0.0f);
        // A collider's kind is its class: the one read when the record was made.
        switch (r.geom.kind) {
            case ColliderShape::Sphere:
                dims.x = static_cast<const SphereCollider&>(c).radius;
                break;
            case ColliderShape::Box:
                dims = static_cast<const BoxCollider&>(c).size;
                break;
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                dims = glm::vec3(cap.radius, cap.height, static_cast<float>(cap.direction));
                break;
            }
        }
        bool changed = false;
        if (dims != r.dims || c.center != r.center) {
            r.dims = dims;
            r.center = c.center;
            changed = true;
        }
        if (c.isTrigger != r.trigger) {
            r.trigger = c.isTrigger;
            ++MarkOf(r).rules;
            int flags = r.body->getCollisionFlags();
            flags = r.trigger ? (flags | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                              : (flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
            r.body->setCollisionFlags(flags);
            pairsChanged = true;
        }
        return changed;
    }

    // Runs for every live collider each step: the common case stays inline.
    bool ReadLayer(Record& r) {
        const int layer = r.entity->layer;
        return layer != r.layer && ChangeLayer(r, layer);
    }
    bool ChangeLayer(Record& r, int layer) {
        if (layer < 0 || layer > 31) {
            if (!r.warnedLayer) {
                Log::Warning("Physics: entity '" + r.entity->name + "' has layer " +
                             std::to_string(layer) + " outside 0-31; layer 0 is used");
                r.warnedLayer = true;
            }
            layer = 0;
        }
        if (layer == r.layer) return false;
        r.layer = layer;
        ++MarkOf(r).rules;
        return true;
    }

    // Keeps form and travel (see Record) for a shape that changes from r.geom to g.
    void Moved(Record& r, const WorldShape& g) {
        Mark& m = MarkOf(r);
        if (!SameDimensions(g, r.geom) ||
            (g.kind != ColliderShape::Sphere && g.rotation != r.geom.rotation))
            ++m.form;
        m.travel += glm::length(g.position - r.geom.position);
    }

    // Tells the broadphase where the object's box is now. A resting sphere (every walker, moved
    // by its transform each step) gets the box Bullet's updateSingleAabb would make, its radius
    // (a sphere's margin) and the contact threshold around its centre, without the two virtual
    // calls; the rest go through Bullet.
    void UpdateAabb(Record& r) {
        btRigidBody& body = *r.body;
        if (r.geom.kind != ColliderShape::Sphere || !body.isStaticObject() ||
            !body.getBroadphaseHandle()) {
            world->updateSingleAabb(&body);
            return;
        }
        // The shape was made from geom (MakeShape), so its radius is this, without a look into it.
        const btScalar radius = std::max(r.geom.radius, kMinExtent);
        const btVector3& centre = body.getWorldTransform().getOrigin();
        const btVector3 extent(radius, radius, radius);
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        btVector3 lo = centre - extent, hi = centre + extent;
        lo -= threshold;
        hi += threshold;
        broadphase->setAabb(body.getBroadphaseHandle(), lo, hi, dispatcher.get());
    }

    // Places the Bullet object where the transform says (a teleport for a dynamic body).
    void PlaceFromTransform(Record& r) {
        const WorldShape g = r.collider->worldShape();
        if (!SameDimensions(g, r.geom)) RebuildShape(r, g);
        Moved(r, g);
        r.geom = g;
        r.worldVersion = r.collider->transform().worldVersion();
        const btTransform pose = PoseOf(g);
        r.body->setWorldTransform(pose);
        if (r.dynamic) {
            r.body->setInterpolationWorldTransform(pose);
            r.body->activate(true);
        }
        UpdateAabb(r);
    }

    // ---- body settings

    // Applies changed rigid-body settings; answers whether the body turned dynamic or back.
    bool ApplyBodySettings(Record& r, bool force) {
        Rigidbody& rb = *r.rigidbody;
        btRigidBody& body = *r.body;
        const bool wasDynamic = r.dynamic;
        float mass = std::isfinite(rb.mass) ? std::max(rb.mass, 1e-4f) : 1.0f;
        if (force || rb.isKinematic != r.kinematic || mass != r.mass) {
            r.kinematic = rb.isKinematic;
            r.mass = mass;
            if (r.kinematic) {
                body.setMassProps(0, btVector3(0, 0, 0));
                body.setCollisionFlags(
                    (body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                    btCollisionObject::CF_KINEMATIC_OBJECT);
            } else {
                btVector3 inertia(0, 0, 0);
                r.shape->calculateLocalInertia(mass, inertia);
                body.setMassProps(mass, inertia);
                body.setCollisionFlags(body.getCollisionFlags() &
                                       ~btCollisionObject::CF_KINEMATIC_OBJECT);
            }
            body.updateInertiaTensor();
            force = true;  // gravity and activation depend on the kind
        }
        if (force || rb.drag != r.drag || rb.angularDrag != r.angularDrag) {
            r.drag = rb.drag;
            r.angularDrag = rb.angularDrag;
            body.setDamping(DampingOf(rb.drag), DampingOf(rb.angularDrag));
        }
        if (force || rb.useGravity != r.useGravity) {
            r.useGravity = rb.useGravity;
            if (r.useGravity) {
                body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(ToBt(gravity));
            } else {
                body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(btVector3(0, 0, 0));
            }
        }
        if (force || rb.freezeRotation != r.freezeRotation) {
            r.freezeRotation = rb.freezeRotation;
            body.setAngularFactor(r.freezeRotation ? 0.0f : 1.0f);
            if (r.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
        }
        if (force || rb.collisionDetectionMode != r.detection) {
            r.detection = rb.collisionDetectionMode;
            if (r.detection == CollisionDetectionMode::Continuous) {
                const WorldShape& g = r.geom;
                float inner = g.radius;
                if (g.kind == ColliderShape::Box)
                    inner = std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
                inner = std::max(inner, kMinExtent);
                body.setCcdMotionThreshold(inner);
                body.setCcdSweptSphereRadius(inner * 0.9f);
            } else {
                body.setCcdMotionThreshold(0);
                body.setCcdSweptSphereRadius(0);
            }
        }
        r.dynamic = r.simulating && !r.kinematic;
        MarkOf(r).dynamic = r.dynamic;
        if (force && r.simulating) {
            if (r.kinematic) {
                body.forceActivationState(DISABLE_DEACTIVATION);
            } else {
                body.forceActivationState(ACTIVE_TAG);
                body.activate(true);
            }
        }
        return wasDynamic != r.dynamic;
    }

    // ---- live list

    void AddLive(uint32_t idx) {
        Record& r = records[idx];
        if (r.live >= 0) return;
        r.live = static_cast<int>(live.size());
        live.push_back(idx);
    }
    void RemoveLive(uint32_t idx) {
        Record& r = records[idx];
        if (r.live < 0) return;
        const uint32_t last = live.back();
        live[r.live] = last;
        records[last].live = r.live;
        live.pop_back();
        r.live = -1;
    }

    // ---- pairs

    struct AabbCollector final : btBroadphaseAabbCallback {
        std::vector<uint32_t>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() >= 0) out->push_back(static_cast<uint32_t>(o->getUserIndex()));
            return true;
        }
    };

    // The layer as Bullet sees it: its bit as the group, the layers it meets as the mask.
    void ApplyFilter(Record& r) {
        if (btBroadphaseProxy* proxy = r.body->getBroadphaseHandle())
            broadphase->SetFilter(proxy, FilterGroup(r), FilterMask(r));
    }
    int FilterGroup(const Record& r) const { return static_cast<int>(1u << r.layer); }
    int FilterMask(const Record& r) const { return static_cast<int>(layerMatrix[r.layer]); }

    // Drops the broadphase pairs of a collider and finds the ones it should have now (the
    // broadphase itself only looks again when a proxy moves).
    void RefreshPairs(uint32_t idx) {
        Record& r = records[idx];
        btBroadphaseProxy* proxy = r.body->getBroadphaseHandle();
        if (!proxy) return;
        ApplyFilter(r);
        btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
        cache->removeOverlappingPairsContainingProxy(proxy, dispatcher.get());
        if (r.live < 0) return;
        candidates.clear();
        AabbCollector collect;
        collect.out = &candidates;
        // The broadphase pairs boxes by their stretched leaves, not the boxes themselves: a
        // pair whose leaves meet must come back, or it would wait for either to be re-sorted
        // (a shot's first contact a step late, a walker's enter late).
        const btDbvtVolume& leaf = LayeredBroadphase::LeafOf(proxy);
        AabbTest(leaf.Mins(), leaf.Maxs(), layerMatrix[r.layer], collect);
        for (uint32_t other : candidates) {
            if (other == idx || !Valid(other) || records[other].live < 0) continue;
            // The cache's filter applies the groups and masks and keeps the trigger candidates.
            cache->addOverlappingPair(proxy, records[other].body->getBroadphaseHandle());
        }
    }

    // ---- trigger candidates

    bool WantsTriggerPair(int a, int b) const {
        if (a < 0 || b < 0 || a == b || !Valid(a) || !Valid(b)) return false;
        const Record& ra = records[a];
        const Record& rb = records[b];
        if (!ra.enabled || !rb.enabled || !(ra.trigger || rb.trigger)) return false;
        return PairAllowed(a, b);
    }

    bool Stale(const TriggerPair& p) const {
        return marks[KeyLow(p.key)].epoch != p.epochA || marks[KeyHigh(p.key)].epoch != p.epochB;
    }

    void CandidateAdded(int a, int b) {
        if (!WantsTriggerPair(a, b)) return;
        const uint64_t key = PairKey(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        TriggerPair fresh;
        fresh.key = key;
        fresh.epochA = marks[KeyLow(key)].epoch;
        fresh.epochB = marks[KeyHigh(key)].epoch;
        if (uint32_t* at = triggerIndex.Find(key)) {
            // A stale pair of a side that left and came back (or of a reused slot) starts
            // afresh: its leaving was silent.
            TriggerPair& p = triggerPairs[*at];
            if (Stale(p)) p = fresh;
            return;
        }
        triggerIndex.Insert(key, static_cast<uint32_t>(triggerPairs.size()));
        triggerPairs.push_back(fresh);
    }

    // Whether the broadphase boxes of two colliders still meet (a trigger candidate lives as
    // long as they do).
    bool BoxesMeet(const Record& a, const Record& b) const {
        const auto* pa = static_cast<const LayerProxy*>(a.body->getBroadphaseHandle());
        const auto* pb = static_cast<const LayerProxy*>(b.body->getBroadphaseHandle());
        return pa && pb && pa->leaf && pb->leaf && Intersect(pa->leaf->volume, pb->leaf->volume);
    }

    void DropTriggerPair(size_t i) {
        triggerIndex.Erase(triggerPairs[i].key);
        if (i + 1 != triggerPairs.size()) {
            triggerPairs[i] = triggerPairs.back();
            *triggerIndex.Find(triggerPairs[i].key) = static_cast<uint32_t>(i);
        }
        triggerPairs.pop_back();
    }

    // The trigger pairs of a collider that leaves go stale with its epoch (DetectTriggers drops
    // them silently, a fresh find starts them afresh): scanning thousands of pairs for each shot
    // that goes back to its pool would cost more than the step's tests.
    void PurgePairsOf(uint32_t idx) {
        auto involves = [idx](uint64_t k) { return KeyLow(k) == idx || KeyHigh(k) == idx; };
        std::erase_if(contactPairs, involves);
    }

    // ---- lifecycle

    int EnsureRecord(Collider& c) {
        if (c.m_Record >= 0) return c.m_Record;
        if (c.entity().isPrototype()) return -1;
        uint32_t idx;
        if (!freeSlots.empty()) {
            idx = freeSlots.back();
            freeSlots.pop_back();
        } else {
            idx = static_cast<uint32_t>(records.size());
            records.emplace_back();
            marks.emplace_back();
        }
        Record& r = records[idx];
        const uint32_t epoch = marks[idx].epoch + 1;
        r = Record();
        marks[idx] = Mark();
        marks[idx].epoch = epoch;
        r.ignored.reserve(4);
        r.collider = &c;
        r.entity = &c.entity();
        r.layer = -1;
        ReadLayer(r);
        r.geom = c.worldShape();
        r.shape = MakeShape(r.geom);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get(),
                                                      btVector3(0, 0, 0));
        r.body = std::make_unique<btRigidBody>(info);
        r.body->setUserIndex(static_cast<int>(idx));
        r.body->setWorldTransform(PoseOf(r.geom));
        r.body->setInterpolationWorldTransform(PoseOf(r.geom));
        r.worldVersion = c.transform().worldVersion();
        bool unused = false;
        r.trigger = !c.isTrigger;  // forces the flag to be applied
        ReadAuthored(r, unused);
        c.m_Record = static_cast<int>(idx);
        c.m_World = owner;

        // A rigid body drives the first collider of its entity.
        Rigidbody* rb = c.entity().GetComponent<Rigidbody>();
        if (rb && rb->m_Record < 0 && c.entity().GetComponent<Collider>() == &c) {
            r.rigidbody = rb;
            rb->m_Record = static_cast<int>(idx);
            rb->m_World = owner;
            ApplyBodySettings(r, true);
        }
        world->addRigidBody(r.body.get(), FilterGroup(r), FilterMask(r));
        if (r.rigidbody) {
            r.body->forceActivationState(DISABLE_SIMULATION);
            if (rb->isActiveAndEnabled()) StartSimulating(idx);
        }
        return static_cast<int>(idx);
    }

    void Enable(Collider& c) {
        const int id = EnsureRecord(c);
        if (id < 0) return;
        const uint32_t idx = static_cast<uint32_t>(id);
        Record& r = records[idx];
        if (r.enabled) return;
        r.enabled = true;
        ++marks[idx].rules;
        bool pairs = false;
        ReadAuthored(r, pairs);
        ReadLayer(r);
        const Rigidbody* attached = c.attachedRigidbody();
        r.bodyEntity = attached ? &attached->entity() : nullptr;
        PlaceFromTransform(r);
        AddLive(idx);
        RefreshPairs(idx);
        fresh.push_back(idx);
    }

    // Code that adds a collider to a live entity sets its values right after; queries made
    // before the next step should see them.
    void SyncFresh() {
        if (fresh.empty()) return;
        for (uint32_t idx : fresh) {
            if (!Valid(idx) || !records[idx].enabled) continue;
            Record& r = records[idx];
            bool pairs = false;
            const bool authored = ReadAuthored(r, pairs);
            if (ReadLayer(r)) pairs = true;
            if (authored || r.collider->transform().worldVersion() != r.worldVersion)
                PlaceFromTransform(r);
            if (pairs) RefreshPairs(idx);
        }
        fresh.clear();
    }

    void Disable(uint32_t idx) {
        Record& r = records[idx];
        if (!r.enabled) return;
        r.enabled = false;
        ++marks[idx].rules;
        ++marks[idx].epoch;
        PurgePairsOf(idx);
        if (btBroadphaseProxy* proxy = r.body->getBroadphaseHandle())
            broadphase->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(
                proxy, dispatcher.get());
        if (!r.simulating) {
            RemoveLive(idx);
            Park(idx);
        }
    }

    // An idle collider's proxy waits far from everything, each at its own spot, so that
    // queries and moving proxies do not wade through pooled objects; enabling it places it
    // again.
    void Park(uint32_t idx) {
        btBroadphaseProxy* proxy = records[idx].body->getBroadphaseHandle();
        if (!proxy) return;
        const btVector3 spot(static_cast<float>(idx) * 4.0f, -1.0e5f, 0.0f);
        broadphase->setAabb(proxy, spot, spot + btVector3(1, 1, 1), dispatcher.get());
    }

    void Free(uint32_t idx) {
        Disable(idx);
        Record& r = records[idx];
        if (r.rigidbody) {
            r.rigidbody->m_Record = -1;
            r.rigidbody = nullptr;
        }
        r.simulating = r.dynamic = false;
        marks[idx].dynamic = false;
        RemoveLive(idx);
        for (uint32_t other : r.ignored)
            if (Valid(other)) std::erase(records[other].ignored, idx);
        r.ignored.clear();
        world->removeRigidBody(r.body.get());
        r.body.reset();
        r.shape.reset();
        r.collider->m_Record = -1;
        r.collider->m_World = nullptr;
        r.collider = nullptr;
        r.entity = r.bodyEntity = nullptr;
        ++marks[idx].epoch;
        freeSlots.push_back(idx);
    }

    void StartSimulating(uint32_t idx) {
        Record& r = records[idx];
        if (r.simulating) return;
        r.simulating = true;
        ApplyBodySettings(r, true);
        // Whatever happened to the transform while idle, the body starts there.
        PlaceFromTransform(r);
        r.body->setInterpolationWorldTransform(r.body->getWorldTransform());
        Rigidbody& rb = *r.rigidbody;
        if (!r.kinematic) {
            r.body->setLinearVelocity(ToBt(rb.m_PendingVelocity));
            r.body->setAngularVelocity(r.freezeRotation ? btVector3(0, 0, 0)
                                                        : ToBt(rb.m_PendingAngularVelocity));
        }
        rb.m_PendingVelocity = rb.m_PendingAngularVelocity = glm::vec3(0.0f);
        AddLive(idx);
        RefreshPairs(idx);
    }

    void StopSimulating(uint32_t idx) {
        Record& r = records[idx];
        if (!r.simulating) return;
        r.simulating = false;
        r.dynamic = false;
        marks[idx].dynamic = false;
        r.body->setLinearVelocity(btVector3(0, 0, 0));
        r.body->setAngularVelocity(btVector3(0, 0, 0));
        r.body->clearForces();
        r.body->forceActivationState(DISABLE_SIMULATION);
        if (!r.enabled) {
            RemoveLive(idx);
            Park(idx);
        } else {
            RefreshPairs(idx);
        }
    }

    void OnBodyActivated(Rigidbody& rb) {
        if (rb.m_Record < 0) {
            Collider* c = rb.entity().GetComponent<Collider>();
            if (!c) {
                if (!rb.m_WarnedNoCollider) {
                    Log::Warning("Physics: the rigid body on '" + rb.entity().name +
                                 "' has no collider on its entity and is not simulated");
                    rb.m_WarnedNoCollider = true;
                }
                return;
            }
            if (c->m_Record < 0) {
                EnsureRecord(*c);  // links and starts the body
                return;
            }
            Record& r = records[c->m_Record];
            if (r.rigidbody) {
                if (r.rigidbody != &rb)
                    Log::Warning("Physics: '" + rb.entity().name +
                                 "' has more than one rigid body; only the first is simulated");
                return;
            }
            // A static collider becomes a body: Bullet keeps those in another list.
            world->removeRigidBody(r.body.get());
            r.rigidbody = &rb;
            rb.m_Record = c->m_Record;
            rb.m_World = owner;
            ApplyBodySettings(r, true);
            world->addRigidBody(r.body.get(), FilterGroup(r), FilterMask(r));
            r.body->forceActivationState(DISABLE_SIMULATION);
        }
        StartSimulating(static_cast<uint32_t>(rb.m_Record));
    }

    void Unlink(Rigidbody& rb) {
        if (rb.m_Record < 0) return;
        const uint32_t idx = static_cast<uint32_t>(rb.m_Record);
        StopSimulating(idx);
        Record& r = records[idx];
        world->removeRigidBody(r.body.get());
        btRigidBody& body = *r.body;
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(
            (body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
            btCollisionObject::CF_STATIC_OBJECT);
        body.setGravity(btVector3(0, 0, 0));
        body.setCcdMotionThreshold(0);
        body.forceActivationState(ACTIVE_TAG);
        world->addRigidBody(r.body.get(), FilterGroup(r), FilterMask(r));
        r.rigidbody = nullptr;
        r.kinematic = false;
        r.mass = -1;
        rb.m_Record = -1;
        if (r.enabled) {
            PlaceFromTransform(r);
            RefreshPairs(idx);
        }
    }

    // ---- the step

    void Sync() {
        for (size_t i = 0; i < live.size(); ++i) SyncRecord(live[i]);
    }
    void SyncRecord(uint32_t idx) {
        Record& r = records[idx];
        bool pairs = false;
        const bool authored = ReadAuthored(r, pairs);
        if (ReadLayer(r)) pairs = true;
        if (r.rigidbody && r.simulating && ApplyBodySettings(r, false)) pairs = true;
        if (authored || r.collider->transform().worldVersion() != r.worldVersion)
            PlaceFromTransform(r);
        if (pairs) RefreshPairs(idx);
    }

    // After the bodies wrote their poses back, only colliders carried by a moved body (further
    // colliders of its entity, colliders of its children) can have moved: nothing else ran
    // since the step's first sync. They are found under the moved bodies instead of by a second
    // pass over every live collider.
    void SyncCarried(const Entity& e) {
        static const void* const kColliders[] = {&ComponentTag<SphereCollider>::id,
                                                 &ComponentTag<BoxCollider>::id,
                                                 &ComponentTag<CapsuleCollider>::id};
        for (const auto& c : e.components()) {
            const void* type = c->exactType();
            if (type != kColliders[0] && type != kColliders[1] && type != kColliders[2]) continue;
            const int idx = static_cast<const Collider&>(*c).m_Record;
            if (idx >= 0 && records[idx].live >= 0) SyncRecord(static_cast<uint32_t>(idx));
        }
        for (const auto& child : e.children()) SyncCarried(*child);
    }

    // Dynamic bodies move their transforms; the entities of those that moved go to `moved`.
    void WriteBack() {
        moved.clear();
        for (size_t i = 0; i < live.size(); ++i) {
            const uint32_t idx = live[i];
            if (!marks[idx].dynamic) continue;
            Record& r = records[idx];
            if (!r.body->isActive()) continue;
            const btTransform& pose = r.body->getWorldTransform();
            const glm::quat q = ToGlm(pose.getRotation());
            const glm::vec3 p = ToGlm(pose.getOrigin());
            Transform& t = r.collider->transform();
            const glm::vec3 offset = q * (r.center * t.lossyScale());
            t.SetPositionAndRotation(p - offset, q);
            r.worldVersion = t.worldVersion();
            WorldShape g = r.geom;
            g.position = p;
            g.rotation = q;
            if (g.kind == ColliderShape::Capsule) {
                glm::vec3 unit(0.0f);
                unit[g.axis] = 1.0f;
                g.axisDirection = q * unit;
            }
            Moved(r, g);
            r.geom = g;
            moved.push_back(&r.collider->entity());
        }
    }

    // Rounding in the tests and in the travel is far below this; a pair this close to its
    // boundary is simply tested at every move.
    static constexpr float kSlackMargin = 1e-3f;

    // Whether the shapes overlap; `slack` is how far they may move (together) before the
    // answer can change, or 0 when that is not known cheaply. A sphere's distance to the other
    // shape is measured anyway; other pairs are tested at every move.
    bool ShapesOverlap(const Record& a, const Record& b, float& slack) const {
        slack = 0.0f;
        if (a.geom.kind == ColliderShape::Sphere) {
            const glm::vec3 p = b.geom.ClosestPoint(a.geom.position);
            const glm::vec3 d = p - a.geom.position;
            const float d2 = glm::dot(d, d);
            const float r = a.geom.radius;
            // The sphere's centre within the other shape stays in overlap for at least its
            // radius of travel.
            const float room = d2 > 0.0f ? std::abs(std::sqrt(d2) - r) : r;
            slack = std::max(0.0f, room - kSlackMargin * (1.0f + r));
            return d2 <= r * r;
        }
        if (b.geom.kind == ColliderShape::Sphere) return ShapesOverlap(b, a, slack);
        if (a.geom.kind == ColliderShape::Capsule && b.geom.kind == ColliderShape::Capsule) {
            // Two segments, then the radii.
            const glm::vec3 p1 = a.geom.position - a.geom.axisDirection * a.geom.halfSegment;
            const glm::vec3 d1 = a.geom.axisDirection * (2 * a.geom.halfSegment);
            const glm::vec3 p2 = b.geom.position - b.geom.axisDirection * b.geom.halfSegment;
            const glm::vec3 d2 = b.geom.axisDirection * (2 * b.geom.halfSegment);
            const float dist2 = SegmentDistance2(p1, d1, p2, d2);
            const float rr = a.geom.radius + b.geom.radius;
            return dist2 <= rr * rr;
        }
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(static_cast<const btConvexShape*>(a.shape.get()),
                              static_cast<const btConvexShape*>(b.shape.get()), &simplex, &epa);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = PoseOf(a.geom);
        input.m_transformB = PoseOf(b.geom);
        btPointCollector out;
        gjk.getClosestPoints(input, out, nullptr);
        return out.m_hasResult && out.m_distance <= 0;
    }

    static float SegmentDistance2(const glm::vec3& p1, const glm::vec3& d1, const glm::vec3& p2,
                                  const glm::vec3& d2) {
        const glm::vec3 r = p1 - p2;
        const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
        float s = 0, t = 0;
        if (a <= 1e-12f && e <= 1e-12f) {
        } else if (a <= 1e-12f) {
            t = std::clamp(f / e, 0.0f, 1.0f);
        } else {
            const float c = glm::dot(d1, r);
            if (e <= 1e-12f) {
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else {
                const float b = glm::dot(d1, d2);
                const float denom = a * e - b * b;
                s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
                t = (b * s + f) / e;
                if (t < 0) {
                    t = 0;
                    s = std::clamp(-c / a, 0.0f, 1.0f);
                } else if (t > 1) {
                    t = 1;
                    s = std::clamp((b - c) / a, 0.0f, 1.0f);
                }
            }
        }
        const glm::vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
        return glm::dot(d, d);
    }

    // Trigger membership follows the broadphase's boxes: a pair is tested exactly only while
    // its boxes overlap, and again only when either side moved, and then only when the two
    // moved (summed) further than the room the last test measured. Within that room the answer
    // cannot have changed, so each step's membership is what testing every pair would give; a
    // walker deep inside a range or well outside it is not tested for many steps. A pair whose
    // boxes stopped meeting is dropped, reporting its exit if it was inside.
    void DetectTriggers() {
        for (size_t i = triggerPairs.size(); i-- > 0;) {
            TriggerPair& p = triggerPairs[i];
            const uint32_t a = KeyLow(p.key), b = KeyHigh(p.key);
            const Mark& ma = marks[a];
            const Mark& mb = marks[b];
            if (Stale(p)) {  // a side left: silently
                DropTriggerPair(i);
                continue;
            }
            const uint32_t rules = ma.rules + mb.rules;
            if (!p.tested || p.rules != rules) {
                if (!WantsTriggerPair(static_cast<int>(a), static_cast<int>(b))) {
                    if (p.inside) exits.push_back(Pending(p.key));
                    DropTriggerPair(i);
                    continue;
                }
                p.rules = rules;
            }
            const double travel = ma.travel + mb.travel;
            const uint32_t forms = ma.form + mb.form;
            // Unmoved, or moved less than the room: the answer stands.
            if (p.tested && p.forms == forms &&
                (travel == p.travel || travel - p.travel < static_cast<double>(p.slack)))
                continue;
            p.tested = true;
            p.forms = forms;
            p.travel = travel;
            const Record& ra = records[a];
            const Record& rb = records[b];
            const bool inside = ShapesOverlap(ra, rb, p.slack);
            // Overlapping shapes have meeting boxes. A pair found apart whose boxes no longer
            // meet is dropped (the broadphase finds it again when they do); one that waits
            // within its room stays a little longer, but the room of a pair whose boxes meet is
            // small.
            if (!inside && !BoxesMeet(ra, rb)) {
                if (p.inside) exits.push_back(Pending(p.key));
                DropTriggerPair(i);
                continue;
            }
            if (inside == p.inside) continue;
            p.inside = inside;
            (inside ? enters : exits).push_back(Pending(p.key));
        }
        // Reports go out in the order of the pairs' records, as they always have.
        auto byPair = [](const PendingTrigger& x, const PendingTrigger& y) {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        };
        std::sort(exits.begin(), exits.end(), byPair);
        std::sort(enters.begin(), enters.end(), byPair);
    }

    PendingTrigger Pending(uint64_t key) const {
        const uint32_t a = KeyLow(key), b = KeyHigh(key);
        return PendingTrigger{a, b, marks[a].epoch, marks[b].epoch};
    }

    void DetectContacts() {
        contactScratch.clear();
        const int n = dispatcher->getNumManifolds();
        for (int m = 0; m < n; ++m) {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            const int points = manifold->getNumContacts();
            if (points == 0) continue;
            const int i0 = manifold->getBody0()->getUserIndex();
            const int i1 = manifold->getBody1()->getUserIndex();
            if (i0 < 0 || i1 < 0 || !Valid(i0) || !Valid(i1)) continue;
            const uint64_t key = PairKey(i0, i1);
            const bool was = std::binary_search(contactPairs.begin(), contactPairs.end(), key);
            float closest = std::numeric_limits<float>::max();
            for (int p = 0; p < points; ++p)
                closest = std::min(closest, manifold->getContactPoint(p).getDistance());
            if (!was && closest > kTouchDistance) continue;
            contactScratch.push_back(key);
            if (was) continue;
            PendingContact c;
            c.a = KeyLow(key);
            c.b = KeyHigh(key);
            c.epochA = marks[c.a].epoch;
            c.epochB = marks[c.b].epoch;
            c.closest = closest;
            // Bullet's normal points from body 1 towards body 0.
            const float towardsA = (static_cast<uint32_t>(i0) == c.a) ? 1.0f : -1.0f;
            c.count = std::min(points, Contact::kMaxPoints);
            for (int p = 0; p < c.count; ++p) {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                c.points[p].point =
                    ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                c.points[p].normal = ToGlm(pt.m_normalWorldOnB) * towardsA;
                c.points[p].separation = pt.getDistance();
            }
            contacts.push_back(c);
        }
        std::sort(contactScratch.begin(), contactScratch.end());
        contactScratch.erase(std::unique(contactScratch.begin(), contactScratch.end()),
                             contactScratch.end());
        contactPairs.swap(contactScratch);
        // Bullet's manifolds come in the order its pair cache happened to be in, which depends
        // on every pair added and removed before. Contacts go out deepest first, then in the
        // order of the pairs' records: a shot that goes back to its pool on its first contact
        // (and so hears of no other) hits what it went furthest into in that step, the one it
        // reached first, wherever Bullet's lists put it.
        std::sort(contacts.begin(), contacts.end(),
                  [](const PendingContact& x, const PendingContact& y) {
                      if (x.closest != y.closest) return x.closest < y.closest;
                      return x.a != y.a ? x.a < y.a : x.b < y.b;
                  });
    }

    enum class TriggerKind { Enter, Exit };

    // Handlers may destroy either side: both are reached through references only, so the
    // first handler that does ends the delivery.
    static void SendTrigger(Entity& receiver, Collider& otherCollider, TriggerKind kind) {
        const Ref<Entity> entity(&receiver);
        const Ref<Collider> other(&otherCollider);
        for (size_t i = 0;; ++i) {
            if (!entity || !other) return;
            const auto& comps = entity->components();
            if (i >= comps.size()) return;
            Component* c = comps[i].get();
            if (!c->isActiveAndEnabled()) continue;
            if (kind == TriggerKind::Enter) {
                c->OnTriggerEnter(*other);
            } else {
                c->OnTriggerExit(*other);
            }
        }
    }

    static void SendContact(Entity& receiver, const Contact& contact) {
        const Ref<Entity> entity(&receiver);
        const Ref<Collider> other(contact.collider);
        for (size_t i = 0;; ++i) {
            Entity* e = entity.get();
            if (!e || !other) return;
            const auto& comps = e->components();
            if (i >= comps.size()) return;
            Component* c = comps[i].get();
            if (c->isActiveAndEnabled()) c->OnContact(contact);
        }
    }

    void DeliverTrigger(const PendingTrigger& t, TriggerKind kind) {
        if (!Deliverable(t.a, t.epochA) || !Deliverable(t.b, t.epochB)) return;
        Collider* a = records[t.a].collider;
        Collider* b = records[t.b].collider;
        SendTrigger(a->entity(), *b, kind);
        // The first side's handlers may have switched either collider off.
        if (!Deliverable(t.a, t.epochA) || !Deliverable(t.b, t.epochB)) return;
        SendTrigger(b->entity(), *a, kind);
    }

    // A contact is one event for both sides: the second hears of it even when the first side's
    // handlers switched either collider off (a shot that goes back to its pool on contact still
    // hits), as long as neither was destroyed.
    void DeliverContact(const PendingContact& p) {
        if (!Deliverable(p.a, p.epochA) || !Deliverable(p.b, p.epochB)) return;
        Contact c;
        c.thisCollider = records[p.a].collider;
        c.collider = records[p.b].collider;
        const Ref<Collider> a(c.thisCollider), b(c.collider);
        c.contactCount = p.count;
        for (int i = 0; i < p.count; ++i) c.contacts[i] = p.points[i];
        SendContact(a->entity(), c);
        if (!a || !b) return;
        c.thisCollider = b.get();
        c.collider = a.get();
        for (int i = 0; i < p.count; ++i) c.contacts[i].normal = -c.contacts[i].normal;
        SendContact(b->entity(), c);
    }

    void Deliver() {
        probe::Scope callbacks(probe::Part::Callbacks);
        // Handlers may cause further changes; those wait for the next step.
        deliverExits.swap(exits);
        deliverEnters.swap(enters);
        deliverContacts.swap(contacts);
        for (const PendingTrigger& t : deliverExits) DeliverTrigger(t, TriggerKind::Exit);
        for (const PendingTrigger& t : deliverEnters) DeliverTrigger(t, TriggerKind::Enter);
        for (const PendingContact& c : deliverContacts) DeliverContact(c);
        deliverExits.clear();
        deliverEnters.clear();
        deliverContacts.clear();
    }

    void Step(float dt) {
        fresh.clear();
        Sync();
        world->stepSimulation(dt, 0, dt);
        WriteBack();
        for (const Entity* e : moved) SyncCarried(*e);
        DetectTriggers();
        DetectContacts();
        Deliver();
    }

    void SetGravity(const glm::vec3& g) {
        gravity = g;
        world->setGravity(ToBt(g));
        // Bullet only tells awake bodies.
        for (Record& r : records)
            if (r.collider && r.rigidbody && r.useGravity) r.body->setGravity(ToBt(g));
    }

    PhysicsWorld* owner;
    PairFilter pairFilter;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<LayeredBroadphase> broadphase;
    std::unique_ptr<Solver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Record> records;
    std::vector<Mark> marks;  // one for each record
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> live;  // enabled or simulating records
    std::vector<uint32_t> candidates;
    std::vector<uint32_t> overlapFound;  // a sphere query's hits, before they are ordered
    std::vector<uint32_t> fresh;  // enabled since the last step
    std::vector<const Entity*> moved;  // bodies the last write-back moved
    std::vector<TriggerPair> triggerPairs;
    PairIndex triggerIndex;
    std::vector<uint64_t> contactPairs, contactScratch;
    std::vector<PendingTrigger> exits, enters, deliverExits, deliverEnters;
    std::vector<PendingContact> contacts, deliverContacts;
    uint32_t layerMatrix[32];
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(BulletAlloc, BulletFree);
        btAlignedAllocSetCustomAligned(BulletAlignedAlloc, BulletAlignedFree);
        return true;
    }();
    (void)installed;
    m_Impl = std::make_unique<Impl>(this);
    s_Current = this;
}

PhysicsWorld::~PhysicsWorld() {
    m_Impl.reset();
    if (s_Current == this) s_Current = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
    if (s_Current && Engine::exists()) return *s_Current;
    return Engine::instance().Service<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Current() {
    return s_Current;
}

void PhysicsWorld::PhysicsStep(float fixedDelta) {
    m_Impl->Step(fixedDelta);
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    for (const Record& r : m_Impl->records) {
        if (!r.collider) continue;
        ++s.colliders;
        if (r.enabled) ++s.enabledColliders;
        if (r.simulating) ++s.simulatingBodies;
    }
    for (const TriggerPair& p : m_Impl->triggerPairs)
        s.triggerPairs += p.inside && !m_Impl->Stale(p) ? 1 : 0;
    s.contactPairs = static_cast<int>(m_Impl->contactPairs.size());
    s.bulletObjects = m_Impl->world->getNumCollisionObjects();
    return s;
}

uint64_t PhysicsWorld::bulletAllocations() {
    return g_BulletAllocations;
}

// ---------------------------------------------------------------- components

Collider::~Collider() {
    if (m_World && m_Record >= 0) m_World->m_Impl->Free(static_cast<uint32_t>(m_Record));
}

void Collider::OnActivate() {
    probe::Scope physics(probe::Part::Physics);
    PhysicsWorld::Get().m_Impl->Enable(*this);
}

void Collider::OnDeactivate() {
    probe::Scope physics(probe::Part::Physics);
    if (m_World && m_Record >= 0) m_World->m_Impl->Disable(static_cast<uint32_t>(m_Record));
}

void Collider::OnDestroy() {
    if (m_World && m_Record >= 0) m_World->m_Impl->Free(static_cast<uint32_t>(m_Record));
}

Rigidbody::~Rigidbody() {
    if (m_World && m_Record >= 0) m_World->m_Impl->Unlink(*this);
}

void Rigidbody::OnActivate() {
    probe::Scope physics(probe::Part::Physics);
    PhysicsWorld& w = PhysicsWorld::Get();
    m_World = &w;
    w.m_Impl->OnBodyActivated(*this);
}

void Rigidbody::OnDeactivate() {
    probe::Scope physics(probe::Part::Physics);
    if (m_World && m_Record >= 0) m_World->m_Impl->StopSimulating(static_cast<uint32_t>(m_Record));
    m_PendingVelocity = m_PendingAngularVelocity = glm::vec3(0.0f);
}

void Rigidbody::OnDestroy() {
    if (m_World && m_Record >= 0) m_World->m_Impl->Unlink(*this);
}

glm::vec3 Rigidbody::velocity() const {
    if (m_World && m_Record >= 0) {
        const auto& r = m_World->m_Impl->records[m_Record];
        if (r.simulating) return ToGlm(r.body->getLinearVelocity());
    }
    return m_PendingVelocity;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (m_World && m_Record >= 0) {
        auto& r = m_World->m_Impl->records[m_Record];
        if (r.simulating) {
            if (r.kinematic) return;  // a kinematic body's velocity comes from its moves
            r.body->setLinearVelocity(ToBt(v));
            r.body->activate(true);
            return;
        }
    }
    m_PendingVelocity = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (m_World && m_Record >= 0) {
        const auto& r = m_World->m_Impl->records[m_Record];
        if (r.simulating) return ToGlm(r.body->getAngularVelocity());
    }
    return m_PendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& v) {
    if (m_World && m_Record >= 0) {
        auto& r = m_World->m_Impl->records[m_Record];
        if (r.simulating) {
            if (r.kinematic || r.freezeRotation) return;
            r.body->setAngularVelocity(ToBt(v));
            r.body->activate(true);
            return;
        }
    }
    m_PendingAngularVelocity = v;
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!m_World || m_Record < 0) return;
    auto& r = m_World->m_Impl->records[m_Record];
    if (!r.dynamic) return;
    btRigidBody& body = *r.body;
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            body.applyCentralForce(ToBt(force * r.mass));
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + ToBt(force));
            break;
    }
    body.activate(true);
}

bool Rigidbody::IsSleeping() const {
    if (!m_World || m_Record < 0) return false;
    const auto& r = m_World->m_Impl->records[m_Record];
    return r.dynamic && !r.body->isActive();
}

void Rigidbody::WakeUp() {
    if (!m_World || m_Record < 0) return;
    auto& r = m_World->m_Impl->records[m_Record];
    if (r.dynamic) r.body->activate(true);
}

// ---------------------------------------------------------------- queries

namespace {
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    const PhysicsWorld::Impl* impl = nullptr;
    int mask = kAllLayers;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->Queryable(
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex(), mask,
            triggers);
    }
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to) {}
    const PhysicsWorld::Impl* impl = nullptr;
    int mask = kAllLayers;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl->Queryable(
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex(), mask,
            triggers);
    }
};

struct OverlapCallback final : btBroadphaseAabbCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    WorldShape sphere;
    int mask = kAllLayers;
    bool triggers = true;
    std::vector<uint32_t>* found = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const int idx =
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
        if (!impl->Queryable(idx, mask, triggers)) return true;
        const auto& r = impl->records[idx];
        const glm::vec3 d = r.geom.ClosestPoint(sphere.position) - sphere.position;
        if (glm::dot(d, d) <= sphere.radius * sphere.radius)
            found->push_back(static_cast<uint32_t>(idx));
        return true;
    }
};

// A usable ray: unit direction and a finite length, or false.
bool PrepareRay(const glm::vec3& direction, float maxDistance, glm::vec3& unit, float& length) {
    const float len = glm::length(direction);
    if (!std::isfinite(len) || len < 1e-12f) return false;
    if (std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
    unit = direction / len;
    length = std::min(maxDistance, kFarAway);
    return true;
}
}  // namespace

glm::vec3 Physics::gravity() {
    return PhysicsWorld::Get().m_Impl->gravity;
}
void Physics::SetGravity(const glm::vec3& g) {
    PhysicsWorld::Get().m_Impl->SetGravity(g);
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().m_Impl->queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().m_Impl->queriesHitTriggers = hit;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    glm::vec3 unit;
    float length;
    if (!PrepareRay(direction, maxDistance, unit, length)) return false;
    PhysicsWorld::Impl& impl = *PhysicsWorld::Get().m_Impl;
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
    RayCallback cb(from, to);
    cb.impl = &impl;
    cb.mask = layerMask;
    cb.triggers = impl.HitsTriggers(triggers);
    impl.SyncFresh();
    impl.broadphase->SetQueryGroups(static_cast<uint32_t>(layerMask));
    impl.world->rayTest(from, to, cb);
    impl.broadphase->SetQueryGroups(LayeredBroadphase::kAllGroups);
    if (!cb.hasHit()) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = impl.records[cb.m_collisionObject->getUserIndex()].collider;
    return true;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers) {
    glm::vec3 unit;
    float length;
    if (!PrepareRay(direction, maxDistance, unit, length)) return false;
    PhysicsWorld::Impl& impl = *PhysicsWorld::Get().m_Impl;
    btSphereShape sphere(std::isfinite(radius) ? std::max(radius, kMinExtent) : kMinExtent);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(ToBt(origin));
    to.setOrigin(ToBt(origin + unit * length));
    SweepCallback cb(from.getOrigin(), to.getOrigin());
    cb.impl = &impl;
    cb.mask = layerMask;
    cb.triggers = impl.HitsTriggers(triggers);
    impl.SyncFresh();
    impl.broadphase->SetQueryGroups(static_cast<uint32_t>(layerMask));
    impl.world->convexSweepTest(&sphere, from, to, cb);
    impl.broadphase->SetQueryGroups(LayeredBroadphase::kAllGroups);
    if (!cb.hasHit()) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = impl.records[cb.m_hitCollisionObject->getUserIndex()].collider;
    return true;
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& position, float radius,
                                   std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction triggers) {
    if (results.empty() || !std::isfinite(radius) || radius < 0.0f) return 0;
    PhysicsWorld::Impl& impl = *PhysicsWorld::Get().m_Impl;
    OverlapCallback cb;
    cb.impl = &impl;
    cb.sphere.position = position;
    cb.sphere.radius = radius;
    cb.mask = layerMask;
    cb.triggers = impl.HitsTriggers(triggers);
    impl.overlapFound.clear();
    cb.found = &impl.overlapFound;
    impl.SyncFresh();
    impl.AabbTest(ToBt(position - glm::vec3(radius)), ToBt(position + glm::vec3(radius)),
                  static_cast<uint32_t>(layerMask), cb);
    // The tree's order follows its history (and the broadphase's slack): the records' order
    // does not, also for which colliders fill a buffer too small for all.
    std::sort(impl.overlapFound.begin(), impl.overlapFound.end());
    const size_t count = std::min(impl.overlapFound.size(), results.size());
    for (size_t i = 0; i < count; ++i) results[i] = impl.records[impl.overlapFound[i]].collider;
    return static_cast<int>(count);
}

bool Physics::CheckSphere(const glm::vec3& position, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    Collider* one[1];
    return OverlapSphereNonAlloc(position, radius, one, layerMask, triggers) > 0;
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    PhysicsWorld::Impl& impl = *PhysicsWorld::Get().m_Impl;
    const int ia = impl.EnsureRecord(*a);
    const int ib = impl.EnsureRecord(*b);
    if (ia < 0 || ib < 0) return;
    Record& ra = impl.records[ia];
    Record& rb = impl.records[ib];
    ++impl.marks[ia].rules;
    ++impl.marks[ib].rules;
    btOverlappingPairCache* cache = impl.broadphase->getOverlappingPairCache();
    btBroadphaseProxy* pa = ra.body->getBroadphaseHandle();
    btBroadphaseProxy* pb = rb.body->getBroadphaseHandle();
    if (ignore) {
        if (PhysicsWorld::Impl::Ignores(ra, ib)) return;
        ra.ignored.push_back(ib);
        rb.ignored.push_back(ia);
        if (pa && pb) cache->removeOverlappingPair(pa, pb, impl.dispatcher.get());
    } else {
        if (!PhysicsWorld::Impl::Ignores(ra, ib)) return;
        std::erase(ra.ignored, static_cast<uint32_t>(ib));
        std::erase(rb.ignored, static_cast<uint32_t>(ia));
        // The broadphase may hold the pair already (it pairs boxes by layer only); dropping it
        // first makes the cache ask its filter afresh (a trigger pair becomes a candidate).
        if (pa && pb) cache->removeOverlappingPair(pa, pb, impl.dispatcher.get());
        if (pa && pb && ra.live >= 0 && rb.live >= 0 && impl.BoxesMeet(ra, rb))
            cache->addOverlappingPair(pa, pb);
    }
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    if (!a || !b || a->m_Record < 0 || b->m_Record < 0 || !a->m_World) return false;
    const PhysicsWorld::Impl& impl = *a->m_World->m_Impl;
    return PhysicsWorld::Impl::Ignores(impl.records[a->m_Record],
                                       static_cast<uint32_t>(b->m_Record));
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Log::Error("Physics: IgnoreLayerCollision takes layers 0-31, not " +
                   std::to_string(layerA) + " and " + std::to_string(layerB));
        return;
    }
    PhysicsWorld::Impl& impl = *PhysicsWorld::Get().m_Impl;
    const uint32_t bitA = 1u << layerA, bitB = 1u << layerB;
    if (ignore) {
        impl.layerMatrix[layerA] &= ~bitB;
        impl.layerMatrix[layerB] &= ~bitA;
    } else {
        impl.layerMatrix[layerA] |= bitB;
        impl.layerMatrix[layerB] |= bitA;
    }
    for (size_t i = 0; i < impl.live.size(); ++i) {
        const uint32_t idx = impl.live[i];
        const int layer = impl.records[idx].layer;
        if (layer == layerA || layer == layerB) {
            ++impl.marks[idx].rules;
            impl.RefreshPairs(idx);
        }
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return !(PhysicsWorld::Get().m_Impl->layerMatrix[layerA] & (1u << layerB));
}

void Physics::SyncTransforms() {
    PhysicsWorld::Get().m_Impl->Sync();
}

}  // namespace engine
