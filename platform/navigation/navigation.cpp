/*
 * Turns the triangles of the active surfaces into a walkable Recast mesh, cuts box obstacles out
 * of it through a Detour tile cache, and moves agents over it with a Detour crowd. Components
 * register with the system on activation; a surface change only raises a dirty flag, and the next
 * update, placement or query does the rebuild. An update carves moved obstacles first, then places
 * agents and pushes their parameters, shares out avoidance, steps the crowd and writes the results
 * back to the transforms. Rebuilding or enlarging replaces the crowd's agents, so crowd indices do
 * not last, while destinations are kept on the component and requested again. Two counters tie
 * this together: the mesh version tells unplaced agents when another try makes sense, and the path
 * version ends the life of cached path lengths.
 */
#include "platform/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>

#include "platform/core/frame_probe.h"
#include "platform/core/log.h"

namespace engine {

namespace {

// Set by the constructor and cleared by the destructor. Components test it for null because they
// can outlive the system.
NavigationSystem* s_System = nullptr;

// Layers beyond this many in one tile are dropped when the tile is rasterized, and the tile limits
// of the cache and the mesh are multiplied by it.
constexpr int kLayersPerTile = 4;
// Counted in points, so the scratch buffer holds three floats for each. MeasureFullPath closes a
// longer path with a straight line.
constexpr int kMaxStraightPath = 256;
constexpr int kMaxRaycastPath = 128;
// Also sizes the crowd's neighbour grid (cells of three times this); larger and smaller cells
// were measured and not taken (CONTRIBUTING.md, "Mesh tiles").
constexpr float kMaxAgentRadius = 1.0f;
// Lower limit of the arrival distance: an agent with a stopping distance of 0 still arrives once
// it is within 0.05 of the end.
constexpr float kArriveEpsilon = 0.05f;
// A new destination closer than this to the current one counts as the same, so asking for it again
// need not start a new search.
constexpr float kSameDestination = 0.01f;
// How far ahead an agent looks for a neighbour it would run into (the crowd's own avoidance
// horizon), and how long avoidance stays on once it has seen one, so that it does not flicker
// from frame to frame while two agents pass.
constexpr float kCollisionHorizon = 2.5f;
constexpr float kAvoidanceHold = 0.5f;
// Every agent straightens its path by a visibility test one frame in this many (staggered by
// crowd slot): the corridor changes little within a few frames, and the test is a ray cast
// along the mesh per agent.
constexpr unsigned kVisibilityInterval = 4;

// Authored area a is stored as Recast area a + 1, because Recast's area 0 means "not walkable"
// (which is also what carved obstacles leave behind).
unsigned char RecastArea(int area) {
    // Values out of range are clamped rather than refused: area 2 is stored as 3, and -5 is stored
    // as 1. The result is therefore at least 1 and cannot turn ground into "not walkable".
    return static_cast<unsigned char>(std::clamp(area, 0, NavMeshAreas::MaxAreas - 1) + 1);
}

// Detour keeps polygon flags in 16 bits, so higher mask bits are dropped: a mask of -1 becomes
// 0xFFFF, and 0x10001 becomes 1.
unsigned short IncludeFlags(int areaMask) {
    return static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xFFFFu);
}

// Tile-cache rebuilds allocate their scratch here; it grows to the largest rebuild seen and is
// then reused, so carving an obstacle does not touch the heap once warmed up.
struct LinearAllocator final : dtTileCacheAlloc {
    // Must not be resized while blocks are handed out, since that would move them. It grows only
    // in reset().
    std::vector<unsigned char> buffer;
    // Blocks that did not fit the buffer; they come from malloc and are released at the next
    // reset.
    std::vector<void*> overflow;
    // top is the offset of the next free byte. high is the largest demand seen, including a
    // request that did not fit, and reset() sizes the buffer by it.
    size_t top = 0, high = 0;
    LinearAllocator() {
        buffer.resize(256 * 1024);
        overflow.reserve(64);
    }
    ~LinearAllocator() override { reset(); }
    // Invalidates every block handed out since the last reset. Growing adds half as much again: a
    // high mark of 300000 bytes gives a buffer of 450000.
    void reset() override {
        for (void* p : overflow) std::free(p);
        overflow.clear();
        if (high > buffer.size()) buffer.resize(high + high / 2);
        top = 0;
    }
    void* alloc(const size_t size) override {
        // Rounds up to a multiple of 16 so that the following block also starts on one: 20 bytes
        // take 32, and 32 stay 32.
        const size_t aligned = (size + 15) & ~static_cast<size_t>(15);
        if (top + aligned <= buffer.size()) {
            void* p = buffer.data() + top;
            top += aligned;
            high = std::max(high, top);
            return p;
        }
        high = std::max(high, top + aligned);
        void* p = std::malloc(aligned);
        if (p) overflow.push_back(p);
        return p;
    }
    // Single blocks are not given back; they live until reset(), which takes back the buffer and
    // the overflow together.
    void free(void*) override {}
};

// Tiles are small and few: storing them as they are is cheaper than compressing them.
struct PassThroughCompressor final : dtTileCacheCompressor {
    // Data is stored at its own size, so a buffer of this many bytes is enough for compress().
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Polygons get back their authored area and the matching flag bit that area masks select.
struct AreaFlagsProcess final : dtTileCacheMeshProcess {
    // Undoes the shift made by RecastArea: a stored 3 becomes area 2 with flag 1 << 2 = 4, which
    // is the bit an area mask of 4 selects.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            const unsigned char a = polyAreas[i];
            if (a >= 1 && a <= NavMeshAreas::MaxAreas) {
                polyAreas[i] = static_cast<unsigned char>(a - 1);
                polyFlags[i] = static_cast<unsigned short>(1u << (a - 1));
            } else if (a == DT_TILECACHE_WALKABLE_AREA) {
                // The tile cache's own mark for plain walkable ground counts as area 0, with the
                // flag bit that belongs to it.
                polyAreas[i] = 0;
                polyFlags[i] = 1;
            } else {
                // Without a flag no include mask can match, so queries and the crowd pass over the
                // polygon.
                polyFlags[i] = 0;
            }
        }
    }
};

// True from the moment a target is requested until the crowd has either a path or a failure.
// During a re-plan the old corridor may still be walked in these states.
bool IsPending(unsigned char targetState) {
    return targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Besides the crowd's own flag, a corridor whose last polygon is not the target's polygon counts
// as partial. An empty corridor is not partial by that second test.
bool CorridorIsPartial(const dtCrowdAgent& ag) {
    return ag.partial ||
           (ag.corridor.getPathCount() > 0 && ag.corridor.getLastPoly() != ag.targetRef);
}

// std::remainder(x, 2π) to the bit, without the library call for the angles the write-back
// turns by (within two turns of zero): the remainder is exact, and so is x ∓ 2π when that is
// the answer (checked against the library for every float within ±20).
float WrapAngle(float x) {
    constexpr float kPi = glm::pi<float>();
    constexpr float kTwoPi = 2.0f * kPi;
    const float m = std::abs(x);
    if (m <= kPi) return x;
    // For example 4.0 gives 4.0 - 6.283 = -2.283, and -4.0 gives 2.283: the short way round in
    // both cases.
    if (m < kTwoPi) return x > 0 ? x - kTwoPi : x + kTwoPi;
    return std::remainder(x, kTwoPi);
}

glm::vec3 ToVec(const float* v) {
    return {v[0], v[1], v[2]};
}

float Distance(const float* a, const float* b) {
    return dtVdist(a, b);
}

}  // namespace

struct NavigationSystem::Impl {
    std::vector<NavMeshSurface*> surfaces;
    std::vector<NavMeshAgent*> agents;
    std::vector<NavMeshObstacle*> obstacles;
    // The surfaces changed since the last build; EnsureBuilt() acts on it, so several changes in a
    // row cost one rebuild.
    bool dirty = false;
    // Obstacle requests are queued in the tile cache but not yet worked into the mesh;
    // ProcessTileCache() does nothing without it.
    bool tilesPending = false;
    // Copied from the first surface at each build. Carving reads the agent radius from here, so
    // obstacles are widened by the radius the mesh was built for.
    NavMeshBuildSettings settings;
    // Moves on with every crowd update and every change of an agent's path, so that a
    // measurement of the whole path is reused only while nothing could have changed it.
    uint64_t pathVersion = 1;
    // Counts crowd steps. ChooseSteering adds the crowd index to it to spread the visibility tests
    // over the frames.
    unsigned crowdUpdates = 0;
    // Position in the agent list where the next round of avoidance turns begins. It is taken
    // modulo the list's size, so it may be left over from a longer list.
    size_t avoidanceCursor = 0;

    dtNavMesh* navMesh = nullptr;
    dtTileCache* tileCache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    // Kept across rebuilds, so a crowd that had to grow is created at the larger size next time.
    int crowdCapacity = 256;
    // Moves on with every rebuild and every processed batch of obstacles. It starts at 1, which
    // leaves 0 to mean "placement never tried".
    uint64_t meshVersion = 1;

