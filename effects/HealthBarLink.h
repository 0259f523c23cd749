#pragma once
#include "health/DamageableBehaviour.h"
#include "platform/render/effects.h"

namespace TowerDefense::Effects {

// Keeps a screen-space health bar over a damageable in step with its health: full bars stay
// hidden, so only the agents that were hit carry one.
class HealthBarLink : public engine::Component {
public:
    engine::Ref<Core::Health::DamageableBehaviour> damageable;
    engine::Ref<engine::WorldBar> bar;
    void OnActivate() override;
    void OnDeactivate() override { m_Sub.Reset(); }
    void Refresh();

private:
    void OnHealthChanged(Core::Health::HealthChangeInfo) { Refresh(); }
    engine::Subscription m_Sub;
};

}  // namespace TowerDefense::Effects
