/*
 * Finds which collision boxes may touch, keeping them in dynamic box trees sorted by the lowest
 * bit of their group, with a moving and a resting set for each bit. A proxy starts in the moving
 * set, returns to it on each setAabb, and drops to the resting set once enough
 * calculateOverlappingPairs steps pass without one. New pairs are looked for when a proxy is
 * created or its leaf changes; pairs that no longer meet are dropped a share at a time in the
 * step. The bits of m_used name the trees that hold leaves, and a proxy's stage names both its
 * list and its set, so stage, list and leaf must change together.
 */
#include "platform/physics/broadphase.h"

#include <LinearMath/btAlignedAllocator.h>

#include <new>

// Bullet's margin around a re-sorted moving box (its broadphase's, so the leaves are the same).
extern btScalar gDbvtMargin;

namespace engine::physics_detail {

namespace {

// Every two leaves that meet have their pair (the later of the two to be placed found the
// other), so a re-sorted leaf need not offer again the pairs its old leaf already met: they are
// in the pair cache or among the trigger candidates, and offering them is a hash look-up each.
struct PairAdder final : btDbvt::ICollide {
    btOverlappingPairCache* pairs = nullptr;
    LayerProxy* proxy = nullptr;
    const btDbvtVolume* old = nullptr;  // the leaf before the re-sort, if any
    int* newPairs = nullptr;
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        // The proxy's own leaf is already in the tree being searched, so it meets itself here.
        if (a == b) return;
        // Counted before the old-leaf test, so pairs already known count too; the total sets how
        // many pairs the next cleanup checks.
        ++*newPairs;
        if (old && Intersect(*old, (a == proxy->leaf ? b : a)->volume)) return;
        pairs->addOverlappingPair(static_cast<LayerProxy*>(a->data),
                                  static_cast<LayerProxy*>(b->data));
    }
};

// Hands each leaf found to a Bullet callback. The callback's result is not used, so it cannot end
// the search early.
struct Leaves final : btDbvt::ICollide {
    btBroadphaseAabbCallback* callback = nullptr;
    void Process(const btDbvtNode* leaf) override {
        callback->process(static_cast<LayerProxy*>(leaf->data));
    }
};

}  // namespace

LayeredBroadphase::LayeredBroadphase() {
    // Room taken up front, so that ordinary queries need not allocate in the middle of a search.
    m_stack.reserve(1024);
    m_rayStack.reserve(128);
}

LayeredBroadphase::~LayeredBroadphase() = default;

// The lowest set bit picks the tree: group 12 (binary 1100) goes to tree 2. Group 0 has no set
// bit, for which __builtin_ctz is undefined, so it shares tree 0.
int LayeredBroadphase::TreeOf(int group) {
    const uint32_t g = static_cast<uint32_t>(group);
    return g ? __builtin_ctz(g) : 0;
}

// Pushes at the head: links[0] is the previous proxy, links[1] the next.
void LayeredBroadphase::ListAppend(LayerProxy* p, LayerProxy*& root) {
    p->links[0] = nullptr;
    p->links[1] = root;
    if (root) root->links[0] = p;
    root = p;
}

void LayeredBroadphase::ListRemove(LayerProxy* p, LayerProxy*& root) {
    if (p->links[0]) {
        p->links[0]->links[1] = p->links[1];
    } else {
        root = p->links[1];
    }
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
}

// p.tree must be set before the call. The tree's groups and masks are unions over its proxies;
// they only grow here and let a search skip the whole tree.
void LayeredBroadphase::Insert(LayerProxy& p, const btDbvtVolume& box, int set) {
    Tree& t = m_trees[p.tree];
    p.leaf = t.sets[set].insert(box, &p);
    t.groups |= static_cast<uint32_t>(p.m_collisionFilterGroup);
    t.masks |= static_cast<uint32_t>(p.m_collisionFilterMask);
    m_used |= 1u << p.tree;
}

