#pragma once
#include "agents/Agent.h"
#include "health/Targetable.h"

namespace TowerDefense::Agents {

// Raised when an attacking or flying agent changes state (the session report listens).
inline engine::Event<Agent*, Agent::State, Agent::State> attackerStateChanged;
// Raised when the tower an attacker was attacking is removed (destroyed, or taken away).
inline engine::Event<Agent*, Core::Health::DamageableBehaviour*> attackedTowerRemoved;

// Meets a blocked path by destroying the tower that blocks it, then walks on. Its attack
// affector (a child's targetter finds the towers) stays off until it attacks.
//
// Its shots carry no tower's instance id: what they do to a tower is their own authored
// damage, not a tower's damage looked up by id (which would be none).
class AttackingAgent : public Agent {
public:
    // The tower being attacked; any damageable of the towers' side the targetter picks.
    engine::Ref<Core::Health::Targetable> m_TargetTower;
    engine::Ref<Affectors::AttackAffector> m_AttackAffector;
    bool m_IsAttacking = false;

    void Remove() override;
    void Initialize(const Level::LevelWaveData& levelWaveData, int AgentIndex) override;
    void LazyLoad() override;
    void PathUpdate() override;
    void OnPartialPathUpdate() override;
    virtual void OnTargetTowerDestroyed(Core::Health::DamageableBehaviour* tower);

    Core::Health::Targetable* GetClosestTower() const;

protected:
    void AttackingUpdate();
    void SetState(State next);
    void MoveTargetterTo(const glm::vec3& position);
    void Retarget(Core::Health::Targetable* tower);

private:
    engine::Subscription m_TargetRemovedSub;
};

// Meets a blocked path by flying straight on over the obstacle and landing on the mesh
// behind it.
class FlyingAgent : public Agent {
public:
    float m_WaitTime = 0.5f;
    float m_CurrentWaitTime = 0;

    void PathUpdate() override;
    void OnPartialPathUpdate() override;

protected:
    void PushingThrough();
    void SetState(State next);
};

}  // namespace TowerDefense::Agents