    // The tile cache gets pointers to these three at init, so they must live longer than it does;
    // DestroyMesh() frees the cache while they still exist.
    LinearAllocator alloc;
    PassThroughCompressor compressor;
    AreaFlagsProcess process;

    // The area mask behind each crowd filter slot. A new crowd starts with default filters and is
    // filled from here, and a slot once taken is not given back.
    int filterMasks[DT_CROWD_MAX_QUERY_FILTER_TYPE] = {};
    int filterCount = 1;  // slot 0 admits every area
    bool warnedFilters = false;

    // Scratch for queries; kept here so that no query allocates.
    float straight[kMaxStraightPath * 3] = {};
    dtPolyRef raycastPath[kMaxRaycastPath] = {};
    // Holds the agents taken out of a crowd while it is being replaced. It is kept for its
    // capacity.
    std::vector<NavMeshAgent*> scratchAgents;
};

// ---------------------------------------------------------------- components

void NavMeshSurface::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                                 int area) {
    // The triangle gets three vertices of its own, none shared with earlier triangles, so the
    // indices simply continue from the current end.
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    // Brings the areas level with the triangles that were there before this one, in case some were
    // added without an area. With 4 earlier triangles and 1 area, three Walkable entries are
    // filled in before the new area goes to index 4.
    areas.resize(triangles.size() / 3 - 1, NavMeshAreas::Walkable);
    areas.push_back(area);
}

// Split along the diagonal from a to c, so the corners must be given in order around the edge.
// Both halves keep the same winding.
void NavMeshSurface::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                             const glm::vec3& d, int area) {
    AddTriangle(a, b, c, area);
    AddTriangle(a, c, d, area);
}

// The y of the two corners is the z axis. Swapping minimum and maximum on one axis alone turns the
// winding round, and the face then points down and is not walkable.
void NavMeshSurface::AddRectangle(const glm::vec2& minXZ, const glm::vec2& maxXZ, float y,
                                  int area) {
    // Wound so that the face points up (Recast reads the slope from the winding).
    AddQuad({minXZ.x, y, minXZ.y}, {minXZ.x, y, maxXZ.y}, {maxXZ.x, y, maxXZ.y},
            {maxXZ.x, y, minXZ.y}, area);
}

// Only marks the mesh as out of date. Call it after editing the vertices or moving the surface:
// the update compares the transforms of obstacles and agents, not those of surfaces.
void NavMeshSurface::Rebuild() {
    if (isActiveAndEnabled() && s_System) s_System->SurfaceChanged();
}

void NavMeshSurface::OnActivate() {
    Engine::instance().Service<NavigationSystem>().AddSurface(this);
}

// Uses the plain pointer rather than the service, so that taking a component down after the system
// is gone does nothing.
void NavMeshSurface::OnDeactivate() {
    if (s_System) s_System->RemoveSurface(this);
}

void NavMeshObstacle::OnActivate() {
    Engine::instance().Service<NavigationSystem>().AddObstacle(this);
}

void NavMeshObstacle::OnDeactivate() {
    if (s_System) s_System->RemoveObstacle(this);
}

void NavMeshAgent::OnActivate() {
    probe::Scope navigation(probe::Part::Navigation);
    Engine::instance().Service<NavigationSystem>().AddAgent(this);
}

void NavMeshAgent::OnDeactivate() {
    probe::Scope navigation(probe::Part::Navigation);
    if (s_System) s_System->RemoveAgent(this);
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    probe::Scope navigation(probe::Part::Navigation);
    if (!s_System || m_CrowdIndex < 0) return false;
    // Callers may set the same destination every frame. Without this test each call would throw
    // the running search away and start it over.
    if (m_HasDestination && glm::distance(target, m_Destination) < kSameDestination) {
        if (pathPending() || hasPath()) return true;
        // An agent that has arrived is left alone while it still stands near the end. With a
        // stopping distance of 1 that is within 0.95 + 0.01; pushed farther away, it gets a fresh
        // request.
        if (m_Arrived && glm::distance(transform().position(), m_PathEnd) <=
                             s_System->ArrivalDistance(*this) + kSameDestination)
            return true;
    }
    // The destination fields change only after the request was accepted, so a target away from the
    // mesh leaves the earlier destination in place.
    if (!s_System->RequestTarget(*this, target, false)) return false;
    m_Destination = target;
    m_HasDestination = true;
    m_Arrived = false;
    return true;
}

// Leaves m_HadPath and m_PathEnd as they are, so remainingDistance() and pathEndPosition() can
// still answer from the last path walked.
void NavMeshAgent::ResetPath() {
    m_PathKnown = false;
    m_HasDestination = false;
    m_Arrived = false;
    m_Replanning = false;
    if (s_System) ++s_System->m->pathVersion;
    if (s_System && m_CrowdIndex >= 0 && s_System->m->crowd)
        s_System->m->crowd->resetMoveTarget(m_CrowdIndex);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    // Forgetting the path first matters: PlaceAgent() requests a kept destination again, and the
    // agent would walk off from where it was just put.
    ResetPath();
    m_HadPath = false;
    if (!s_System || !m_Registered) return false;
    s_System->UnplaceAgent(*this);
    transform().SetPosition(position);
    // False when there is no mesh near the new position. The transform has been moved all the
    // same, and later updates try again once the mesh or the transform changes.
    return s_System->PlaceAgent(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
    return s_System && m_CrowdIndex >= 0 && s_System->m->crowd;
}

// The crowd's word on an agent's path: the snapshot the last write-back took, or the crowd
// agent itself once the agent asked for something since.
struct NavigationSystem::PathState {
    unsigned char targetState = 0;
    bool replan = false;
    bool knownPartial = false;
    // Set only when there is no snapshot. It points into the crowd, so it must not be kept beyond
    // the call that asked for it.
    const dtCrowdAgent* live = nullptr;
    bool partial() const { return live ? CorridorIsPartial(*live) : knownPartial; }
};

// Needs an agent that is on the mesh, as the callers check first: without a snapshot its crowd
// index is used directly.
NavigationSystem::PathState NavigationSystem::PathStateOf(const NavMeshAgent& a) const {
    PathState p;
    if (a.m_PathKnown) {
        p.targetState = a.m_KnownTargetState;
        p.replan = a.m_KnownReplan;
        p.knownPartial = a.m_KnownPartial;
        return p;
    }
    p.live = m->crowd->getAgent(a.m_CrowdIndex);
    p.targetState = p.live->targetState;
    p.replan = p.live->targetReplan;
    return p;
}

bool NavMeshAgent::hasPath() const {
    if (!isOnNavMesh() || !m_HasDestination || m_Arrived) return false;
    const NavigationSystem::PathState p = s_System->PathStateOf(*this);
    if (p.targetState == DT_CROWDAGENT_TARGET_VALID) return true;
    // While a re-plan is pending the agent goes on along its old corridor, so it still has a path.
    // A first request has nothing to walk yet.
    return IsPending(p.targetState) && (p.replan || m_Replanning);
}

// Also true during a re-plan, so this and hasPath() can hold at the same time.
bool NavMeshAgent::pathPending() const {
    if (!isOnNavMesh() || !m_HasDestination || m_Arrived) return false;
    return IsPending(s_System->PathStateOf(*this).targetState);
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    if (!isOnNavMesh()) return NavMeshPathStatus::PathInvalid;
    if (!m_HasDestination || m_Arrived) return NavMeshPathStatus::PathComplete;
    const NavigationSystem::PathState p = s_System->PathStateOf(*this);
    if (p.targetState == DT_CROWDAGENT_TARGET_FAILED) return NavMeshPathStatus::PathInvalid;
    if (p.targetState == DT_CROWDAGENT_TARGET_VALID || hasPath())
        return p.partial() ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    // Reached while a first path is still being searched for: it reads as complete, so callers
    // have to ask pathPending() to tell the difference.
    return NavMeshPathStatus::PathComplete;
}

// Infinity means unknown: off the mesh, or no path found yet. After arrival or a reset it is the
// straight line to the last path's end, and 0 if there never was a path.
float NavMeshAgent::remainingDistance() const {
    if (!isOnNavMesh()) return std::numeric_limits<float>::infinity();
    if (!m_HasDestination || m_Arrived)
        return m_HadPath ? glm::distance(transform().position(), m_PathEnd) : 0.0f;
    if (!hasPath()) return std::numeric_limits<float>::infinity();
    return s_System->RemainingDistance(*this);
}

glm::vec3 NavMeshAgent::velocity() const {
    if (!isOnNavMesh()) return glm::vec3(0.0f);
    return ToVec(s_System->m->crowd->getAgent(m_CrowdIndex)->vel);
}

// This is the end of the corridor, not the requested destination: the target was moved to the
// nearest point of the mesh, and a partial path ends earlier still.
glm::vec3 NavMeshAgent::pathEndPosition() const {
    if (hasPath()) return ToVec(s_System->m->crowd->getAgent(m_CrowdIndex)->corridor.getTarget());
    if (m_HadPath) return m_PathEnd;
    return transform().position();
}

// ---------------------------------------------------------------- queries

bool NavMesh::Raycast(const glm::vec3& source, const glm::vec3& target, NavMeshHit& hit,
                      int areaMask) {
    return Engine::instance().Service<NavigationSystem>().Raycast(source, target, hit, areaMask);
}

bool NavMesh::SamplePosition(const glm::vec3& sourcePosition, NavMeshHit& hit, float maxDistance,
                             int areaMask) {
    return Engine::instance().Service<NavigationSystem>().SamplePosition(sourcePosition, hit,
                                                                         maxDistance, areaMask);
}

// ---------------------------------------------------------------- system

NavigationSystem::NavigationSystem() : m(std::make_unique<Impl>()) {
    s_System = this;
    m->agents.reserve(1024);
    m->scratchAgents.reserve(1024);
    m->surfaces.reserve(8);
    m->obstacles.reserve(256);
    // Slot 0 is fixed to every area. FilterTypeFor() returns it for a full mask and also when the
    // slots run out.
    m->filterMasks[0] = NavMeshAreas::AllAreas;
}

NavigationSystem::~NavigationSystem() {
    // The agents may live on after the system. With index -1 their getters answer as off the mesh
    // instead of reaching into a freed crowd.
    for (NavMeshAgent* a : m->agents) {
        a->m_CrowdIndex = -1;
        a->m_Registered = false;
    }
    DestroyMesh();
    // A newer system may have taken the pointer over already; then it stays.
    if (s_System == this) s_System = nullptr;
}

bool NavigationSystem::hasNavMesh() const {
    return m->navMesh != nullptr;
}

int NavigationSystem::polygonCount() const {
    if (!m->navMesh) return 0;
    int n = 0;
    const dtNavMesh* nav = m->navMesh;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* tile = nav->getTile(i);
        // Slots of the mesh that hold no tile have no header.
        if (tile && tile->header) n += tile->header->polyCount;
    }
    return n;
}