void LayeredBroadphase::Remove(LayerProxy& p) {
    Tree& t = m_trees[p.tree];
    // The stage tells which set owns the leaf, so it must not be changed before this runs.
    t.sets[p.stage == kStages ? kResting : kMoving].remove(p.leaf);
    p.leaf = nullptr;
    // A union cannot give up one proxy's bits, so stale bits stay until the tree is empty. They
    // cost needless searches but hide no proxy.
    if (!t.sets[kMoving].m_root && !t.sets[kResting].m_root) {
        t.groups = t.masks = 0;
        t.restingLeft = 0;
        m_used &= ~(1u << p.tree);
    }
}

void LayeredBroadphase::Collide(LayerProxy& p, const btDbvtVolume* old) {
    PairAdder adder;
    adder.pairs = &m_pairs;
    adder.proxy = &p;
    adder.old = old;
    adder.newPairs = &m_newPairs;
    // Visits the set bits from the lowest up: for binary 1010, tree 1, then tree 3, since used &
    // (used - 1) clears the lowest set bit.
    for (uint32_t used = m_used; used; used &= used - 1) {
        Tree& t = m_trees[__builtin_ctz(used)];
        if (!Meets(t, p.m_collisionFilterGroup, p.m_collisionFilterMask)) continue;
        t.sets[kResting].collideTTpersistentStack(t.sets[kResting].m_root, p.leaf, adder);
        t.sets[kMoving].collideTTpersistentStack(t.sets[kMoving].m_root, p.leaf, adder);
    }
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int /*shapeType*/,
                                                  void* userPtr, int group, int mask,
                                                  btDispatcher* /*dispatcher*/) {
    void* mem = btAlignedAlloc(sizeof(LayerProxy), 16);
    // Built in place in aligned memory, so destroyProxy has to run the destructor itself and then
    // free with btAlignedFree.
    auto* p = new (mem) LayerProxy(aabbMin, aabbMax, userPtr, group, mask);
    p->stage = m_stageCurrent;
    p->m_uniqueId = ++m_nextId;
    p->tree = TreeOf(group);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    Insert(*p, box, kMoving);
    ListAppend(p, m_stageRoots[m_stageCurrent]);
    // Pairs are found at once, not at the next step. With no old leaf, none is skipped as already
    // known.
    Collide(*p, nullptr);
    return p;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<LayerProxy*>(proxy);
    Remove(*p);
    ListRemove(p, m_stageRoots[p->stage]);
    // Pairs hold plain pointers to their proxies and the cleanup reads their leaves, so they must
    // go before the memory is freed.
    m_pairs.removeOverlappingPairsContainingProxy(p, dispatcher);
    p->~LayerProxy();
    btAlignedFree(p);
    m_needCleanup = true;
}

void LayeredBroadphase::SetFilter(btBroadphaseProxy* proxy, int group, int mask) {
    auto* p = static_cast<LayerProxy*>(proxy);
    if (p->m_collisionFilterGroup == group && p->m_collisionFilterMask == mask) return;
    p->m_collisionFilterGroup = group;
    p->m_collisionFilterMask = mask;
    const int tree = TreeOf(group);
    if (tree == p->tree) {
        // The old bits stay in the unions, as other proxies in the tree may still need them.
        m_trees[tree].groups |= static_cast<uint32_t>(group);
        m_trees[tree].masks |= static_cast<uint32_t>(mask);
        return;
    }
    // Copied because Remove gives up the leaf that holds it. The copy keeps any stretch the leaf
    // had.
    const btDbvtVolume box = p->leaf->volume;
    const int set = p->stage == kStages ? kResting : kMoving;
    Remove(*p);
    p->tree = tree;
    Insert(*p, box, set);
    // The resting tree gained a leaf, so its gradual re-balancing starts over for all its leaves.
    if (set == kResting) m_trees[tree].restingLeft = m_trees[tree].sets[kResting].m_leaves;
    m_needCleanup = true;
}

