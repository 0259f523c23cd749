#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "foundations/Timer.h"
#include "platform/core/engine.h"

namespace Core::Health {
class DamageableBehaviour;
}
namespace TowerDefense::Towers {
class Tower;
}

namespace TowerDefense::Agents {

// A timed boost on a tower (added by its badges): it ends when its timer elapses or the tower
// is removed, and listens to the tower's removal exactly once for its whole life.
class TowerEffect : public engine::Component {
public:
    std::optional<Core::Utilities::Timer> m_Timer;
    engine::Ref<Towers::Tower> m_tower;
    engine::Ref<Core::Health::DamageableBehaviour> m_damageableBehaviour;

    void ResetAgent();
    void RemoveSlow(float) { ResetAgent(); }
    void OnTick() override;
    // The pooled visual this effect shows on its tower, or null.
    const engine::Entity* visual() const { return m_SlowFx.get(); }

protected:
    // The part every Initialize shares: remember the hosts, start or restart the timer, show
    // the visual and listen to the host's removal (once).
    void Begin(float ResetTim, Towers::Tower* tower, Core::Health::DamageableBehaviour* host,
               const engine::Template* fxTemplate, const glm::vec3& position, float scale);
    // Undo the boost on the tower (which still exists).
    virtual void Restore(Towers::Tower& tower) = 0;

private:
    void OnRemoved(Core::Health::DamageableBehaviour* host);
    engine::Ref<engine::Entity> m_SlowFx;
    engine::Subscription m_RemovedSub;
    bool m_Ended = false;
};

// Raises the fire rate of the tower's level; repeated applications multiply again.
class AgentFiringSpeed final : public TowerEffect {
public:
    void Initialize(float Promote, float ResetTim, Towers::Tower* tower,
                    Core::Health::DamageableBehaviour* damageableBehaviour,
                    const engine::Template* slowfxTemplate, const glm::vec3& position,
                    float scale);

protected:
    void Restore(Towers::Tower& tower) override;
};

// Raises the tower's damage from its saved copies; repeated applications do not compound.
class AgentUplift final : public TowerEffect {
public:
    void Initialize(float Promote, float ResetTim, Towers::Tower* tower,
                    Core::Health::DamageableBehaviour* damageableBehaviour,
                    const engine::Template* slowfxTemplate, const glm::vec3& position,
                    float scale);

protected:
    void Restore(Towers::Tower& tower) override;
};

}  // namespace TowerDefense::Agents