int NavigationSystem::agentCount() const {
    int n = 0;
    for (const NavMeshAgent* a : m->agents)
        if (a->m_CrowdIndex >= 0) ++n;
    return n;
}

// Only grows. With a crowd running, every placed agent is taken out and placed again, so reserving
// before the agents are created avoids that work.
void NavigationSystem::ReserveAgents(int count) {
    if (count <= m->crowdCapacity) return;
    m->crowdCapacity = count;
    m->agents.reserve(static_cast<size_t>(count));
    m->scratchAgents.reserve(static_cast<size_t>(count));
    if (m->crowd) RecreateCrowd(count);
}

void NavigationSystem::AddSurface(NavMeshSurface* surface) {
    if (std::find(m->surfaces.begin(), m->surfaces.end(), surface) == m->surfaces.end())
        m->surfaces.push_back(surface);
    m->dirty = true;
}

void NavigationSystem::RemoveSurface(NavMeshSurface* surface) {
    std::erase(m->surfaces, surface);
    m->dirty = true;
}

void NavigationSystem::SurfaceChanged() {
    m->dirty = true;
}

void NavigationSystem::AddAgent(NavMeshAgent* agent) {
    if (agent->m_Registered) return;
    agent->m_Registered = true;
    agent->m_CrowdIndex = -1;
    // 0 is never a mesh version, so if the placement just below fails for lack of a crowd or
    // ground, the version recorded there decides about the next try.
    agent->m_PlacementTriedAt = 0;
    m->agents.push_back(agent);
    PlaceAgent(*agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent* agent) {
    if (!agent->m_Registered) return;
    // Has to come before the agent leaves the list: the crowd's slot is freed through its index,
    // and the update would not reach the agent any more.
    UnplaceAgent(*agent);
    // A disabled agent forgets its path; enabled again it waits for a new destination.
    agent->m_HasDestination = false;
    agent->m_Arrived = false;
    agent->m_HadPath = false;
    agent->m_Registered = false;
    std::erase(m->agents, agent);
}

void NavigationSystem::AddObstacle(NavMeshObstacle* obstacle) {
    if (std::find(m->obstacles.begin(), m->obstacles.end(), obstacle) != m->obstacles.end()) return;
    m->obstacles.push_back(obstacle);
    obstacle->m_Ref = 0;
    // With a rebuild due there is no point in carving now, as Rebuild() carves every listed
    // obstacle into the new mesh.
    if (m->tileCache && !m->dirty) CarveObstacle(*obstacle);
}

void NavigationSystem::RemoveObstacle(NavMeshObstacle* obstacle) {
    std::erase(m->obstacles, obstacle);
    if (obstacle->m_Ref && m->tileCache) {
        // Only queued here; the ground comes back when ProcessTileCache() runs next.
        m->tileCache->removeObstacle(obstacle->m_Ref);
        m->tilesPending = true;
    }
    obstacle->m_Ref = 0;
}

// Agents with equal masks share a slot: the first agent with mask 5 takes slot 1, a second one
// with 5 gets slot 1 too, and one with 3 gets slot 2. Comparison is on the low 16 bits, the part
// the crowd filter sees.
int NavigationSystem::FilterTypeFor(int areaMask) {
    const unsigned short flags = IncludeFlags(areaMask);
    if (flags == 0xFFFF) return 0;
    for (int i = 1; i < m->filterCount; ++i)
        if (IncludeFlags(m->filterMasks[i]) == flags) return i;
    if (m->filterCount < DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        const int i = m->filterCount++;
        m->filterMasks[i] = areaMask;
        if (m->crowd) m->crowd->getEditableFilter(i)->setIncludeFlags(flags);
        return i;
    }
    if (!m->warnedFilters) {
        Log::Warning("NavMeshAgent: more than 16 different area masks; the rest walk every area");
        m->warnedFilters = true;
    }
    return 0;
}

namespace {

dtCrowdAgentParams MakeParams(const NavMeshAgent& a, int filterType, bool nearEnd) {
    dtCrowdAgentParams p;
    // Fields not set below, such as the user data pointer, must not hold stray values, since the
    // whole struct is handed to the crowd.
    std::memset(&p, 0, sizeof(p));
    p.radius = std::max(0.0f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    // A stopped agent keeps its path and target; a maximum speed of zero merely brakes it, so it
    // goes on along the same path when released.
    p.maxSpeed = a.isStopped ? 0.0f : std::max(0.0f, a.speed);
    // Without a range of its own an agent of radius 0.5 looks 6 units around, and a very thin one
    // still looks 0.5.
    p.collisionQueryRange =
        std::max(0.5f, a.neighbourRange > 0.0f ? a.neighbourRange : p.radius * 12.0f);
    // By the same pattern a radius of 0.5 gives 15 units, and the result is never below 1.
    p.pathOptimizationRange = std::max(
        1.0f, a.pathOptimizationRange > 0.0f ? a.pathOptimizationRange : p.radius * 30.0f);
    // A NaN or infinite weight would spread into the velocities, so it is replaced by 1.
    p.separationWeight = std::isfinite(a.separationWeight) ? std::max(0.0f, a.separationWeight)
                                                           : 1.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_SEPARATION;
    // Avoidance keeps an agent its radius away from the mesh's edges as well: near the end of
    // its path it walks straight, or it could never reach an end that lies on an edge (the end
    // of a blocked path always does).
    if (a.obstacleAvoidanceType != ObstacleAvoidanceType::NoObstacleAvoidance && !nearEnd) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // The enum's value for no avoidance is excluded above, and the others start at 1: value 1
        // selects preset 0 of those set up in RecreateCrowd().
        p.obstacleAvoidanceType =
            static_cast<unsigned char>(static_cast<int>(a.obstacleAvoidanceType) - 1);
    }
    p.queryFilterType = static_cast<unsigned char>(filterType);
    return p;
}

}  // namespace

// Compares the public fields with the copies last sent, because users write them directly without
// a setter. Sending replaces all of the crowd agent's parameters, including the flags and
// acceleration that ChooseSteering() adjusts, so steering has to be chosen afterwards.
void NavigationSystem::PushParams(NavMeshAgent& a, bool force) {
    if (!force && a.m_PushedSpeed == a.speed && a.m_PushedAcceleration == a.acceleration &&
        a.m_PushedRadius == a.radius && a.m_PushedHeight == a.height &&
        a.m_PushedAreaMask == a.areaMask && a.m_PushedAvoidance == a.obstacleAvoidanceType &&
        a.m_PushedStopped == a.isStopped && a.m_PushedNearEnd == a.m_NearEnd &&
        a.m_PushedNeighbourRange == a.neighbourRange &&
        a.m_PushedOptimizationRange == a.pathOptimizationRange &&
        a.m_PushedSeparation == a.separationWeight)
        return;
    // Finding the slot may search or claim a filter, so it is done only for a changed mask or a
    // newly placed agent.
    if (force || a.m_PushedAreaMask != a.areaMask) a.m_FilterType = FilterTypeFor(a.areaMask);
    a.m_PushedSpeed = a.speed;
    a.m_PushedAcceleration = a.acceleration;
    a.m_PushedRadius = a.radius;
    a.m_PushedHeight = a.height;
    a.m_PushedAreaMask = a.areaMask;
    a.m_PushedAvoidance = a.obstacleAvoidanceType;
    a.m_PushedStopped = a.isStopped;
    a.m_PushedNearEnd = a.m_NearEnd;
    a.m_PushedNeighbourRange = a.neighbourRange;
    a.m_PushedOptimizationRange = a.pathOptimizationRange;
    a.m_PushedSeparation = a.separationWeight;
    if (a.m_CrowdIndex >= 0 && m->crowd) {
        const dtCrowdAgentParams p = MakeParams(a, a.m_FilterType, a.m_NearEnd);
        m->crowd->updateAgentParameters(a.m_CrowdIndex, &p);
    }
}

bool NavigationSystem::PlaceAgent(NavMeshAgent& a) {
    a.m_PathKnown = false;
    // May run a whole Rebuild(), which places every registered agent itself. That is why the index
    // is checked only after it.
    EnsureBuilt();
    ++m->pathVersion;
    if (a.m_CrowdIndex >= 0) return true;
    if (!m->crowd) {
        // Remembered so that the update does not repeat a hopeless placement each frame, but waits
        // for another mesh version or a moved transform.
        a.m_PlacementTriedAt = m->meshVersion;
        return false;
    }
    a.m_FilterType = FilterTypeFor(a.areaMask);
    const dtCrowdAgentParams p = MakeParams(a, a.m_FilterType, a.m_NearEnd);
    const glm::vec3 pos = a.transform().position();
    const float fp[3] = {pos.x, pos.y, pos.z};
    int idx = m->crowd->addAgent(fp, &p);
    // A negative index means every slot is taken. Doubling, from 256 to 512 for instance, keeps
    // such growth rare, since it takes out and re-places all agents already in the crowd.
    if (idx < 0) {
        RecreateCrowd(m->crowdCapacity * 2);
        idx = m->crowd->addAgent(fp, &p);
    }
    if (idx < 0) {
        a.m_PlacementTriedAt = m->meshVersion;
        return false;
    }
    dtCrowdAgent* ag = m->crowd->getEditableAgent(idx);
    // The crowd accepts an agent even where it finds no polygon near it and marks it invalid. Such
    // an agent is taken out again, or it would hold a slot without ever moving.
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        m->crowd->removeAgent(idx);
        a.m_PlacementTriedAt = m->meshVersion;
        a.m_TransformVersion = a.transform().worldVersion();
        return false;
    }
    a.m_CrowdIndex = idx;
    // Forced, because the remembered copies may match the component while the slot and filter
    // belong to a new crowd agent.
    PushParams(a, true);
    // Puts the entity on the point of the mesh the crowd chose for it, which can differ from where
    // it stood.
    if (a.updatePosition) a.transform().SetPosition(ToVec(ag->npos));
    // Read after the write above, so that the update does not mistake this placement for a move
    // from outside.
    a.m_TransformVersion = a.transform().worldVersion();
    a.m_LastReplanTime = 0;
    // Resumes a destination that survived a rebuild, a larger crowd or a move. It is forgotten if
    // the mesh has no ground near it any more.
    if (a.m_HasDestination && !a.m_Arrived && !RequestTarget(a, a.m_Destination, false))
        a.m_HasDestination = false;
    return true;
}

