/*
 * Builds a navigation mesh with Recast, walks a Detour crowd over it and mirrors the agents into a
 * Bullet world where towers throw shots at them. Build runs once, in the order mesh, crowd,
 * ground, agents, towers, as later stages use earlier ones. Frame then works in one direction: the
 * crowd moves, its positions go to the agents' spheres, broadphase pairs give towers their
 * targets, and contacts after the step end a flight. An agent body's user index is its slot in the
 * agents list, which leads from a collision object back to the agent.
 */
#include "bench/reference/library_reference.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace benchref {

namespace {

// Bullet pairs two objects only when each one's group is in the other's mask, so the masks given
// in Build have to agree from both sides: agents meet ranges and shots, shots meet agents and the
// ground, and nothing else pairs up.
constexpr int kAgentGroup = 1 << 1;
constexpr int kRangeGroup = 1 << 2;
constexpr int kShotGroup = 1 << 3;
constexpr int kGroundGroup = 1 << 4;
constexpr float kGravity = -9.81f;
// Sets a shot's flight time, not its launch speed: Launch divides the straight distance by it and
// adds the upward speed that gravity will take back.
constexpr float kShotSpeed = 15.0f;

using Clock = std::chrono::steady_clock;
double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The crowd index can change when the agent dies and respawns, and is -1 when the crowd had no
// free slot. Route, slot in the agents list and body, owned by Impl::bodies, stay the same.
struct Agent {
    int crowd = -1;
    int route = 0;
    bool towardsB = true;
    btRigidBody* body = nullptr;
};

struct Tower {
    btVector3 position;
    float range = 5;
    btPairCachingGhostObject* ghost = nullptr;
    btRigidBody* shot = nullptr;
    float shotAge = -1;  // below zero while on the ground
    int target = -1;
};

}  // namespace

// Owns both worlds. Member order matters: the collision world is built from pointers to the
// members just above it, and the shapes are declared before the bodies and ghosts that point at
// them, so they are destroyed later.
struct Reference::Impl {
    SceneData scene;
    std::mt19937 random;
    // Navigation.
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    // Physics.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btGhostPairCallback ghostPairs;
    btSphereShape agentShape{0.4f};
    btSphereShape shotShape{0.2f};
    btBoxShape groundShape{btVector3(120, 0.5f, 120)};
    std::vector<std::unique_ptr<btSphereShape>> rangeShapes;
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;

    std::vector<Agent> agents;
    std::vector<Tower> towers;
    float killDebt = 0;
    int nextKill = 0;
    int inRange = 0;
    int turns = 0;  // patrol ends reached

