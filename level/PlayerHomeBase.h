#pragma once
#include <vector>

#include "health/DamageableBehaviour.h"

namespace engine {
class ParticleSystem;
}
namespace TowerDefense::Towers {
class RandomAudioSource;
}
namespace TowerDefense::Agents {
class Agent;
}

namespace TowerDefense::Level {

// The damageable the enemies try to reach. It charges up (particles, sound) while attackers
// are inside its trigger volume and shows each hit it takes.
class PlayerHomeBase : public Core::Health::DamageableBehaviour {
public:
    engine::Ref<engine::ParticleSystem> chargePfx;
    engine::Ref<TowerDefense::Towers::RandomAudioSource> chargeSound;
    engine::Ref<engine::ParticleSystem> attackPfx;
    engine::Ref<TowerDefense::Towers::RandomAudioSource> attackSound;
    // Each agent inside with the token that hears it removed; dropping the entry stops listening.
    struct AgentInside {
        engine::Ref<TowerDefense::Agents::Agent> agent;
        engine::Subscription removedSub;
    };
    std::vector<AgentInside> m_CurrentAgentsInside;
    engine::Subscription m_DamagedSub;

    void OnBeforeFirstTick() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    virtual void OnDamaged(Core::Health::HealthChangeInfo info);

    void RemoveTarget(TowerDefense::Agents::Agent* agent);
    void OnAgentRemoved(Core::Health::DamageableBehaviour* targetable);
};

}  // namespace TowerDefense::Level