// As Bullet's dynamic-tree broadphase: a box still inside its leaf costs nothing; one that
// left it is stretched ahead of its motion and tested again; a teleport (a box that does not
// even meet its old leaf) or a box coming out of the resting set gets its exact box.
void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* /*dispatcher*/) {
    auto* p = static_cast<LayerProxy*>(proxy);
    Tree& t = m_trees[p->tree];
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // A copy, since the leaf is overwritten or removed below while Collide still needs the former
    // box to skip known pairs.
    const btDbvtVolume old = p->leaf->volume;
    bool collide = false;
    if (p->stage != kStages && old.Contain(box)) {
        // Most moves of most boxes: still inside the leaf, nothing to sort.
    } else if (p->stage == kStages) {
        // A resting proxy goes back to the moving set even when its box has not changed.
        t.sets[kResting].remove(p->leaf);
        p->leaf = t.sets[kMoving].insert(box, p);
        collide = true;
    } else if (Intersect(old, box)) {
        // Only the sign of the motion is used; the stretch is half the box's size times
        // prediction. A box 2 wide moving towards negative x is stretched by 1 * prediction on
        // that side.
        const btVector3 delta = aabbMin - p->m_aabbMin;
        btVector3 velocity(((p->m_aabbMax - p->m_aabbMin) / 2) * prediction);
        if (delta[0] < 0) velocity[0] = -velocity[0];
        if (delta[1] < 0) velocity[1] = -velocity[1];
        if (delta[2] < 0) velocity[2] = -velocity[2];
        if (t.sets[kMoving].update(p->leaf, box, velocity, gDbvtMargin)) collide = true;
    } else {
        t.sets[kMoving].update(p->leaf, box);
        collide = true;
    }
    // Has to come before the stage changes, as the old stage names the list the proxy is in.
    // Moving to the current list restarts its wait for the resting set, even when the leaf was
    // left alone.
    ListRemove(p, m_stageRoots[p->stage]);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    p->stage = m_stageCurrent;
    ListAppend(p, m_stageRoots[m_stageCurrent]);
    if (collide) {
        m_needCleanup = true;
        Collide(*p, &old);
    }
}

void LayeredBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                                btVector3& aabbMax) const {
    // The exact box last given, not the leaf's, which may be stretched.
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
    Leaves leaves;
    leaves.callback = &callback;
    for (uint32_t used = m_used; used; used &= used - 1) {
        Tree& t = m_trees[__builtin_ctz(used)];
        // Tests the tree's union, not its index: a proxy of group 6 sits in tree 1 but must be
        // found by a query for group 4. Proxies are not filtered one by one here, so the callback
        // may get some of other groups.
        if (!(t.groups & m_queryGroups)) continue;
        for (btDbvt& set : t.sets)
            set.rayTestInternal(set.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse,
                                callback.m_signs, callback.m_lambda_max, aabbMin, aabbMax,
                                m_rayStack, leaves);
    }
}

// Compares leaf boxes, which may be stretched, so the callback can get proxies whose exact box
// lies outside the bounds. The search uses the shared m_stack, so a callback must not start
// another query on this broadphase.
void LayeredBroadphase::Query(const btVector3& lo, const btVector3& hi, uint32_t groups,
                              btBroadphaseAabbCallback& callback) {
    Leaves leaves;
    leaves.callback = &callback;
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
    for (uint32_t used = m_used; used; used &= used - 1) {
        Tree& t = m_trees[__builtin_ctz(used)];
        if (!(t.groups & groups)) continue;
        for (btDbvt& set : t.sets) set.collideTVNoStackAlloc(set.m_root, bounds, m_stack, leaves);
    }
}

void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
    Query(aabbMin, aabbMax, m_queryGroups, callback);
}