// Leaves the destination alone, since most callers place the agent again and want it to walk on.
// Callers that mean to end the journey clear it themselves.
void NavigationSystem::UnplaceAgent(NavMeshAgent& a) {
    a.m_PathKnown = false;
    ++m->pathVersion;
    if (a.m_CrowdIndex >= 0 && m->crowd) m->crowd->removeAgent(a.m_CrowdIndex);
    a.m_CrowdIndex = -1;
    a.m_Replanning = false;
    // The agent may have been turned from outside before it is placed again, so the next turn must
    // start from the transform's real rotation.
    a.m_YawKnown = false;
}

// Moves the target to the nearest polygon its filter admits and queues a search; the path itself
// comes from later crowd updates. False means that nothing suitable lies within the box or the
// crowd refused.
bool NavigationSystem::RequestTarget(NavMeshAgent& a, const glm::vec3& target, bool replan) {
    a.m_PathKnown = false;
    ++m->pathVersion;
    if (a.m_CrowdIndex < 0 || !m->crowd) return false;
    const dtQueryFilter* filter = m->crowd->getFilter(a.m_FilterType);
    // Half sizes of the search box: 2 units to each side, and up and down at least 2 or the
    // agent's height if that is larger.
    const float half[3] = {2.0f, std::max(2.0f, a.height), 2.0f};
    const float center[3] = {target.x, target.y, target.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m->query->findNearestPoly(center, half, filter, &ref, nearest)) || !ref)
        return false;
    if (!m->crowd->requestMoveTarget(a.m_CrowdIndex, ref, nearest)) return false;
    ++m_Stats.pathRequests;
    ++(replan ? m_Stats.replans : m_Stats.destinationRequests);
    // Belongs to the old path. Left set, it would keep avoidance switched off at the start of the
    // new one.
    a.m_NearEnd = false;
    a.m_Replanning = replan;
    // Resetting the clock and the last state keeps WriteBack() from counting this request a second
    // time as a re-plan by the crowd.
    a.m_LastReplanTime = 0;
    a.m_LastTargetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

// The crowd and the query work on the mesh, so they are freed before it. Agents must already have
// lost their crowd indices: Rebuild() unplaces them first, and the destructor sets the indices to
// -1.
void NavigationSystem::DestroyMesh() {
    if (m->crowd) dtFreeCrowd(m->crowd);
    if (m->query) dtFreeNavMeshQuery(m->query);
    if (m->tileCache) dtFreeTileCache(m->tileCache);
    if (m->navMesh) dtFreeNavMesh(m->navMesh);
    m->crowd = nullptr;
    m->query = nullptr;
    m->tileCache = nullptr;
    m->navMesh = nullptr;
    m->tilesPending = false;
}

void NavigationSystem::RecreateCrowd(int capacity) {
    m->scratchAgents.clear();
    for (NavMeshAgent* a : m->agents)
        if (a->m_CrowdIndex >= 0) {
            // Collected before unplacing, which sets the index to -1 and would hide that the agent
            // was in the crowd.
            m->scratchAgents.push_back(a);
            UnplaceAgent(*a);
        }
    m->crowdCapacity = std::max(capacity, 16);
    if (!m->crowd) m->crowd = dtAllocCrowd();
    // Initialising a crowd again drops its agents, filters and avoidance presets, so the last two
    // are set up anew below.
    if (!m->crowd || !m->crowd->init(m->crowdCapacity, kMaxAgentRadius, m->navMesh)) {
        Log::Error("NavigationSystem: cannot create a crowd of " +
                   std::to_string(m->crowdCapacity) + " agents");
        if (m->crowd) dtFreeCrowd(m->crowd);
        m->crowd = nullptr;
        return;
    }
    // Avoidance presets, cheapest first (indices follow ObstacleAvoidanceType minus one).
    struct Preset {
        unsigned char divs, rings, depth;
    };
    const Preset presets[4] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        // Each preset starts from the values in slot 0 and changes only the bias and the sampling
        // pattern.
        dtObstacleAvoidanceParams params = *m->crowd->getObstacleAvoidanceParams(0);
        params.velBias = 0.5f;
        params.adaptiveDivs = presets[i].divs;
        params.adaptiveRings = presets[i].rings;
        params.adaptiveDepth = presets[i].depth;
        m->crowd->setObstacleAvoidanceParams(i, &params);
    }
    for (int i = 0; i < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++i) {
        dtQueryFilter* f = m->crowd->getEditableFilter(i);
        // Slots already claimed get their masks back, so filter types handed out earlier keep
        // their meaning. Unclaimed slots admit everything until FilterTypeFor() assigns them.
        f->setIncludeFlags(i < m->filterCount ? IncludeFlags(m->filterMasks[i]) : 0xFFFF);
        f->setExcludeFlags(0);
    }
    // Placing may ask for a larger crowd again; work on a copy of the list.
    std::vector<NavMeshAgent*> placed;
    // Leaves the shared scratch list empty, so a nested call has it to itself.
    placed.swap(m->scratchAgents);
    // If a nested call has placed an agent of this list already, PlaceAgent() sees its index and
    // returns at once.
    for (NavMeshAgent* a : placed) PlaceAgent(*a);
    placed.clear();
    // Hands the vector's storage back, so the next call need not allocate it again.
    placed.swap(m->scratchAgents);
}

