#pragma once
#include <algorithm>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

// Navigation areas: authored triangles carry an area index 0..15; an area mask has bit i set
// for every area i an agent or query may use.
namespace NavMeshAreas {
constexpr int Walkable = 0;
constexpr int MaxAreas = 16;
constexpr int AllAreas = -1;
}  // namespace NavMeshAreas

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// How hard an agent works to steer around other agents. Each step up costs more per agent and
// frame; the cheap preset is the default because crowds of walkers on roads gain little from the
// finer ones.
enum class ObstacleAvoidanceType {
    NoObstacleAvoidance = 0,
    LowQualityObstacleAvoidance = 1,
    MedQualityObstacleAvoidance = 2,
    GoodQualityObstacleAvoidance = 3,
    HighQualityObstacleAvoidance = 4,
};

// How the walkable triangles become a navigation mesh. All lengths in world units.
struct NavMeshBuildSettings {
    float cellSize = 0.2f;
    // The mesh lies up to one cell height above the authored ground.
    float cellHeight = 0.05f;
    // The mesh keeps this far from its edges and from carved obstacles (rounded up to whole
    // cells).
    float agentRadius = 0.4f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    // Cells per tile side. Larger tiles give fewer polygons per corridor, but the benchmark's
    // walkers came out more often stuck with them and a carved obstacle rebuilds more (see
    // CONTRIBUTING.md, "Mesh tiles").
    int tileSize = 64;
    int maxObstacles = 256;
};

// The authored walkable triangles of a scene, in the entity's local space. The navigation mesh is
// built from every active surface when first needed after the set of surfaces changed (so a
// scene's mesh is built as the scene activates).
class NavMeshSurface final : public Component {
public:
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<int> areas;      // area index per triangle; missing entries are area 0
    NavMeshBuildSettings settings;

    void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                     int area = NavMeshAreas::Walkable);
    // Corners in order around the quad.
    void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                 int area = NavMeshAreas::Walkable);
    // A flat rectangle between two corners on the ground plane at height y.
    void AddRectangle(const glm::vec2& minXZ, const glm::vec2& maxXZ, float y,
                      int area = NavMeshAreas::Walkable);
    // Call after changing the triangles of an active surface.
    void Rebuild();

    void OnActivate() override;
    void OnDeactivate() override;
};

// A box that cuts a hole in the navigation mesh while it is active (a tower on a road). The hole
// is widened by the mesh's agent radius so that walkers keep clear of the box.
class NavMeshObstacle final : public Component {
public:
    glm::vec3 center{0.0f};  // local
    glm::vec3 size{1.0f};    // local

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class NavigationSystem;
    unsigned int m_Ref = 0;
    uint64_t m_TransformVersion = 0;
};