// Bullet's broadphase step: re-balance a little, move the boxes that did not move for two
// steps into their resting sets, and drop a share of the pairs whose leaves stopped meeting.
void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    for (uint32_t used = m_used; used; used &= used - 1) {
        Tree& t = m_trees[__builtin_ctz(used)];
        t.sets[kMoving].optimizeIncremental(1);
        if (t.restingLeft) {
            // About one percent of the leaves a step: with 250 leaves, 3 a step, so 84 steps work
            // through restingLeft and the tree is then left alone until a leaf joins it.
            const int count = 1 + t.sets[kResting].m_leaves / 100;
            t.sets[kResting].optimizeIncremental(count);
            t.restingLeft = t.restingLeft > count ? t.restingLeft - count : 0;
        }
    }
    // The list that comes up again was last filled kStages steps ago; whatever is still in it has
    // had no setAabb since.
    m_stageCurrent = (m_stageCurrent + 1) % kStages;
    if (LayerProxy* current = m_stageRoots[m_stageCurrent]) {
        do {
            // Read first, because ListAppend overwrites the links.
            LayerProxy* next = current->links[1];
            ListRemove(current, m_stageRoots[current->stage]);
            ListAppend(current, m_stageRoots[kStages]);
            Tree& t = m_trees[current->tree];
            t.sets[kMoving].remove(current->leaf);
            // The exact box replaces the stretched one. It lies inside the old leaf, so no new
            // pair can arise and no search is needed, but some pairs may have stopped meeting,
            // hence the cleanup.
            const btDbvtVolume box = btDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax);
            current->leaf = t.sets[kResting].insert(box, current);
            current->stage = kStages;
            t.restingLeft = t.sets[kResting].m_leaves;
            current = next;
        } while (current);
        m_needCleanup = true;
    }
    if (m_needCleanup) {
        btBroadphasePairArray& pairs = m_pairs.getOverlappingPairArray();
        if (pairs.size() > 0) {
            // A tenth of the pairs, or m_newPairs if greater, but no more than there are: 200
            // pairs with m_newPairs at 5 gives 20 checks, with 50 gives 50.
            int count = btMin(pairs.size(), btMax<int>(m_newPairs, (pairs.size() * 10) / 100));
            for (int i = 0; i < count; ++i) {
                btBroadphasePair& pair = pairs[(m_cleanupAt + i) % pairs.size()];
                auto* a = static_cast<LayerProxy*>(pair.m_pProxy0);
                auto* b = static_cast<LayerProxy*>(pair.m_pProxy1);
                if (!Intersect(a->leaf->volume, b->leaf->volume)) {
                    if (a > b) btSwap(a, b);
                    m_pairs.removeOverlappingPair(a, b, dispatcher);
                    // Another pair may now stand at this index, so it is looked at again. Lowering
                    // count as well keeps the total number of checks as planned and ends the loop
                    // when the array runs empty, before a modulo by zero.
                    --count;
                    --i;
                }
            }
            // The next cleanup goes on after the pairs that were checked and kept, so repeated
            // steps get round the whole array.
            m_cleanupAt = pairs.size() > 0 ? (m_cleanupAt + count) % pairs.size() : 0;
        }
    }
    // Starts at 1, not 0, so that a cleanup of fewer than ten pairs, whose tenth rounds down to 0,
    // still checks one.
    m_newPairs = 1;
    m_needCleanup = false;
}

// Merges the root boxes, which enclose all leaves, so the result includes their stretch. With no
// proxies it is an empty box at the origin.
void LayeredBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    btDbvtVolume bounds;
    for (const Tree& t : m_trees)
        for (const btDbvt& set : t.sets) {
            if (!set.m_root) continue;
            if (!any) {
                bounds = set.m_root->volume;
                any = true;
            } else {
                Merge(bounds, set.m_root->volume, bounds);
            }
        }
    if (!any) bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

void LayeredBroadphase::resetPool(btDispatcher* /*dispatcher*/) {
    // Remove clears a tree's bit when its last leaf goes, so any bit left means live proxies, and
    // nothing may be reset under them.
    if (m_used) return;
    for (Tree& t : m_trees)
        for (btDbvt& set : t.sets) set.clear();
    for (LayerProxy*& root : m_stageRoots) root = nullptr;
    m_stageCurrent = 0;
    m_cleanupAt = 0;
    m_newPairs = 1;
    // The next proxy gets id 1 again, as in a new broadphase.
    m_nextId = 0;
}

}  // namespace engine::physics_detail