void NavigationSystem::EnsureBuilt() {
    if (m->dirty) Rebuild();
}

namespace {

// World-space input shared by all tiles: three floats a vertex, three indices a triangle and one
// Recast area a triangle.
struct BuildInput {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

// Voxelises the input for one tile, filters and shrinks the walkable ground, splits it into layers
// that do not overlap in height, and adds each as a tile to the cache. On failure it frees its own
// data and sets the error; layers added before that stay in the cache.
bool RasterizeTileLayers(dtTileCache& cache, dtTileCacheCompressor& comp, const rcConfig& base,
                         const BuildInput& in, int tx, int ty, std::string& error) {
    rcContext ctx(false);
    rcConfig cfg = base;
    const float tcs = static_cast<float>(cfg.tileSize) * cfg.cs;
    // The tile is widened by a border on each side so that erosion at its rim sees the ground next
    // door. With 64 cells of 0.25 a tile is 16 wide; with a border of 5 cells, tile 1 covers 14.75
    // to 33.25 from the origin.
    cfg.bmin[0] =
        base.bmin[0] + static_cast<float>(tx) * tcs - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[2] =
        base.bmin[2] + static_cast<float>(ty) * tcs - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = base.bmin[0] + static_cast<float>(tx + 1) * tcs +
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[2] = base.bmin[2] + static_cast<float>(ty + 1) * tcs +
                  static_cast<float>(cfg.borderSize) * cfg.cs;

    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
    auto cleanup = [&] {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(lset);
    };
    if (!hf || !chf || !lset ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch)) {
        cleanup();
        error = "out of memory";
        return false;
    }
    const int nverts = static_cast<int>(in.verts.size() / 3);
    const int ntris = static_cast<int>(in.tris.size() / 3);
    // A copy for this tile: the call below overwrites the areas of triangles that are too steep,
    // and the input serves the other tiles as well.
    std::vector<unsigned char> areas = in.areas;
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts.data(), nverts,
                               in.tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, in.verts.data(), nverts, in.tris.data(), areas.data(), ntris,
                              *hf, cfg.walkableClimb)) {
        cleanup();
        error = "rasterizing failed";
        return false;
    }
    // No ledge filter: the authored triangles are the walkable ground by definition, and the
    // erosion below already keeps agents their radius away from every edge.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    // Runs second so that it also strikes out spans which the filter before it made walkable but
    // which lack headroom.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
        !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
        cleanup();
        error = "building layers failed";
        return false;
    }
    for (int i = 0; i < std::min(lset->nlayers, kLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // These fit into a byte because the tile size is clamped to 128 cells and the layer no
        // longer includes the border.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas,
                                                 layer.cons, &data, &dataSize))) {
            cleanup();
            error = "compressing a layer failed";
            return false;
        }
        // On success the cache owns the data and frees it with the tile; on failure it is still
        // ours and is freed here.
        if (dtStatusFailed(cache.addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            cleanup();
            error = "no room for a tile";
            return false;
        }
    }
    cleanup();
    return true;
}

// 5 gives 8, 8 stays 8, and anything up to 1 gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Rounded down: 8 and 10 both give 3. The caller passes a power of two, so nothing is lost.
int Log2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

}  // namespace

void NavigationSystem::Rebuild() {
    // Cleared first, because placing agents below calls EnsureBuilt() and would otherwise start
    // another rebuild inside this one.
    m->dirty = false;
    // Done while the old crowd still exists. The destinations stay, and PlaceAgent() requests them
    // again at the end.
    for (NavMeshAgent* a : m->agents) UnplaceAgent(*a);
    // The references belong to the old tile cache; CarveObstacle() must not try to remove them
    // from the new one.
    for (NavMeshObstacle* o : m->obstacles) o->m_Ref = 0;
    DestroyMesh();
    ++m->meshVersion;

    BuildInput in;
    for (NavMeshSurface* s : m->surfaces) {
        const glm::mat4& world = s->transform().localToWorldMatrix();
        // Shifts the surface's indices past the vertices already gathered: after a surface of 4
        // vertices, the next one's triangle 0, 1, 2 becomes 4, 5, 6.
        const int base = static_cast<int>(in.verts.size() / 3);
        for (const glm::vec3& v : s->vertices) {
            const glm::vec3 w = glm::vec3(world * glm::vec4(v, 1.0f));
            in.verts.insert(in.verts.end(), {w.x, w.y, w.z});
        }
        const int nv = static_cast<int>(s->vertices.size());
        const size_t ntris = s->triangles.size() / 3;
        for (size_t t = 0; t < ntris; ++t) {
            const int i0 = s->triangles[t * 3], i1 = s->triangles[t * 3 + 1],
                      i2 = s->triangles[t * 3 + 2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= nv || i1 >= nv || i2 >= nv) {
                Log::Error("NavMeshSurface '" + s->entity().name + "': triangle " +
                           std::to_string(t) + " names a vertex that does not exist; skipped");
                continue;
            }
            in.tris.insert(in.tris.end(), {base + i0, base + i1, base + i2});
            // A triangle without an entry of its own falls back to area 0.
            in.areas.push_back(RecastArea(t < s->areas.size() ? s->areas[t] : 0));
        }
    }
    // Without ground there is no mesh and no crowd; queries then return false, and agents stay
    // registered but unplaced.
    if (in.tris.empty()) return;
    // One mesh has one set of settings: those of the surface first in the list apply, and the
    // others' are not read.
    m->settings = m->surfaces.front()->settings;
    const NavMeshBuildSettings& s = m->settings;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = std::max(0.01f, s.cellSize);
    cfg.ch = std::max(0.01f, s.cellHeight);
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounded to the cautious side: height and radius up, climb down. With cells 0.2 high, an
    // agent 1.9 tall needs 10 of them, and a climb of 0.5 allows 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = std::clamp(s.tileSize, 16, 128);
    // Wider than the erosion radius, so the ground inside the tile is eroded as if the tile had no
    // rim. A radius of 3 cells gives a border of 6, and a tile of 64 is rasterized 76 wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(in.verts.data(), static_cast<int>(in.verts.size() / 3), cfg.bmin, cfg.bmax);
    // Room above the surface for the agents' height, so climbable steps are not cut off.
    cfg.bmax[1] += s.agentHeight;
    cfg.bmin[1] -= s.agentMaxClimb;

    int gw = 0, gh = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gw, &gh);
    // Rounded up so that a remainder gets a tile too: 130 cells at 64 a tile make 3 tiles.
    const int tw = (gw + cfg.tileSize - 1) / cfg.tileSize;
    const int th = (gh + cfg.tileSize - 1) / cfg.tileSize;

    dtTileCacheParams tcp;
    std::memset(&tcp, 0, sizeof(tcp));
    dtVcopy(tcp.orig, cfg.bmin);
    tcp.cs = cfg.cs;
    tcp.ch = cfg.ch;
    tcp.width = cfg.tileSize;
    tcp.height = cfg.tileSize;
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentMaxClimb;
    tcp.maxSimplificationError = cfg.maxSimplificationError;
    tcp.maxTiles = tw * th * kLayersPerTile;
    tcp.maxObstacles = std::max(1, s.maxObstacles);

    std::string error;
    m->tileCache = dtAllocTileCache();
    if (!m->tileCache ||
        dtStatusFailed(m->tileCache->init(&tcp, &m->alloc, &m->compressor, &m->process)))
        error = "cannot create the tile cache";

    if (error.empty()) {
        m->navMesh = dtAllocNavMesh();
        dtNavMeshParams params;
        std::memset(&params, 0, sizeof(params));
        dtVcopy(params.orig, cfg.bmin);
        params.tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
        params.tileHeight = static_cast<float>(cfg.tileSize) * cfg.cs;
        // A 32-bit polygon reference has 22 bits to share between tile and polygon. For 24
        // possible tiles the next power of two is 32, so 5 bits go to tiles and 17 to polygons.
        // The cap of 14 leaves at least 8 bits, or 256 polygons a tile.
        const int tileBits = std::min(Log2(NextPow2(tw * th * kLayersPerTile)), 14);
        params.maxTiles = 1 << tileBits;
        params.maxPolys = 1 << (22 - tileBits);
        if (!m->navMesh || dtStatusFailed(m->navMesh->init(&params)))
            error = "cannot create the navigation mesh";
    }
    if (error.empty()) {
        m->query = dtAllocNavMeshQuery();
        if (!m->query || dtStatusFailed(m->query->init(m->navMesh, 2048)))
            error = "cannot create the mesh query";
    }
    for (int ty = 0; ty < th && error.empty(); ++ty)
        for (int tx = 0; tx < tw && error.empty(); ++tx)
            if (RasterizeTileLayers(*m->tileCache, m->compressor, cfg, in, tx, ty, error))
                m->tileCache->buildNavMeshTilesAt(tx, ty, m->navMesh);
    if (!error.empty()) {
        Log::Error("NavigationSystem: building the navigation mesh failed: " + error);
        DestroyMesh();
        return;
    }
    ++m_Stats.meshBuilds;

    // The agents were unplaced above, so this creates only an empty crowd on the finished mesh.
    RecreateCrowd(m->crowdCapacity);
    for (NavMeshObstacle* o : m->obstacles) CarveObstacle(*o);
    // Obstacles are worked in before the agents are placed, so that no agent is put on ground that
    // is about to disappear.
    ProcessTileCache();
    for (NavMeshAgent* a : m->agents) PlaceAgent(*a);
}

