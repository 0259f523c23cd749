/*
 * Gives two kinds of agent their answer to a blocked path, as state machines stepped by PathUpdate
 * at the start of Agent's tick. The attacking kind looks for a tower near the end of its partial
 * path, stops within reach of it, attacks until it is gone and then walks on. The flying kind goes
 * to the end of its partial path, switches its navigation agent off and moves its transform
 * straight towards the destination until it finds mesh to land on. Both announce the changes they
 * make through SetState, while the base class writes the state directly.
 */
#include "agents/AttackingAgents.h"

#include "towers/Affectors.h"
#include "towers/Targetter.h"

namespace TowerDefense::Agents {

namespace {
const glm::vec3 kUp(0, 1, 0);
}

// ---------------------------------------------------------------- attacking

void AttackingAgent::SetState(State next) {
    // Staying in a state raises nothing, and the new state is stored before the event, so handlers
    // that read it see the new one.
    if (next == state) return;
    const State previous = state;
    state = next;
    attackerStateChanged.Raise(this, previous, next);
}

void AttackingAgent::LazyLoad() {
    Agent::LazyLoad();
    // Only empty references are filled, since this runs again from Initialize, NavigateTo and
    // Remove. An attack on the agent's own entity takes precedence over one on a child.
    if (!m_AttackAffector) m_AttackAffector = GetComponent<Affectors::AttackAffector>();
    if (!m_AttackAffector) m_AttackAffector = GetComponentInChildren<Affectors::AttackAffector>(true);
    // The agent's own attack lingers on its death like any agent attack.
    if (!attackAffector) attackAffector = m_AttackAffector;
}

void AttackingAgent::Initialize(const Level::LevelWaveData& row, int AgentIndex) {
    Agent::Initialize(row, AgentIndex);
    LazyLoad();
    m_IsAttacking = false;
    // A pooled copy may still hold the tower of its last life, along with the subscription to it.
    Retarget(nullptr);
    if (Affectors::AttackAffector* affector = m_AttackAffector.get()) {
        affector->Initialize(configuration.alignmentProvider(), 0);
        // The attack stays off while walking; OnPartialPathUpdate turns it on once a tower is
        // within reach.
        affector->SetEnabled(false);
    }
    MoveTargetterTo(transform().position());
}

void AttackingAgent::Remove() {
    // With an attack present the base class keeps the agent around for 1.5 s before pooling it, so
    // the lines below make sure that it does not go on attacking in that time.
    Agent::Remove();
    Retarget(nullptr);
    if (m_AttackAffector) m_AttackAffector->SetEnabled(false);
    m_IsAttacking = false;
}

void AttackingAgent::MoveTargetterTo(const glm::vec3& position) {
    Targetting::Targetter* t = m_AttackAffector ? m_AttackAffector->towerTargetter.get() : nullptr;
    // A targetter on the agent's own entity would carry the agent with it.
    if (!t || &t->entity() == &entity()) return;
    t->transform().SetPosition(position);
}

Core::Health::Targetable* AttackingAgent::GetClosestTower() const {
    Targetting::Targetter* t = m_AttackAffector ? m_AttackAffector->towerTargetter.get() : nullptr;
    return t ? t->GetTarget() : nullptr;
}

void AttackingAgent::Retarget(Core::Health::Targetable* tower) {
    // The old subscription goes first, so at most one tower is listened to; passing null just
    // clears the target.
    m_TargetRemovedSub.Reset();
    m_TargetTower = tower;
    if (tower)
        m_TargetRemovedSub = tower->removed.Subscribe(this, &AttackingAgent::OnTargetTowerDestroyed);
}

void AttackingAgent::OnTargetTowerDestroyed(Core::Health::DamageableBehaviour* tower) {
    // An event from a tower that is no longer the target is ignored. The target is cleared before
    // the event is raised, and the next AttackingUpdate finds none and sends the agent on.
    if (tower && tower == static_cast<Core::Health::DamageableBehaviour*>(m_TargetTower.get())) {
        Retarget(nullptr);
        attackedTowerRemoved.Raise(this, tower);
    }
}

void AttackingAgent::PathUpdate() {
    switch (state) {
        case State::OnCompletePath:
            if (isPathBlocked()) SetState(State::OnPartialPath);
            break;
        case State::OnPartialPath:
            OnPartialPathUpdate();
            break;
        case State::Attacking:
            AttackingUpdate();
            break;
        default:
            break;
    }
}

void AttackingAgent::OnPartialPathUpdate() {
    if (!isPathBlocked()) {
        SetState(State::OnCompletePath);
        return;
    }
    // The targetter searches from where the reachable path ends, so the choice falls on towers
    // near the blockage rather than near the agent.
    if (engine::NavMeshAgent* nav = navigationAgent()) MoveTargetterTo(nav->pathEndPosition());
    Core::Health::Targetable* closest = GetClosestTower();
    if (closest != m_TargetTower.get()) Retarget(closest);
    Core::Health::Targetable* target = m_TargetTower.get();
    if (!target) return;
    Affectors::AttackAffector* affector = m_AttackAffector.get();
    const float radius = affector ? affector->effectRadius() : 0.0f;
    // A tower exactly at the radius is still too far: with a radius of 3, a distance of 3 keeps
    // walking and 2.9 attacks. Without an affector the radius is 0 and no distance passes.
    if (glm::length(target->transform().position() - transform().position()) >= radius) return;
    if (affector && !affector->enabled()) {
        // The attack uses the same targetter, so it is brought back from the path's end to the
        // agent before the attack is switched on.
        MoveTargetterTo(transform().position());
        affector->SetEnabled(true);
    }
    m_IsAttacking = true;
    SetState(State::Attacking);
    if (engine::NavMeshAgent* nav = navigationAgent(); nav && nav->isActiveAndEnabled())
        nav->isStopped = true;
}

void AttackingAgent::AttackingUpdate() {
    Core::Health::Targetable* target = m_TargetTower.get();
    // Nothing changes while the tower stands; a target that is null, inactive or dead ends the
    // attack.
    if (target && target->entity().activeInHierarchy() && !target->isDead()) return;
    Retarget(nullptr);
    // Picks a fresh point in the current node's area and requests a path to it, as the way may
    // have opened with the tower gone.
    MoveToNode();
    m_IsAttacking = false;
    if (engine::NavMeshAgent* nav = navigationAgent(); nav && nav->isActiveAndEnabled())
        nav->isStopped = false;
    if (m_AttackAffector) m_AttackAffector->SetEnabled(false);
    SetState(isPathBlocked() ? State::OnPartialPath : State::OnCompletePath);
    MoveTargetterTo(transform().position());
}

// ---------------------------------------------------------------- flying

void FlyingAgent::SetState(State next) {
    if (next == state) return;
    const State previous = state;
    state = next;
    attackerStateChanged.Raise(this, previous, next);
}

void FlyingAgent::PathUpdate() {
    switch (state) {
        case State::OnCompletePath:
            if (isPathBlocked()) SetState(State::OnPartialPath);
            break;
        case State::OnPartialPath:
            OnPartialPathUpdate();
            break;
        case State::PushingThrough:
            PushingThrough();
            break;
        default:
            break;
    }
}

void FlyingAgent::OnPartialPathUpdate() {
    if (!isPathBlocked()) {
        SetState(State::OnCompletePath);
        return;
    }
    // The flyer first uses up the part of the path it can walk, and only then leaves the mesh.
    if (!isAtDestination()) return;
    // With the navigation agent off, the transform can be moved freely, and Agent's tick returns
    // before it would request a destination.
    if (engine::NavMeshAgent* nav = navigationAgent()) nav->SetEnabled(false);
    m_CurrentWaitTime = m_WaitTime;
    SetState(State::PushingThrough);
}

void FlyingAgent::PushingThrough() {
    const float dt = engine::Time::deltaTime();
    m_CurrentWaitTime -= dt;
    engine::Transform& t = transform();
    const glm::vec3 to = m_Destination - t.position();
    // At the destination itself there is no direction to look in, so the last heading is kept.
    if (glm::length(to) > 1e-4f) t.LookAt(m_Destination, kUp);
    // The navigation agent's speed is read even while it is off, so a slow that lowered it also
    // slows the push: 4 at a factor of 0.5 covers 2 units a second.
    const float speed = navigationAgent() ? navigationAgent()->speed : originalMovementSpeed;
    t.SetPosition(t.position() + t.forward() * speed * dt);
    if (m_CurrentWaitTime > 0) return;

    // Land only where the mesh lies right below: nearby mesh on the near side of the obstacle
    // would put the flyer back in front of it.
    engine::NavMeshHit hit;
    const glm::vec3 here = t.position();
    const float reach = 0.5f;
    // The search radius of 1.5 leaves room for a height difference, while the second test limits
    // the sideways offset to 0.5: a hit 0.3 off in x and 0.4 in z is just accepted.
    if (engine::NavMesh::SamplePosition(here, hit, reach + 1.0f, navigationMask()) &&
        glm::length(glm::vec2(hit.position.x - here.x, hit.position.z - here.z)) <= reach) {
        engine::NavMeshAgent* nav = navigationAgent();
        if (nav) {
            // The order matters: the navigation agent is enabled, then placed on the mesh, because
            // NavigateTo below does nothing for an agent that is off it.
            nav->SetEnabled(true);
            nav->Warp(hit.position);
            nav->isStopped = false;
        }
        NavigateTo(m_Destination);
        SetState(isPathBlocked() ? State::OnPartialPath : State::OnCompletePath);
        return;
    }
    // No mesh to land on here: the flyer pushes on for another full wait before it looks again.
    m_CurrentWaitTime = m_WaitTime;
}

}  // namespace TowerDefense::Agents
