#pragma once
#include <vector>

#include "health/DamageableBehaviour.h"

namespace TowerDefense::Agents {
class Agent;
}

namespace TowerDefense::Level {

// The damageable the enemies try to reach.
class PlayerHomeBase : public Core::Health::DamageableBehaviour {
public:
    std::vector<engine::Ref<TowerDefense::Agents::Agent>> m_CurrentAgentsInside;

    void OnBeforeFirstTick() override;
    void OnDestroy() override;
    virtual void OnDamaged(Core::Health::HealthChangeInfo info);
};

}  // namespace TowerDefense::Level