// Replaces the obstacle's box by one at its present place. Both the removal and the new box are
// only queued, so the mesh changes when ProcessTileCache() runs.
void NavigationSystem::CarveObstacle(NavMeshObstacle& o) {
    if (!m->tileCache) return;
    if (o.m_Ref) {
        m->tileCache->removeObstacle(o.m_Ref);
        o.m_Ref = 0;
        m->tilesPending = true;
    }
    Transform& t = o.transform();
    // Recorded before the box is added, so an obstacle that finds no room is tried again when it
    // moves or the mesh is rebuilt, not every frame.
    o.m_TransformVersion = t.worldVersion();
    const glm::vec3 c = t.TransformPoint(o.center);
    const glm::vec3 scale = glm::abs(t.lossyScale());
    // The mesh describes where an agent's centre may be, so the box is widened sideways by the
    // agent's radius. Size 2 at scale 1.5 with radius 0.5 gives 1.5 + 0.5 = 2 from the middle to
    // the side.
    const glm::vec3 half = glm::abs(o.size) * scale * 0.5f +
                           glm::vec3(m->settings.agentRadius, 0.0f, m->settings.agentRadius);
    const glm::vec3 f = t.forward();
    // Only the turn about the vertical is kept; a tilted obstacle is carved as an upright box.
    const float yaw = std::atan2(f.x, f.z);
    const float center[3] = {c.x, c.y, c.z};
    const float halfExtents[3] = {half.x, half.y, half.z};
    dtObstacleRef ref = 0;
    dtStatus st = m->tileCache->addBoxObstacle(center, halfExtents, yaw, &ref);
    // The cache's queue of requests is full. Working it off makes room, so the box is tried once
    // more.
    if (dtStatusFailed(st) && dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        ProcessTileCache();
        st = m->tileCache->addBoxObstacle(center, halfExtents, yaw, &ref);
    }
    if (dtStatusFailed(st)) {
        Log::Error("NavMeshObstacle '" + o.entity().name +
                   "': no room for more obstacles in the navigation mesh");
        return;
    }
    o.m_Ref = ref;
    m->tilesPending = true;
}

void NavigationSystem::ProcessTileCache() {
    if (!m->tileCache || !m->tilesPending) return;
    m->tilesPending = false;
    bool upToDate = false;
    // One update of the cache does only part of the work, so it is repeated until nothing is left.
    // The limit keeps a cache that never reports itself finished from hanging the frame.
    for (int guard = 0; guard < 4096 && !upToDate; ++guard) {
        if (dtStatusFailed(m->tileCache->update(0.0f, m->navMesh, &upToDate))) break;
        ++m_Stats.tileRebuilds;
    }
    // Lets agents without a place try again, since ground may have returned where they stand.
    ++m->meshVersion;
    AfterTilesChanged();
}

void NavigationSystem::AfterTilesChanged() {
    if (!m->crowd) return;
    // A path through rebuilt tiles holds stale polygons, and a partial path may have become
    // complete (or the other way round): ask again now rather than when the crowd notices.
    for (NavMeshAgent* a : m->agents) {
        if (a->m_CrowdIndex < 0 || !a->m_HasDestination || a->m_Arrived) continue;
        const dtCrowdAgent* ag = m->crowd->getAgent(a->m_CrowdIndex);
        // A rebuilt tile gives its polygons new references, so the old ones stop being valid even
        // where the ground looks the same.
        bool stale = CorridorIsPartial(*ag) || !m->navMesh->isValidPolyRef(ag->targetRef);
        const dtPolyRef* path = ag->corridor.getPath();
        for (int i = 0; i < ag->corridor.getPathCount() && !stale; ++i)
            stale = !m->navMesh->isValidPolyRef(path[i]);
        // Requested as a re-plan, so hasPath() remains true while the new search is pending.
        if (stale) RequestTarget(*a, a->m_Destination, true);
    }
}

float NavigationSystem::ArrivalDistance(const NavMeshAgent& a) const {
    // A little inside the stopping distance, so that the agent is within it also when measured
    // straight to the destination (the mesh lies up to a cell height above the ground).
    return std::max(a.stoppingDistance * 0.95f, kArriveEpsilon);
}

// Length along the cached corners from the agent's position. A result above the bound may be cut
// short, so it only says "farther than the bound"; a result up to the bound is the full sum over
// the corners.
float NavigationSystem::CornerDistance(const NavMeshAgent& a, float bound) const {
    const dtCrowdAgent* ag = m->crowd->getAgent(a.m_CrowdIndex);
    if (ag->ncorners == 0) return Distance(ag->npos, ag->corridor.getTarget());
    float sum = Distance(ag->npos, &ag->cornerVerts[0]);
    // A partial sum never exceeds the whole one: past the bound, the rest changes no comparison
    // with a figure up to the bound.
    for (int i = 1; i < ag->ncorners && sum <= bound; ++i)
        sum += Distance(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
    return sum;
}

// The crowd keeps only the next few corners. The last one carries the end flag when the path's end
// is among them, and then their length is the whole remaining way.
bool NavigationSystem::EndInCorners(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = m->crowd->getAgent(a.m_CrowdIndex);
    return ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
}

float NavigationSystem::RemainingDistance(const NavMeshAgent& a) const {
    if (EndInCorners(a)) return CornerDistance(a);
    return FullRemainingDistance(a);
}

// Measures at most once for each path version, so several getter calls in one frame share a single
// path query.
float NavigationSystem::FullRemainingDistance(const NavMeshAgent& a) const {
    if (a.m_FullRemainingUpdate == m->pathVersion) return a.m_FullRemaining;
    a.m_FullRemainingUpdate = m->pathVersion;
    a.m_FullRemaining = MeasureFullPath(a);
    return a.m_FullRemaining;
}

float NavigationSystem::MeasureFullPath(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = m->crowd->getAgent(a.m_CrowdIndex);
    int n = 0;
    const float* end = ag->corridor.getTarget();
    // Pulls the whole corridor straight from the agent to its target. If that fails or yields no
    // point, the direct distance has to do.
    if (dtStatusFailed(m->query->findStraightPath(ag->npos, end, ag->corridor.getPath(),
                                                  ag->corridor.getPathCount(), m->straight, nullptr,
                                                  nullptr, &n, kMaxStraightPath)) ||
        n == 0)
        return Distance(ag->npos, end);
    float sum = Distance(ag->npos, &m->straight[0]);
    for (int i = 1; i < n; ++i) sum += Distance(&m->straight[(i - 1) * 3], &m->straight[i * 3]);
    // A complete path already ends at the target, and this adds 0. If the buffer filled up first,
    // the missing rest is taken as a straight line.
    return sum + Distance(&m->straight[(n - 1) * 3], end);
}

bool NavigationSystem::OnCollisionCourse(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = m->crowd->getAgent(a.m_CrowdIndex);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    // Where this agent wants to go against where each neighbour is going: the closest approach
    // within the horizon. Neighbours that keep their distance (a column walking in step, or
    // agents already moving apart) need no sampling; separation and the crowd's collision pass
    // keep them apart.
    for (int j = 0; j < ag->nneis; ++j) {
        const dtCrowdAgent* o = m->crowd->getAgent(ag->neis[j].idx);
        if (!o || !o->active) continue;
        const float px = o->npos[0] - ag->npos[0], pz = o->npos[2] - ag->npos[2];
        // The neighbour's actual velocity against this agent's desired one: that is the course it
        // would take if nothing made it swerve.
        const float vx = o->vel[0] - ag->dvel[0], vz = o->vel[2] - ag->dvel[2];
        // Positive when the gap is shrinking. That also means the relative velocity is not zero,
        // so the division by vv below is sound.
        const float closing = -(px * vx + pz * vz);
        if (closing <= 0) continue;
        const float vv = vx * vx + vz * vz;
        // A resting neighbour 4 ahead and a desired speed of 2 give 8 / 4 = 2 seconds and a
        // nearest distance of 0, a collision for any radius. At 6 ahead the time is cut from 3 to
        // 2.5, 1 unit remains, and bodies of radius 0.5 do not count as touching.
        const float t = std::min(closing / vv, kCollisionHorizon);
        const float cx = px + vx * t, cz = pz + vz * t;
        const float reach = ag->params.radius + o->params.radius;
        const float nearest2 = cx * cx + cz * cz, now2 = px * px + pz * pz;
        // A real approach: they would touch, and the gap shrinks by a tenth of a body or more
        // (packed neighbours drifting a hair closer do not count).
        if (nearest2 < reach * reach && std::sqrt(now2) - std::sqrt(nearest2) > 0.1f * reach)
            return true;
    }
    return false;
}

bool NavigationSystem::WantsAvoidance(const NavMeshAgent& a) const {
    return a.obstacleAvoidanceType != ObstacleAvoidanceType::NoObstacleAvoidance && !a.m_NearEnd &&
           a.m_AvoidanceHold > 0;
}

// Sampling velocities is the costly part of avoidance, so only a limited number of agents do it in
// one update, in rotation. With 5 agents wanting it and a budget of 2, the turns go to 0 and 1,
// then 2 and 3, then 4 and 0.
void NavigationSystem::ShareAvoidance() {
    const int budget = m_AvoidanceBudget;
    const size_t n = m->agents.size();
    if (n == 0) return;
    // A budget of zero or less means no limit.
    int left = budget > 0 ? budget : std::numeric_limits<int>::max();
    const size_t start = m->avoidanceCursor % n;
    size_t next = start;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (start + k) % n;
        NavMeshAgent& a = *m->agents[i];
        // Cleared for every agent, placed or not, so a turn from the last update cannot carry
        // over.
        a.m_AvoidanceTurn = false;
        if (a.m_CrowdIndex < 0 || !WantsAvoidance(a)) continue;
        if (left > 0) {
            --left;
            a.m_AvoidanceTurn = true;
            // The next round begins behind the last agent served. If nobody had a turn, the cursor
            // stays where it was.
            next = i + 1;
        }
    }
    m->avoidanceCursor = next;
}

