#pragma once
#include <vector>

#include "foundations/Poolable.h"
#include "platform/render/effects.h"

namespace TowerDefense::Effects {

// A pooled effect whose particle systems and trails are switched on and off as a whole: off
// while it waits in its pool, on while it is out.
class PoolableEffect : public Core::Utilities::Poolable {
public:
    void OnCreate() override;
    void TurnOnAllSystems();
    void TurnOffAllSystems();
    // Stops emitting; particles already out finish their lives.
    void StopAll();
    void Repool() override;

    bool effectsEnabled() const { return m_EffectsEnabled; }

    std::vector<engine::Ref<engine::ParticleSystem>> m_Systems;
    std::vector<engine::Ref<engine::TrailRenderer>> m_Trails;

private:
    bool m_EffectsEnabled = true;
};

}  // namespace TowerDefense::Effects