    // Objects leave the collision world here because the vectors owning them are destroyed before
    // it. The crowd and the query point into the navigation mesh, so the mesh goes last; null is
    // fine after a build that failed early.
    ~Impl() {
        for (auto& g : ghosts) world.removeCollisionObject(g.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        if (ground) world.removeRigidBody(ground.get());
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(navMesh);
    }

    bool BuildMesh() {
        const SceneData& s = scene;
        const int nv = static_cast<int>(s.vertices.size() / 3);
        const int nt = static_cast<int>(s.triangles.size() / 3);
        if (nv == 0 || nt == 0) return false;
        rcContext ctx(false);
        rcConfig cfg;
        std::memset(&cfg, 0, sizeof(cfg));
        cfg.cs = s.cellSize;
        cfg.ch = s.cellHeight;
        cfg.walkableSlopeAngle = s.agentMaxSlope;
        // Sizes become whole cells. Height and radius round up and climb rounds down, so rounding
        // does not let an agent through a tighter gap or over a higher step than asked: with the
        // defaults 2.0 / 0.05 gives 40 cells, 0.4 / 0.05 gives 8 and 0.4 / 0.2 gives 2.
        cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
        cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
        cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
        cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 8 * 8;
        cfg.mergeRegionArea = 20 * 20;
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.detailSampleDist = cfg.cs * 6.0f;
        cfg.detailSampleMaxError = cfg.ch;
        rcCalcBounds(s.vertices.data(), nv, cfg.bmin, cfg.bmax);
        cfg.bmax[1] += s.agentHeight;
        cfg.bmin[1] -= s.agentMaxClimb;
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

        // These five work objects are freed at a single place further down, so a failed stage only
        // clears ok and does not return early.
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pm = rcAllocPolyMesh();
        rcPolyMeshDetail* dm = rcAllocPolyMeshDetail();
        std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
        bool ok = rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                                      cfg.ch);
        if (ok) {
            rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, s.vertices.data(), nv,
                                    s.triangles.data(), nt, areas.data());
            ok = rcRasterizeTriangles(&ctx, s.vertices.data(), nv, s.triangles.data(),
                                      areas.data(), nt, *hf, cfg.walkableClimb);
        }
        if (ok) {
            rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
            rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
            rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
            // Each stage reads what earlier ones wrote, and the first failure stops the chain.
            // Eroding by the agent's radius keeps agents' centres that far from walls.
            ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) &&
                 rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) &&
                 rcBuildDistanceField(&ctx, *chf) &&
                 rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
                 rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
                 rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pm) &&
                 rcBuildPolyMeshDetail(&ctx, *pm, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dm);
        }
        unsigned char* data = nullptr;
        int size = 0;
        if (ok) {
            // Detour's filter accepts a polygon only if its flags share a bit with the include
            // mask, so walkable polygons get 1 and the rest 0, which no query can cross.
            for (int i = 0; i < pm->npolys; ++i) pm->flags[i] = pm->areas[i] == RC_WALKABLE_AREA;
            dtNavMeshCreateParams p;
            std::memset(&p, 0, sizeof(p));
            p.verts = pm->verts;
            p.vertCount = pm->nverts;
            p.polys = pm->polys;
            p.polyAreas = pm->areas;
            p.polyFlags = pm->flags;
            p.polyCount = pm->npolys;
            p.nvp = pm->nvp;
            p.detailMeshes = dm->meshes;
            p.detailVerts = dm->verts;
            p.detailVertsCount = dm->nverts;
            p.detailTris = dm->tris;
            p.detailTriCount = dm->ntris;
            p.walkableHeight = s.agentHeight;
            p.walkableRadius = s.agentRadius;
            p.walkableClimb = s.agentMaxClimb;
            dtVcopy(p.bmin, pm->bmin);
            dtVcopy(p.bmax, pm->bmax);
            p.cs = cfg.cs;
            p.ch = cfg.ch;
            p.buildBvTree = true;
            polygons = pm->npolys;
            ok = dtCreateNavMeshData(&p, &data, &size);
        }
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pm);
        rcFreePolyMeshDetail(dm);
        if (!ok) return false;
        navMesh = dtAllocNavMesh();
        // With this flag the mesh takes over data once init succeeds; on failure it is still ours,
        // hence the dtFree.
        if (dtStatusFailed(navMesh->init(data, size, DT_TILE_FREE_DATA))) {
            dtFree(data);
            return false;
        }
        query = dtAllocNavMeshQuery();
        return dtStatusSucceed(query->init(navMesh, 2048));
    }

    // Sets the crowd up for exactly count agents. With every slot taken addAgent fails, which is
    // why Frame removes an agent before it spawns its successor.
    bool BuildCrowd(int count) {
        crowd = dtAllocCrowd();
        if (!crowd->init(count, 1.0f, navMesh)) return false;
        // The cheapest avoidance preset of the library's own sample.
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &oa);
        filter.setIncludeFlags(0xffff);
        filter.setExcludeFlags(0);
        return true;
    }

    // The ranges scale with the walker's radius: at the default 0.4 it looks for neighbours within
    // 4.8 units and shortens its path within 12. Fields not named here stay 0 from the memset.
    dtCrowdAgentParams Params() const {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = scene.walkerRadius;
        p.height = 2.0f;
        p.maxAcceleration = scene.walkerAcceleration;
        p.maxSpeed = scene.walkerSpeed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        return p;
    }

    const float* Goal(const Agent& a) const {
        return scene.routes[a.route][a.towardsB ? 1 : 0].data();
    }

    // Snaps the goal to the nearest polygon within 2 units sideways and 4 up or down, as the crowd
    // needs a polygon reference. If none is there, no new target is requested.
    void Request(Agent& a) {
        const float half[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(Goal(a), half, &filter, &ref, nearest);
        if (ref) crowd->requestMoveTarget(a.crowd, ref, nearest);
    }

    // Puts the agent into the crowd near one end of its route and sends it to the other. Serials
    // alternate in blocks of four: 0 to 3 start at A, 4 to 7 at B, 8 to 11 at A again. The jitter,
    // drawn from the seeded generator, spreads agents that share an end.
    void Spawn(Agent& a, int serial) {
        std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
        const bool fromA = (serial / 4) % 2 == 0;
        const float* end = scene.routes[a.route][fromA ? 0 : 1].data();
        const float at[3] = {end[0] + jitter(random), end[1], end[2] + jitter(random)};
        const dtCrowdAgentParams p = Params();
        a.crowd = crowd->addAgent(at, &p);
        a.towardsB = fromA;
        if (a.crowd >= 0) Request(a);
    }

    bool Build(int agentCount, int towerCount) {
        if (scene.routes.empty() || !BuildMesh() || !BuildCrowd(agentCount)) return false;
        // A body takes over the world's gravity when it is added, so this comes before the shots.
        world.setGravity(btVector3(0, kGravity, 0));
        // Without this callback the ghost objects' own pair lists stay empty and no tower would
        // find a target.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        agentShape.setUnscaledRadius(scene.walkerRadius);

        btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &groundShape);
        ground = std::make_unique<btRigidBody>(groundInfo);
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(ground.get(), kGroundGroup, kShotGroup);

        agents.resize(static_cast<size_t>(agentCount));
        for (int i = 0; i < agentCount; ++i) {
            Agent& a = agents[static_cast<size_t>(i)];
            a.route = i % static_cast<int>(scene.routes.size());
            Spawn(a, i);
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &agentShape);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            a.body = bodies.back().get();
            a.body->setUserIndex(i);
            // A static body moved by hand, as the scene's walkers are: Bullet lets static
            // bodies sleep, so only shots meet them in the narrow phase.
            world.addRigidBody(a.body, kAgentGroup, kRangeGroup | kShotGroup);
            PlaceAgent(a);
        }
        // Respawn serials go on from the first spawns: with 10 agents the first death has serial
        // 10, which is slot 0 and starts at A.
        nextKill = agentCount;
        for (int i = 0; i < towerCount && !scene.towers.empty(); ++i) {
            const SceneData::Tower& t = scene.towers[static_cast<size_t>(i) % scene.towers.size()];
            Tower tower;
            tower.position = btVector3(t.position[0], t.position[1], t.position[2]);
            tower.range = t.range;
            rangeShapes.push_back(std::make_unique<btSphereShape>(t.range));
            ghosts.push_back(std::make_unique<btPairCachingGhostObject>());
            tower.ghost = ghosts.back().get();
            tower.ghost->setCollisionShape(rangeShapes.back().get());
            tower.ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), tower.position));
            tower.ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Membership comes from the broadphase; no contact points are wanted.
            tower.ghost->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(tower.ghost, kRangeGroup, kAgentGroup);
            btRigidBody::btRigidBodyConstructionInfo info(0.2f, nullptr, &shotShape);
            shotShape.calculateLocalInertia(0.2f, info.m_localInertia);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            tower.shot = bodies.back().get();
            tower.shot->setAngularFactor(0);
            tower.shot->setUserIndex(-1 - i);
            tower.shot->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(0, -50.0f - 2.0f * i, 0)));
            tower.shot->forceActivationState(DISABLE_SIMULATION);
            world.addRigidBody(tower.shot, kShotGroup, kAgentGroup | kGroundGroup);
            towers.push_back(tower);
        }
        return true;
    }

    // Copies the crowd position to the body, raised by one radius because npos lies on the mesh
    // and a sphere's origin is its centre. Refreshing the broadphase box lets the range volumes
    // see the move.
    void PlaceAgent(Agent& a) {
        if (a.crowd < 0) return;
        const float* p = crowd->getAgent(a.crowd)->npos;
        a.body->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                              btVector3(p[0], p[1] + scene.walkerRadius, p[2])));
        world.updateSingleAabb(a.body);
    }

    // Throws the shot to meet the target's present position, without leading its movement. The
    // vertical speed solves d.y = v.y * t + g * t * t / 2: for a target 15 units away on the same
    // level t is 1, the horizontal speed 15 and the upward speed 4.905. The floor of 0.1 seconds
    // avoids dividing by zero at no distance. Without a target the shot stays down until a later
    // frame.
    void Launch(Tower& t) {
        if (t.target < 0) return;
        const btVector3 to = agents[static_cast<size_t>(t.target)].body->getWorldTransform().getOrigin();
        const btVector3 d = to - t.position;
        const float time = std::max(0.1f, d.length() / kShotSpeed);
        const btVector3 v(d.x() / time, d.y() / time - 0.5f * kGravity * time, d.z() / time);
        t.shot->setWorldTransform(btTransform(btQuaternion::getIdentity(), t.position));
        t.shot->setInterpolationWorldTransform(t.shot->getWorldTransform());
        t.shot->forceActivationState(ACTIVE_TAG);
        t.shot->setLinearVelocity(v);
        t.shot->setAngularVelocity(btVector3(0, 0, 0));
        t.shotAge = 0;
    }

    // Freezes the shot where it is; the age of -1 makes Frame launch it again once there is a
    // target.
    void Land(Tower& t) {
        t.shot->forceActivationState(DISABLE_SIMULATION);
        t.shot->setLinearVelocity(btVector3(0, 0, 0));
        t.shotAge = -1;
    }

    void Frame(float dt, SplitTimes* split) {
        const auto t0 = Clock::now();
        // Patrols turn round near their ends; a few agents die and come back.
        for (Agent& a : agents) {
            if (a.crowd < 0) continue;
            const float* pos = crowd->getAgent(a.crowd)->npos;
            if (dtVdist2DSqr(pos, Goal(a)) < 4.0f) {
                a.towardsB = !a.towardsB;
                ++turns;
                Request(a);
            }
        }
        // At 6 kills a second and steps of 1/60 second the debt grows by 0.1 a frame, so about
        // every tenth frame one agent dies. The loop catches up after a long step.
        killDebt += scene.killsPerSecond * dt;
        while (killDebt >= 1.0f && !agents.empty()) {
            killDebt -= 1.0f;
            Agent& a = agents[static_cast<size_t>(nextKill) % agents.size()];
            if (a.crowd >= 0) crowd->removeAgent(a.crowd);
            Spawn(a, nextKill++);
        }
        crowd->update(dt, nullptr);
        const auto t1 = Clock::now();
        // Moving the agents' spheres is the physics world's work (the game's physics step reads
        // the moved transforms), so it counts on that side.
        for (Agent& a : agents) PlaceAgent(a);

        // Range volumes: the nearest agent inside, and a ray at it.
        inRange = 0;
        for (Tower& t : towers) {
            btBroadphasePairArray& pairs = t.ghost->getOverlappingPairCache()->getOverlappingPairArray();
            float best = 1e30f;
            t.target = -1;
            // Distances run to the agents' centres, so the walker's radius is added: range 5 and
            // radius 0.4 reach 5.4.
            const float reach = t.range + scene.walkerRadius;
            for (int i = 0; i < pairs.size(); ++i) {
                const btBroadphasePair& pair = pairs[i];
                const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
                const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
                const btCollisionObject* other = o0 == t.ghost ? o1 : o0;
                const float d2 = (other->getWorldTransform().getOrigin() - t.position).length2();
                // The broadphase compares boxes, so an agent near a corner can be paired without
                // being inside the sphere.
                if (d2 > reach * reach) continue;
                ++inRange;
                if (d2 < best) {
                    best = d2;
                    t.target = other->getUserIndex();
                }
            }
            if (t.target >= 0) {
                const btVector3 to =
                    agents[static_cast<size_t>(t.target)].body->getWorldTransform().getOrigin();
                btCollisionWorld::ClosestRayResultCallback ray(t.position, to);
                ray.m_collisionFilterGroup = kRangeGroup;
                ray.m_collisionFilterMask = kAgentGroup;
                world.rayTest(t.position, to, ray);
            }
            if (t.shotAge < 0) Launch(t);
        }
        // Zero substeps make Bullet take one step of exactly dt, with no leftover time carried
        // into the next frame.
        world.stepSimulation(dt, 0, dt);
        // Shots that touched something, or fell, are thrown again next frame.
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
            if (pm->getNumContacts() == 0) continue;
            for (const btCollisionObject* o : {pm->getBody0(), pm->getBody1()}) {
                const int idx = o->getUserIndex();
                if (idx < 0 && -1 - idx < static_cast<int>(towers.size()))
                    towers[static_cast<size_t>(-1 - idx)].shotAge = 99;
            }
        }
        for (Tower& t : towers) {
            if (t.shotAge < 0) continue;
            t.shotAge += dt;
            // The 99 set on contact passes the three-second limit at once; -1 is the underside of
            // the ground box, so a shot that left its edge ends here.
            if (t.shotAge > 3.0f || t.shot->getWorldTransform().getOrigin().y() < -1.0f) Land(t);
        }
        const auto t2 = Clock::now();
        if (split) {
            split->crowdUs = Us(t0, t1);
            split->physicsUs = Us(t1, t2);
        }
    }
};

