#include "agents/HomeBaseAttacker.h"

#include "agents/Agent.h"
#include "agents/Node.h"
#include "level/LevelManager.h"

namespace TowerDefense::Agents {

void HomeBaseAttacker::OnCreate() {
    agent = GetComponent<Agent>();
    if (!agent) return;
    m_DestinationReachedSub =
        agent->destinationReached.Subscribe(this, &HomeBaseAttacker::OnDestinationReached);
    m_DiedSub = agent->died.Subscribe(this, &HomeBaseAttacker::OnDied);
}

void HomeBaseAttacker::OnTick() {
    if (m_IsChargingHomeBaseAttack && m_HomeBaseAttackTimer)
        m_HomeBaseAttackTimer->Tick(engine::Time::deltaTime());
}

void HomeBaseAttacker::OnDied(Core::Health::DamageableBehaviour*) {
    m_IsChargingHomeBaseAttack = false;
}

void HomeBaseAttacker::OnDestinationReached(Nodes::Node* homeBase) {
    m_FinalDestinationDamageableBehaviour =
        homeBase ? homeBase->GetComponent<Core::Health::DamageableBehaviour>() : nullptr;
    if (m_HomeBaseAttackTimer) {
        m_HomeBaseAttackTimer->Reset();
    } else {
        AttackHomeBase();
    }
    m_IsChargingHomeBaseAttack = true;
}

void HomeBaseAttacker::AttackHomeBase() {
    m_IsChargingHomeBaseAttack = false;
    if (agent) agent->Remove();
    if (Level::LevelManager::instanceExists()) Level::LevelManager::instance->newLose();
}

}  // namespace TowerDefense::Agents