void NavigationSystem::ChooseSteering(NavMeshAgent& a) {
    dtCrowdAgent* ag = m->crowd->getEditableAgent(a.m_CrowdIndex);
    unsigned char flags = ag->params.updateFlags;
    // With an interval of 4, the agent in slot 5 gets its test on updates 3, 7, 11 and so on,
    // while slot 6 gets it on 2, 6, 10.
    if (((m->crowdUpdates + static_cast<unsigned>(a.m_CrowdIndex)) % kVisibilityInterval) == 0)
        flags |= DT_CROWD_OPTIMIZE_VIS;
    else
        flags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
    // Set afresh each time, because the last update may have left zero or a multiple of it in the
    // crowd agent.
    const float acceleration = std::max(0.0f, a.acceleration);
    ag->params.maxAcceleration = acceleration;
    // After 3 updates of waiting, an acceleration of 8 is raised to 8 * 4 = 32 for this step. The
    // factor stops at 8, so a long wait does not end in a jolt.
    if (a.m_AvoidanceTurn) {
        flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // The velocity waited for this turn: it may change as much as it could have over the
        // frames it was held.
        ag->params.maxAcceleration =
            acceleration * static_cast<float>(std::min(a.m_AvoidanceWait + 1, 8));
        a.m_AvoidanceWait = 0;
        ++m_Stats.avoidanceTurns;
    } else {
        flags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        // Stopped agents and those without a target keep their acceleration even when they want
        // avoidance: with zero they could not brake.
        if (WantsAvoidance(a) && !a.isStopped && ag->targetState != DT_CROWDAGENT_TARGET_NONE) {
            // Waiting for its turn: without sampling the crowd would steer straight at the
            // desired velocity, undoing the last sampled one; no acceleration holds it instead.
            ag->params.maxAcceleration = 0.0f;
            ++a.m_AvoidanceWait;
            ++m_Stats.avoidanceWaits;
        } else {
            a.m_AvoidanceWait = 0;
        }
    }
    ag->params.updateFlags = flags;
}

// Takes over the result of a crowd step: it notes re-plans and arrival, stores the path snapshot
// for the getters, and moves and turns the entity. Flags set here, such as the near end and the
// avoidance hold, take effect in the next update.
void NavigationSystem::WriteBack(NavMeshAgent& a, float deltaTime) {
    dtCrowdAgent* ag = m->crowd->getEditableAgent(a.m_CrowdIndex);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        // The ground went away under it (a carved obstacle): off the mesh until it changes.
        UnplaceAgent(a);
        a.m_PlacementTriedAt = m->meshVersion;
        return;
    }
    if (a.obstacleAvoidanceType != ObstacleAvoidanceType::NoObstacleAvoidance) {
        if (OnCollisionCourse(a))
            a.m_AvoidanceHold = kAvoidanceHold;
        else
            a.m_AvoidanceHold -= deltaTime;
    }
    if (a.m_HasDestination && !a.m_Arrived) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
            ag->targetState == DT_CROWDAGENT_TARGET_FAILED)
            a.m_Replanning = false;
        // The crowd re-plans on its own (a broken corridor, a partial path near its end): its
        // re-plan clock then starts again.
        // (A first path coming back from the queue restarts that clock too: only a valid path
        // being thrown over counts.)
        if (a.m_LastTargetState == DT_CROWDAGENT_TARGET_VALID &&
            (ag->targetState != DT_CROWDAGENT_TARGET_VALID ||
             ag->targetReplanTime + 1e-5f < a.m_LastReplanTime)) {
            ++m_Stats.pathRequests;
            ++m_Stats.replans;
        }
        a.m_LastReplanTime = ag->targetReplanTime;
        a.m_LastTargetState = ag->targetState;
        bool partial = false;
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            // Only the cached corners are looked at: the end is near only when it is among them,
            // and the corners' length is a lower bound of the whole path's. So the whole path is
            // measured only when even the corners come within the arrival distance, which a path
            // of more corners than the crowd keeps almost never does.
            const bool endInCorners = EndInCorners(a);
            const float nearEnd = a.radius * 2.0f + std::max(a.stoppingDistance, 0.0f);
            const float threshold = ArrivalDistance(a);
            // Only compared with these two, so summed only as far as the larger needs.
            const float cornerDistance =
                CornerDistance(a, endInCorners ? std::max(nearEnd, threshold) : threshold);
            // The next PushParams() sees the change and drops avoidance for the last stretch. With
            // radius 0.5 and stopping distance 1 that stretch is 2 units long.
            a.m_NearEnd = endInCorners && cornerDistance <= nearEnd;
            a.m_HadPath = true;
            a.m_PathEnd = ToVec(ag->corridor.getTarget());
            partial = CorridorIsPartial(*ag);
            // A partial path does not count as arrival even when its end is reached, so the agent
            // keeps its destination and can be re-planned when the mesh changes.
            if (!partial) {
                bool arrived = false;
                if (endInCorners)
                    arrived = cornerDistance <= threshold;
                else if (cornerDistance <= threshold)
                    arrived = FullRemainingDistance(a) <= threshold;
                if (arrived) {
                    // Dropping the target alone would let the agent coast on with the velocity it
                    // has, so the velocities are cleared as well.
                    m->crowd->resetMoveTarget(a.m_CrowdIndex);
                    dtVset(ag->vel, 0, 0, 0);
                    dtVset(ag->nvel, 0, 0, 0);
                    dtVset(ag->dvel, 0, 0, 0);
                    // The destination itself stays set, so that SetDestination() can recognise a
                    // repeated request for the same place.
                    a.m_Arrived = true;
                }
            }
        } else if (IsPending(ag->targetState) && (ag->targetReplan || a.m_Replanning)) {
            partial = CorridorIsPartial(*ag);
        }
        // Only the getters read it, and only while the agent has a destination it has not
        // reached (the partial flag only where a path is walked).
        a.m_KnownTargetState = ag->targetState;
        a.m_KnownReplan = ag->targetReplan;
        a.m_KnownPartial = partial;
        // From here the getters use the snapshot, until a request, a reset or a change of
        // placement clears this flag.
        a.m_PathKnown = true;
    }
    // The crowd still moves its own agent; its velocity can be read and applied by whoever moves
    // the entity.
    if (!a.updatePosition) return;
    Transform& t = a.transform();
    const glm::vec3 pos = ToVec(ag->npos);
    if (a.updateRotation && deltaTime > 0) {
        const float vx = ag->vel[0], vz = ag->vel[2];
        // The squared speed must exceed 0.01, that is a speed of 0.1. Slower than that the
        // direction is mostly noise, and the agent keeps its heading.
        if (vx * vx + vz * vz > 0.01f) {
            // Arguments in the order x, z: an angle of 0 looks along +z, and moving along +x gives
            // a quarter turn.
            const float want = std::atan2(vx, vz);
            const float step = glm::radians(a.angularSpeed) * deltaTime;
            if (a.m_YawKnown) {
                // The agent last left its entity turned about the vertical only, and nothing
                // turned it since (that would have placed it anew): turning is a matter of yaw.
                float turn = WrapAngle(want - a.m_Yaw);
                // Already facing the right way: only the position is written, and the rotation
                // stays untouched.
                if (std::abs(turn) < 1e-5f) {
                    t.SetPosition(pos);
                    a.m_TransformVersion = t.worldVersion();
                    return;
                }
                turn = std::clamp(turn, -step, step);
                a.m_Yaw = WrapAngle(a.m_Yaw + turn);
                t.SetPositionAndRotation(pos, glm::angleAxis(a.m_Yaw, glm::vec3(0, 1, 0)));
            } else {
                // First turn after placing: the entity may be tilted, so the whole rotation is
                // blended towards the upright one. Yaw alone is used only once that has been
                // reached.
                const glm::quat wantQ = glm::angleAxis(want, glm::vec3(0, 1, 0));
                const glm::quat have = t.rotation();
                const float angle = glm::angle(glm::inverse(have) * wantQ);
                // The second test matters for a turning speed of zero, where a tiny angle still
                // counts as reached and does not become a divisor.
                const bool reached = angle <= step || angle < 1e-5f;
                t.SetPositionAndRotation(pos,
                                         reached ? wantQ : glm::slerp(have, wantQ, step / angle));
                a.m_Yaw = want;
                a.m_YawKnown = reached;
            }
            // Noted after our own write, as in PlaceAgent(); otherwise the next update would take
            // it for a move from outside and place the agent anew.
            a.m_TransformVersion = t.worldVersion();
            return;
        }
    }
    t.SetPosition(pos);
    a.m_TransformVersion = t.worldVersion();
}

