#pragma once
#include <memory>

#include "foundations/Timer.h"
#include "health/DamageableBehaviour.h"
#include "platform/core/engine.h"

namespace TowerDefense::Nodes {
class Node;
}

namespace TowerDefense::Agents {

class Agent;

// Ends the level with a loss when its agent reaches the end of its route.
class HomeBaseAttacker : public engine::Component {
public:
    float homeBaseAttackChargeTime = 0.5f;
    // Nothing creates it: reaching the end attacks at once.
    std::unique_ptr<Core::Utilities::Timer> m_HomeBaseAttackTimer;
    bool m_IsChargingHomeBaseAttack = false;
    engine::Ref<Core::Health::DamageableBehaviour> m_FinalDestinationDamageableBehaviour;
    engine::Ref<Agent> agent;

    void OnTick() override;
    void OnCreate() override;

    void OnDied(Core::Health::DamageableBehaviour* damageable);
    void OnDestinationReached(Nodes::Node* homeBase);
    void AttackHomeBase();

private:
    void TickOnlyWhileCharging();
    engine::Subscription m_DestinationReachedSub;
    engine::Subscription m_DiedSub;
};

}  // namespace TowerDefense::Agents
