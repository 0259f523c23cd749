#pragma once
#include "health/DamageableBehaviour.h"

namespace TowerDefense::Economy {

// Pays the level's loot into the purse when the damageable it sits on is killed.
class LootDrop : public engine::Component {
public:
    int lootDropped = 1;
    engine::Ref<Core::Health::DamageableBehaviour> m_DamageableBehaviour;

    void OnActivate() override;
    void OnDeactivate() override;
    virtual void OnDeath(Core::Health::HealthChangeInfo info);

private:
    engine::Subscription m_DiedSub;
};

}  // namespace TowerDefense::Economy
