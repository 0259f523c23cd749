#pragma once
// The physics world's broadphase (seen by physics.cpp only; Bullet sees btBroadphaseInterface).
//
// Bullet's own dynamic-tree broadphase keeps every moving box in one tree. A box that leaves
// its stretched leaf is sorted again and tested against both whole trees, and every leaf it
// meets reaches the pair cache's filter, which then rejects the pairs of layers that never meet:
// at a thousand walkers most of a re-sort is walking past other walkers. Here every layer has
// its own pair of trees (moving and resting, as Bullet's), and a box is tested only against the
// trees of the layers its mask meets (and whose masks meet its layer), so pairs the layers rule
// out are never looked at. Otherwise it follows Bullet's broadphase step for step: the same
// stretch ahead of a moving box, the same move of a box that rested two steps into its tree's
// resting set, the same incremental re-balancing and the same gradual clean-up of pairs whose
// leaves stopped meeting, so the pairs it finds are those Bullet's would (less the ones the
// filter would reject). Queries can name the layers they look for and skip the other trees.
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstdint>

namespace engine::physics_detail {

struct LayerProxy final : btBroadphaseProxy {
    LayerProxy(const btVector3& lo, const btVector3& hi, void* user, int group, int mask)
        : btBroadphaseProxy(lo, hi, user, group, mask) {}
    btDbvtNode* leaf = nullptr;
    LayerProxy* links[2] = {nullptr, nullptr};  // the stage list it is in
    int stage = 0;                              // kResting once it sits in the resting set
    int tree = 0;                               // index of its layer's trees
};

class LayeredBroadphase final : public btBroadphaseInterface {
public:
    static constexpr int kTrees = 32;
    static constexpr uint32_t kAllGroups = 0xffffffffu;

    LayeredBroadphase();
    ~LayeredBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int group, int mask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                 const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &m_pairs; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &m_pairs; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    void printStats() override {}

    // A proxy's group and mask change (a layer change, a new layer matrix): it moves to the
    // trees of its new group. Its pairs are the caller's to refresh.
    void SetFilter(btBroadphaseProxy* proxy, int group, int mask);
    // Calls callback.process for every proxy whose leaf meets [lo, hi], in trees holding a
    // group in `groups`. Leaves are the stretched boxes pairs are found by.
    void Query(const btVector3& lo, const btVector3& hi, uint32_t groups,
               btBroadphaseAabbCallback& callback);
    // The groups the next rayTest and aabbTest look in (Bullet's queries know no layers; the
    // world's ray and sweep set them around their call). All, unless set.
    void SetQueryGroups(uint32_t groups) { m_queryGroups = groups; }

    static const btDbvtVolume& LeafOf(const btBroadphaseProxy* proxy) {
        return static_cast<const LayerProxy*>(proxy)->leaf->volume;
    }

    // How far ahead of its motion a moving box is stretched, in its own half sizes.
    btScalar prediction = 0;

private:
    enum { kMoving = 0, kResting = 1, kStages = 2 };
    struct Tree {
        btDbvt sets[2];
        // All groups and masks of the proxies it has held since it was last empty: a tree is
        // skipped only when none of them can meet.
        uint32_t groups = 0, masks = 0;
        int restingLeft = 0;  // re-balancing passes still owed to the resting set
    };
    static int TreeOf(int group);
    bool Meets(const Tree& t, int group, int mask) const {
        return (t.groups & static_cast<uint32_t>(mask)) && (t.masks & static_cast<uint32_t>(group));
    }
    void Insert(LayerProxy& p, const btDbvtVolume& box, int set);
    void Remove(LayerProxy& p);
    // Adds every pair of p's leaf with a leaf it meets in the trees it may pair with, less those
    // that met `old` (p's leaf before it was sorted again), which are there already.
    void Collide(LayerProxy& p, const btDbvtVolume* old);
    void ListAppend(LayerProxy* p, LayerProxy*& root);
    void ListRemove(LayerProxy* p, LayerProxy*& root);

    Tree m_trees[kTrees];
    uint32_t m_used = 0;  // trees holding any proxy
    LayerProxy* m_stageRoots[kStages + 1] = {};
    int m_stageCurrent = 0;
    int m_cleanupAt = 0;  // where the gradual clean-up of the pair cache goes on
    int m_newPairs = 1;
    int m_nextId = 0;
    bool m_needCleanup = true;
    uint32_t m_queryGroups = kAllGroups;
    btHashedOverlappingPairCache m_pairs;
    btNodeStack m_stack;
    btAlignedObjectArray<const btDbvtNode*> m_rayStack;
};

}  // namespace engine::physics_detail