// Moves its entity over the navigation mesh towards a destination, steered in a crowd with the
// other agents. The agent owns its entity's position while enabled: moving the transform from
// outside places the agent anew at that point.
class NavMeshAgent final : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 720.0f;  // degrees per second
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    int areaMask = NavMeshAreas::AllAreas;
    ObstacleAvoidanceType obstacleAvoidanceType =
        ObstacleAvoidanceType::LowQualityObstacleAvoidance;
    // Crowd steering, chosen per agent kind (the level content sets them for each kind; see
    // CONTRIBUTING.md). The crowd's cost per agent and frame grows with the number of
    // neighbours found, so these are the knobs that decide how a thousand agents scale.
    // How far the agent looks for other agents and mesh edges to steer around; 0 takes twelve
    // radii.
    float neighbourRange = 0.0f;
    // How far along the path the crowd looks for a straighter line each frame; 0 takes thirty
    // radii.
    float pathOptimizationRange = 0.0f;
    // How hard the agent keeps its distance from its neighbours.
    float separationWeight = 1.0f;
    // Stands still (the path is kept) while set.
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;

    // Asks for a path to the point on the mesh nearest to target. The agent stops once the rest
    // of its path is shorter than its stopping distance (a little inside it). False when the agent
    // is not on the mesh or no mesh lies near the target. Asking again for the destination already
    // being walked to (or already reached) requests nothing.
    bool SetDestination(const glm::vec3& target);
    void ResetPath();
    // Places the agent at position (nearest mesh point) and clears its path.
    bool Warp(const glm::vec3& position);

    glm::vec3 destination() const { return m_Destination; }
    bool isOnNavMesh() const;
    bool hasPath() const;
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const;
    // Along the path to its end; infinite while the first path is still being computed or the
    // agent is off the mesh.
    float remainingDistance() const;
    glm::vec3 velocity() const;
    // Where the current path ends (before the blockage when it is partial).
    glm::vec3 pathEndPosition() const;

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class NavigationSystem;
    int m_CrowdIndex = -1;
    bool m_Registered = false;
    bool m_HasDestination = false;
    bool m_Arrived = false;
    bool m_Replanning = false;
    bool m_HadPath = false;
    glm::vec3 m_Destination{0.0f};
    glm::vec3 m_PathEnd{0.0f};
    uint64_t m_TransformVersion = 0;
    uint64_t m_PlacementTriedAt = 0;  // mesh version of the last failed placement
    float m_LastReplanTime = 0;
    unsigned char m_LastTargetState = 0;
    int m_FilterType = 0;
    // The parameters last handed to the crowd, to notice changes of the public fields.
    float m_PushedSpeed = -1, m_PushedAcceleration = -1, m_PushedRadius = -1, m_PushedHeight = -1;
    float m_PushedNeighbourRange = -1, m_PushedOptimizationRange = -1, m_PushedSeparation = -1;
    // The remaining distance as last measured along the whole path, and the navigation update
    // it was measured in: asking again within one frame costs no new path query.
    mutable float m_FullRemaining = 0;
    mutable uint64_t m_FullRemainingUpdate = 0;
    int m_PushedAreaMask = 0;
    ObstacleAvoidanceType m_PushedAvoidance = ObstacleAvoidanceType::NoObstacleAvoidance;
    bool m_PushedStopped = false;
    bool m_NearEnd = false, m_PushedNearEnd = false;
    // Seconds the velocity-sampling avoidance stays on: set while a neighbour is on a collision
    // course, so agents walking in step or apart skip the crowd's dearest step.
    float m_AvoidanceHold = 0;
    // Frames since the crowd last sampled this agent's velocity while it was on a collision
    // course; between turns its velocity is held (see NavigationSystem::ChooseSteering).
    int m_AvoidanceWait = 0;
    // The heading last written to the entity, once it was turned about the vertical only.
    float m_Yaw = 0;
    bool m_YawKnown = false;
    bool m_AvoidanceTurn = false;
    // The crowd's word on the path as the last navigation update left it (its target state,
    // whether it re-plans, whether the corridor stops short of the target), taken in the
    // write-back while those lines were at hand: every walker asks for its path status each
    // tick, and the getters answer from here until the agent asks the crowd for something
    // (a path, a reset, a placement), which forgets it.
    bool m_PathKnown = false;
    unsigned char m_KnownTargetState = 0;
    bool m_KnownReplan = false;
    bool m_KnownPartial = false;
};

struct NavMeshHit {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    int mask = 0;  // area bit of the polygon at position
    bool hit = false;
};

// Queries on the current navigation mesh.
class NavMesh {
public:
    // Walks the mesh surface in a straight line from source (which must lie over the mesh, within
    // two units above or below it) towards target. True when a mesh edge stops the line before
    // target; hit then holds the stopping point and the edge normal. False when the line gets
    // through (hit.position is then target's point on the mesh) or source is not over the mesh
    // (hit.position is source).
    static bool Raycast(const glm::vec3& source, const glm::vec3& target, NavMeshHit& hit,
                        int areaMask);
    // The nearest mesh point within maxDistance of sourcePosition.
    static bool SamplePosition(const glm::vec3& sourcePosition, NavMeshHit& hit, float maxDistance,
                               int areaMask);
};

struct NavigationStats {
    // Path searches asked of the crowd: new destinations, re-requests after the mesh changed and
    // the crowd's own re-plans of partial or broken paths (the sum of the next two).
    uint64_t pathRequests = 0;
    uint64_t destinationRequests = 0;  // a new destination, or an agent placed anew
    uint64_t replans = 0;              // the same destination asked for again
    uint64_t tileRebuilds = 0;
    uint64_t meshBuilds = 0;
    // Agent-frames of velocity-sampling avoidance run, and agent-frames spent waiting for a
    // turn at it (see NavigationSystem::SetAvoidanceBudget).
    uint64_t avoidanceTurns = 0;
    uint64_t avoidanceWaits = 0;
};

