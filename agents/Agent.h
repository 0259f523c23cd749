#pragma once
#include <glm/glm.hpp>

#include "health/Targetable.h"
#include "level/LevelWaveData.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"

namespace TowerDefense::Level {
class LevelManager;
}

namespace TowerDefense::Nodes {
class Node;
}

namespace TowerDefense::Affectors {
class AttackAffector;
}

namespace TowerDefense::Agents {

// An enemy: walks from node to node of its route on the navigation mesh towards the home base.
// What it does when its path is blocked belongs to the concrete kind.
class Agent : public Core::Health::Targetable {
public:
    enum class State {
        OnCompletePath = 0,
        OnPartialPath = 1,
        Attacking = 2,
        PushingThrough = 3,
        PathComplete = 4,
    };

    // The agent's own attack; an agent with one lingers 1.5 s after its removal.
    engine::Ref<Affectors::AttackAffector> attackAffector;
    engine::Event<Nodes::Node*> destinationReached;
    glm::vec3 appliedEffectOffset{0.0f};
    float appliedEffectScale = 1.0f;
    engine::Ref<engine::NavMeshAgent> m_NavigationAgent;
    engine::Ref<Nodes::Node> m_CurrentNode;
    engine::Ref<Level::LevelManager> m_LevelManager;
    glm::vec3 m_Destination{0.0f};
    State state = State::OnCompletePath;
    float originalMovementSpeed = 0;

    glm::vec3 velocity() const override;
    engine::NavMeshAgent* navigationAgent() const { return m_NavigationAgent.get(); }
    int navigationMask() const;

    void OnCreate() override;
    void Remove() override;
    void OnTick() override;

    virtual bool isPathBlocked() const;
    virtual bool isAtDestination() const;
    virtual void SetNode(Nodes::Node* node);
    // Health, magnitude and speed from the row's group (0: the first, otherwise the second).
    virtual void Initialize(const Level::LevelWaveData& levelWaveData, int AgentIndex);
    virtual void GetNextNode(Nodes::Node* currentlyEnteredNode);
    virtual void MoveToNode();
    virtual void HandleDestinationReached();
    virtual void NavigateTo(const glm::vec3& nextPoint);
    virtual void LazyLoad();
    virtual void OnCompletePathUpdate();
    // The concrete kind's step at the start of every frame tick.
    virtual void PathUpdate() = 0;
    virtual void OnPartialPathUpdate() = 0;

    void TryPool();

private:
    bool m_Removed = false;
};

// A walker: follows a partial path to its end and goes on as soon as the way is free again.
class WalkingAgent : public Agent {
public:
    void PathUpdate() override;
    void OnPartialPathUpdate() override;
};

}  // namespace TowerDefense::Agents