void NavigationSystem::NavigationUpdate(float deltaTime) {
    EnsureBuilt();
    if (!m->crowd) return;
    ++m->pathVersion;

    for (NavMeshObstacle* o : m->obstacles)
        if (o->transform().worldVersion() != o->m_TransformVersion) CarveObstacle(*o);
    // Before the agents are looked at, so that placements and path requests below already see the
    // changed ground.
    ProcessTileCache();

    for (size_t i = 0; i < m->agents.size(); ++i) {
        NavMeshAgent& a = *m->agents[i];
        if (a.m_CrowdIndex < 0) {
            // Tried again only when something could have changed the outcome: another mesh
            // version, or an entity that has moved.
            if (a.m_PlacementTriedAt != m->meshVersion ||
                a.transform().worldVersion() != a.m_TransformVersion)
                PlaceAgent(a);
            continue;
        }
        // With updatePosition off the entity may move freely without disturbing its crowd agent.
        if (a.updatePosition && a.transform().worldVersion() != a.m_TransformVersion) {
            // Moved from outside: place it anew there, keeping its destination.
            UnplaceAgent(a);
            PlaceAgent(a);
            continue;
        }
        PushParams(a, false);
    }
    // Must follow the parameter push, which resets the crowd's flags and acceleration, and come
    // before ChooseSteering(), which reads the turns given out here.
    ShareAvoidance();
    for (NavMeshAgent* a : m->agents)
        if (a->m_CrowdIndex >= 0) ChooseSteering(*a);

    // With no time passing the crowd stands still, but positions and path states are still written
    // back.
    if (deltaTime > 0) {
        m->crowd->update(deltaTime, nullptr);
        ++m->crowdUpdates;
    }

    for (size_t i = 0; i < m->agents.size(); ++i) {
        NavMeshAgent& a = *m->agents[i];
        // Agents that could not be placed are passed over; WriteBack() may itself unplace one,
        // which leaves the list unchanged.
        if (a.m_CrowdIndex >= 0) WriteBack(a, deltaTime);
    }
}

// Compares the neighbours the crowd holds with those found by testing every pair. The cost grows
// with the square of the agent count, so it suits a diagnostic rather than every frame.
CrowdNeighbourCheck NavigationSystem::CheckNeighbours() const {
    CrowdNeighbourCheck c;
    if (!m->crowd) return c;
    dtCrowd& crowd = *m->crowd;  // getAgent is not const, though it only reads
    std::vector<std::pair<float, int>> near;
    for (int i = 0; i < crowd.getAgentCount(); ++i) {
        const dtCrowdAgent* ag = crowd.getAgent(i);
        if (!ag || !ag->active) continue;
        ++c.agents;
        near.clear();
        const float range = ag->params.collisionQueryRange;
        for (int j = 0; j < crowd.getAgentCount(); ++j) {
            const dtCrowdAgent* o = crowd.getAgent(j);
            if (j == i || !o || !o->active) continue;
            // The crowd's own test: bodies that share height, within range on the ground.
            if (std::abs(ag->npos[1] - o->npos[1]) >= (ag->params.height + o->params.height) / 2)
                continue;
            const float d = dtVdist2D(ag->npos, o->npos);
            if (d > range) continue;
            near.emplace_back(d, j);
            // Overlapping bodies are the neighbours that matter most, so they are counted apart. A
            // pair is seen from each side and can count twice.
            if (d < ag->params.radius + o->params.radius) {
                ++c.touching;
                for (int k = 0; k < ag->nneis; ++k)
                    if (ag->neis[k].idx == j) ++c.touchingFound;
            }
        }
        // The crowd cannot hold more neighbours than this, so only that many of the nearest are
        // expected to be among its own.
        const size_t keep = std::min(near.size(), static_cast<size_t>(DT_CROWDAGENT_MAX_NEIGHBOURS));
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end());
        for (size_t n = 0; n < keep; ++n) {
            ++c.nearest;
            for (int k = 0; k < ag->nneis; ++k)
                if (ag->neis[k].idx == near[n].second) ++c.nearestFound;
        }
    }
    return c;
}

// Returns true when an edge of the mesh stops the ray, and false both for a free way and for a
// source off the mesh. After a free way the hit describes the target's end; after a failure only
// the source position is filled in.
bool NavigationSystem::Raycast(const glm::vec3& source, const glm::vec3& target, NavMeshHit& hit,
                               int areaMask) {
    EnsureBuilt();
    hit = NavMeshHit{};
    hit.position = source;
    if (!m->query) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(IncludeFlags(areaMask));
    const float src[3] = {source.x, source.y, source.z};
    // Narrow to the sides but 2 units up and down: the source has to stand over or under the mesh,
    // not beside it.
    const float half[3] = {0.1f, 2.0f, 0.1f};
    dtPolyRef start = 0;
    float startPos[3];
    if (dtStatusFailed(m->query->findNearestPoly(src, half, &filter, &start, startPos)) || !start)
        return false;
    const float end[3] = {target.x, target.y, target.z};
    float t = 0, normal[3] = {0, 0, 0};
    int npath = 0;
    if (dtStatusFailed(m->query->raycast(start, startPos, end, &filter, &t, normal, m->raycastPath,
                                         &npath, kMaxRaycastPath)))
        return false;
    const bool blocked = t < 1.0f;
    float p[3];
    // t is the fraction of the way to the wall: from 0 to 10 with t = 0.4 the ray stops at 4. A
    // free way is clamped to 1, since the query then reports a huge value.
    dtVlerp(p, startPos, end, blocked ? t : 1.0f);
    const dtPolyRef last = npath > 0 ? m->raycastPath[npath - 1] : start;
    float h = p[1];
    // The ray runs in the ground plane, so the interpolated height can lie above or below the
    // mesh; the last polygon reached gives the real one.
    if (dtStatusSucceed(m->query->getPolyHeight(last, p, &h))) p[1] = h;
    unsigned char area = 0;
    m->navMesh->getPolyArea(last, &area);
    hit.position = ToVec(p);
    hit.normal = ToVec(normal);
    hit.distance = Distance(startPos, p);
    // The area comes back as a mask bit, ready to compare with area masks: area 2 gives 4.
    hit.mask = 1 << area;
    hit.hit = blocked;
    return blocked;
}

bool NavigationSystem::SamplePosition(const glm::vec3& sourcePosition, NavMeshHit& hit,
                                      float maxDistance, int areaMask) {
    EnsureBuilt();
    hit = NavMeshHit{};
    if (!m->query || maxDistance <= 0) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(IncludeFlags(areaMask));
    const float c[3] = {sourcePosition.x, sourcePosition.y, sourcePosition.z};
    const float half[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m->query->findNearestPoly(c, half, &filter, &ref, nearest)) || !ref)
        return false;
    const float d = Distance(c, nearest);
    // The search covers a box, whose corners lie farther out than its sides. For a distance of 1,
    // a point off by 0.9 on two axes is inside the box but 1.27 away, and is refused.
    if (d > maxDistance) return false;
    unsigned char area = 0;
    m->navMesh->getPolyArea(ref, &area);
    hit.position = ToVec(nearest);
    hit.distance = d;
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

}  // namespace engine
