#pragma once
// The library-only reference: what the heavy battle frame would cost if it were written straight
// against the physics and crowd libraries, with no engine or game code in between. It takes the
// same walkable triangles, patrol routes and tower places as the game scene it is compared with
// (handed over as plain numbers), and does per frame what that scene needs done:
//
// - the crowd walks `agents` agents back and forth along the routes (the first kind of walker's
//   radius, speed and acceleration); a few die and come back at a route end every second;
// - each agent's sphere follows its crowd position in the collision world;
// - each tower has a range volume (a ghost object of the agents' group) and, per frame, looks
//   through the agents inside it for the nearest one and casts a ray at it;
// - each tower keeps one ballistic shot in the air, thrown at its target and thrown again when
//   it lands or hits; the world steps once (1/60 s).
//
// This file and its .cpp include no game or engine header: it is the yardstick.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace benchref {

struct SceneData {
    std::vector<float> vertices;  // x, y, z per vertex, world space
    std::vector<int> triangles;   // three vertex indices per triangle
    // Patrols walk between the two ends of a route.
    std::vector<std::array<std::array<float, 3>, 2>> routes;
    struct Tower {
        std::array<float, 3> position;
        float range;
    };
    std::vector<Tower> towers;
    // Mesh building, as the scene authored it.
    float cellSize = 0.2f, cellHeight = 0.05f, agentRadius = 0.4f, agentHeight = 2.0f,
          agentMaxClimb = 0.4f, agentMaxSlope = 45.0f;
    // The walker.
    float walkerRadius = 0.4f, walkerSpeed = 2.5f, walkerAcceleration = 16.0f;
    float killsPerSecond = 6.0f;
};

struct SplitTimes {
    double crowdUs = 0;    // patrol logic, deaths and the crowd update
    double physicsUs = 0;  // moving the agents' spheres, range queries, rays, shots, the step
};

class Reference {
public:
    Reference(const SceneData& scene, int agents, int towers, uint32_t seed);
    ~Reference();
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool ok() const;
    void Frame(float dt, SplitTimes* split = nullptr);
    int agentsInRange() const;  // summed over towers, last frame (a sanity figure)
    int polygons() const;
    // For the crowd-quality measure: x, z and radius of every agent on the mesh, by agent slot
    // (a slot that is not on the mesh gives a radius of 0), and patrol ends reached so far.
    void AgentPlaces(std::vector<float>& xzr) const;
    int turns() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace benchref
