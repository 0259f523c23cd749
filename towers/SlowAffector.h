#pragma once
#include <string>

#include "platform/audio/audio.h"
#include "platform/render/effects.h"
#include "towers/Affectors.h"

namespace TowerDefense::Affectors {

// Slows every agent that enters its targetter's range, for a second after it entered.
class SlowAffector : public PassiveAffector {
public:
    float slowFactor = 0.5f;
    std::string slowFactorFormat = "<b>Slow Factor:</b> {0}";
    engine::Ref<engine::ParticleSystem> enterParticleSystem;
    const engine::Template* slowFxTemplate = nullptr;
    engine::Ref<engine::AudioSource> audioSource;

    void OnCreate() override;

protected:
    void OnTargetEntersRange(Core::Health::Targetable* other);
    void OnTargetExitsRange(Core::Health::Targetable* other);

private:
    engine::Subscription m_EntersSub;
    engine::Subscription m_ExitsSub;
};

}  // namespace TowerDefense::Affectors
