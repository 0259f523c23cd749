#include "agents/HomeBaseAttacker.h"

#include "agents/Agent.h"
#include "agents/Node.h"
#include "level/LevelManager.h"

namespace TowerDefense::Agents {

void HomeBaseAttacker::OnCreate() {
    TickOnlyWhileCharging();
    agent = GetComponent<Agent>();
    if (!agent) return;
    m_DestinationReachedSub =
        agent->destinationReached.Subscribe(this, &HomeBaseAttacker::OnDestinationReached);
    m_DiedSub = agent->died.Subscribe(this, &HomeBaseAttacker::OnDied);
}

void HomeBaseAttacker::TickOnlyWhileCharging() {
    // Every walker has one, and nothing creates the timer: an idle tick per walker and frame
    // would cost a big battle's frame loop a cache miss each for nothing.
    SetHooksPaused(engine::kHookTick, !(m_IsChargingHomeBaseAttack && m_HomeBaseAttackTimer));
}

void HomeBaseAttacker::OnTick() {
    if (m_IsChargingHomeBaseAttack && m_HomeBaseAttackTimer)
        m_HomeBaseAttackTimer->Tick(engine::Time::deltaTime());
}

void HomeBaseAttacker::OnDied(Core::Health::DamageableBehaviour*) {
    m_IsChargingHomeBaseAttack = false;
    TickOnlyWhileCharging();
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
    TickOnlyWhileCharging();
}

void HomeBaseAttacker::AttackHomeBase() {
    m_IsChargingHomeBaseAttack = false;
    TickOnlyWhileCharging();
    if (agent) agent->Remove();
    if (Level::LevelManager::instanceExists()) Level::LevelManager::instance->newLose();
}

}  // namespace TowerDefense::Agents
