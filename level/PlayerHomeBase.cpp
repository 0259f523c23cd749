#include "level/PlayerHomeBase.h"

namespace TowerDefense::Level {

void PlayerHomeBase::OnBeforeFirstTick() {
    configuration.damaged.Subscribe(this, &PlayerHomeBase::OnDamaged);
}

void PlayerHomeBase::OnDestroy() {
    configuration.damaged.Unsubscribe(this, &PlayerHomeBase::OnDamaged);
    DamageableBehaviour::OnDestroy();
}

void PlayerHomeBase::OnDamaged(Core::Health::HealthChangeInfo info) {
    // The attack particles and sound join here with the presentation components.
}

}  // namespace TowerDefense::Level
