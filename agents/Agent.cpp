#include "agents/Agent.h"

#include "agents/Node.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/log.h"
#include "towers/Affectors.h"

namespace TowerDefense::Agents {

glm::vec3 Agent::velocity() const {
    return m_NavigationAgent ? m_NavigationAgent->velocity() : glm::vec3(0.0f);
}

int Agent::navigationMask() const {
    return m_NavigationAgent ? m_NavigationAgent->areaMask : 0;
}

bool Agent::isPathBlocked() const {
    return m_NavigationAgent &&
           m_NavigationAgent->pathStatus() == engine::NavMeshPathStatus::PathPartial;
}

bool Agent::isAtDestination() const {
    return m_NavigationAgent &&
           m_NavigationAgent->remainingDistance() <= m_NavigationAgent->stoppingDistance;
}

void Agent::OnCreate() {
    Targetable::OnCreate();
    // Its velocity is the navigation agent's: the targetable's measuring step would work out a
    // figure nobody reads, once per walker and physics step.
    SetHooksPaused(engine::kHookPhysicsStep, true);
    LazyLoad();
    // A pooled copy stays still until a wave initialises it.
    if (m_NavigationAgent) m_NavigationAgent->SetEnabled(false);
}

void Agent::LazyLoad() {
    if (!m_NavigationAgent) {
        m_NavigationAgent = GetComponent<engine::NavMeshAgent>();
        if (m_NavigationAgent) originalMovementSpeed = m_NavigationAgent->speed;
    }
    if (!m_LevelManager) m_LevelManager = Level::LevelManager::instance;
}

void Agent::SetNode(Nodes::Node* node) {
    m_CurrentNode = node;
}

void Agent::Initialize(const Level::LevelWaveData& row, int AgentIndex) {
    ResetPositionData();
    LazyLoad();
    m_Removed = false;
    const bool first = AgentIndex == 0;
    const float speed = first ? row.speed1 : row.speed2;
    const int health = first ? row.hp1 : row.hp2;
    const int magnitude = first ? row.Magnitude1 : row.Magnitude2;

    configuration.SetMaxHealth(static_cast<float>(health), magnitude);
    configuration.SetHealth(static_cast<float>(health));

    if (m_NavigationAgent) m_NavigationAgent->speed = speed;
    originalMovementSpeed = speed;

    state = isPathBlocked() ? State::OnPartialPath : State::OnCompletePath;

    // It stands at its start node's point: the first tick moves it on even before the start
    // node's volume reports it (and a pooled copy forgets its last destination).
    m_Destination = transform().position();

    if (m_NavigationAgent) {
        m_NavigationAgent->SetEnabled(true);
        m_NavigationAgent->isStopped = false;
    }
    if (m_LevelManager) m_LevelManager->IncrementNumberOfEnemies();
    // A pooled copy that died last time would otherwise come back playing its death.
    if (attackAffector) attackAffector->InitAnimation();
}

void Agent::GetNextNode(Nodes::Node* currentlyEnteredNode) {
    if (currentlyEnteredNode != m_CurrentNode.get()) return;
    if (!m_CurrentNode) {
        engine::Log::Error("Cannot find current node");
        return;
    }
    if (Nodes::Node* next = m_CurrentNode->GetNextNode()) {
        SetNode(next);
        MoveToNode();
        return;
    }
    if (m_NavigationAgent && m_NavigationAgent->isActiveAndEnabled())
        m_NavigationAgent->isStopped = true;
    HandleDestinationReached();
}

void Agent::MoveToNode() {
    if (!m_CurrentNode) return;
    const glm::vec3 p = m_CurrentNode->GetRandomPointInNodeArea();
    m_Destination = glm::vec3(p.x, m_CurrentNode->transform().position().y, p.z);
    NavigateTo(m_Destination);
}

void Agent::HandleDestinationReached() {
    state = State::PathComplete;
    destinationReached.Raise(m_CurrentNode.get());
}

void Agent::NavigateTo(const glm::vec3& nextPoint) {
    LazyLoad();
    if (m_NavigationAgent && m_NavigationAgent->isOnNavMesh())
        m_NavigationAgent->SetDestination(nextPoint);
}

void Agent::OnCompletePathUpdate() {
    if (isPathBlocked()) state = State::OnPartialPath;
}

void Agent::OnTick() {
    PathUpdate();
    engine::NavMeshAgent* nav = m_NavigationAgent.get();
    if (!nav || !nav->isOnNavMesh() || !nav->isActiveAndEnabled() || nav->hasPath() ||
        nav->pathPending())
        return;
    const glm::vec3 d = transform().position() - m_Destination;
    const float stop = nav->stoppingDistance;
    // Standing at its destination (a fresh agent stands on its spawn point): one selector
    // request per arrival, so a fixed selector's cycle is not skipped, and the node it answers
    // is the one walked to.
    if (glm::dot(d, d) < stop * stop && m_CurrentNode) {
        if (Nodes::Node* next = m_CurrentNode->GetNextNode()) {
            SetNode(next);
            MoveToNode();
            return;
        }
    }
    nav->SetDestination(m_Destination);
}

void Agent::Remove() {
    // Already removed (lingering, or back in its pool): nothing is left to remove.
    if (m_Removed || !entity().activeInHierarchy()) return;
    m_Removed = true;
    LazyLoad();
    if (m_LevelManager && m_LevelManager->waveManager &&
        !m_LevelManager->waveManager->waves.empty() && m_LevelManager->waveManager->waves[0])
        m_LevelManager->waveManager->waves[0]->RemoveAgentList(this);
    DamageableBehaviour::Remove();
    if (m_LevelManager) m_LevelManager->DecrementNumberOfEnemies();
    if (m_NavigationAgent) {
        if (m_NavigationAgent->isActiveAndEnabled()) m_NavigationAgent->isStopped = true;
        m_NavigationAgent->SetEnabled(false);
    }
    if (attackAffector) {
        attackAffector->DeathAnimation();
        engine::Engine::instance().Invoke(this, "TryPool", &Agent::TryPool, 1.5f);
    } else {
        TryPool();
    }
}

void Agent::TryPool() {
    Core::Utilities::Poolable::TryPool(&entity());
}

void WalkingAgent::PathUpdate() {
    switch (state) {
        case State::OnCompletePath:
            OnCompletePathUpdate();
            break;
        case State::OnPartialPath:
            OnPartialPathUpdate();
            break;
        default:
            break;
    }
}

void WalkingAgent::OnPartialPathUpdate() {
    if (!isPathBlocked()) state = State::OnCompletePath;
}

}  // namespace TowerDefense::Agents