// How well the crowd's neighbour lists (what each agent steers and collides against) match the
// agents really nearest to it, counted over every agent on the mesh. The crowd keeps at most six
// neighbours per agent, drawn from a bounded number of candidates its grid hands out, so a
// coarse grid or a packed crowd can lose real ones.
struct CrowdNeighbourCheck {
    int agents = 0;
    // The nearest (at most six) other agents within each agent's neighbour range, and how many
    // of them its list holds.
    int nearest = 0, nearestFound = 0;
    // Other agents closer than the two radii (touching or inside it), and how many are listed:
    // the crowd's collision pass pushes apart listed pairs only.
    int touching = 0, touchingFound = 0;
};

// The engine-owned navigation: builds the mesh from the active surfaces, carves obstacles into
// it and moves the agents in the frame's navigation step. Reach it with
// Engine::Service<NavigationSystem>().
class NavigationSystem final : public System {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    void NavigationUpdate(float deltaTime) override;

    // Builds the mesh now if the surfaces changed since the last build.
    void EnsureBuilt();
    bool hasNavMesh() const;
    int polygonCount() const;
    int agentCount() const;
    const NavigationStats& stats() const { return m_Stats; }
    void ResetStats() { m_Stats = {}; }
    // Room in the crowd; it grows on demand, so this only avoids that reallocation.
    void ReserveAgents(int count);
    // How many agents on a collision course the crowd samples velocities for in one frame
    // (0: all of them). Sampling is the crowd's dearest step; past the budget the agents take
    // turns, round-robin, and one waiting for its turn keeps the velocity it last had, so that a
    // big crowd's avoidance runs at a lower rate instead of costing more per frame.
    static constexpr int kDefaultAvoidanceBudget = 96;
    void SetAvoidanceBudget(int agentsPerFrame) { m_AvoidanceBudget = std::max(0, agentsPerFrame); }
    int avoidanceBudget() const { return m_AvoidanceBudget; }

    // A diagnostic for the benchmarks: looks at every pair of agents, far too dear per frame.
    CrowdNeighbourCheck CheckNeighbours() const;

    bool Raycast(const glm::vec3& source, const glm::vec3& target, NavMeshHit& hit, int areaMask);
    bool SamplePosition(const glm::vec3& sourcePosition, NavMeshHit& hit, float maxDistance,
                        int areaMask);

private:
    friend class NavMeshSurface;
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    struct Impl;

    void AddSurface(NavMeshSurface* surface);
    void RemoveSurface(NavMeshSurface* surface);
    void SurfaceChanged();
    void AddAgent(NavMeshAgent* agent);
    void RemoveAgent(NavMeshAgent* agent);
    void AddObstacle(NavMeshObstacle* obstacle);
    void RemoveObstacle(NavMeshObstacle* obstacle);

    bool PlaceAgent(NavMeshAgent& agent);
    void UnplaceAgent(NavMeshAgent& agent);
    bool RequestTarget(NavMeshAgent& agent, const glm::vec3& target, bool replan);
    void PushParams(NavMeshAgent& agent, bool force);
    int FilterTypeFor(int areaMask);
    void Rebuild();
    void DestroyMesh();
    void RecreateCrowd(int capacity);
    void CarveObstacle(NavMeshObstacle& obstacle);
    void ProcessTileCache();
    void AfterTilesChanged();
    void WriteBack(NavMeshAgent& agent, float deltaTime);
    struct PathState;
    PathState PathStateOf(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent) const;
    float FullRemainingDistance(const NavMeshAgent& agent) const;
    float MeasureFullPath(const NavMeshAgent& agent) const;
    // The length along the crowd's cached corners; past bound, only some figure above it.
    float CornerDistance(const NavMeshAgent& agent,
                         float bound = std::numeric_limits<float>::infinity()) const;
    bool EndInCorners(const NavMeshAgent& agent) const;
    float ArrivalDistance(const NavMeshAgent& agent) const;
    bool OnCollisionCourse(const NavMeshAgent& agent) const;
    void ChooseSteering(NavMeshAgent& agent);
    void ShareAvoidance();
    bool WantsAvoidance(const NavMeshAgent& agent) const;

    std::unique_ptr<Impl> m;
    NavigationStats m_Stats;
    int m_AvoidanceBudget = kDefaultAvoidanceBudget;
};

}  // namespace engine