// Copies the scene and seeds the generator before Build, which draws from it. If Build fails Impl
// is dropped, and the other methods then do nothing or answer zero or empty.
Reference::Reference(const SceneData& scene, int agents, int towers, uint32_t seed)
    : m(std::make_unique<Impl>()) {
    m->scene = scene;
    m->random.seed(seed);
    if (!m->Build(agents, towers)) {
        m.reset();
    }
}

Reference::~Reference() = default;

bool Reference::ok() const {
    return m != nullptr;
}

void Reference::Frame(float dt, SplitTimes* split) {
    if (m) m->Frame(dt, split);
}

int Reference::agentsInRange() const {
    return m ? m->inRange : 0;
}

int Reference::polygons() const {
    return m ? m->polygons : 0;
}

void Reference::AgentPlaces(std::vector<float>& xzr) const {
    xzr.clear();
    if (!m) return;
    for (const Agent& a : m->agents) {
        const dtCrowdAgent* ag = a.crowd >= 0 ? m->crowd->getAgent(a.crowd) : nullptr;
        const bool on = ag && ag->active;
        xzr.insert(xzr.end(), {on ? ag->npos[0] : 0.0f, on ? ag->npos[2] : 0.0f,
                               on ? ag->params.radius : 0.0f});
    }
}

int Reference::turns() const {
    return m ? m->turns : 0;
}

}  // namespace benchref
