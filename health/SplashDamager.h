#pragma once
#include <array>

#include "health/Alignment.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace Core::Health {

class Targetable;

// An area hit around a shot when it touches anything: every targetable within attackRange
// takes the full amount (no fall-off). With a Damager on the shot the amount is the profile's
// tower damage times damageAmount, else damageAmount itself.
class SplashDamager : public engine::Component {
public:
    static constexpr int kBufferSize = 64;

    float attackRange = 0.6f;
    float damageAmount = 0;
    int mask = engine::kAllLayers;
    const Core::Health::IAlignmentProvider* alignment = nullptr;

    float damage() const { return damageAmount; }
    const Core::Health::IAlignmentProvider* alignmentProvider() const { return alignment; }

    void OnContact(const engine::Contact& contact) override;

    // Shared by every splash; used only inside one call.
    static std::array<engine::Collider*, kBufferSize> s_Enemies;

private:
    static std::array<engine::Ref<Targetable>, kBufferSize> s_Targets;
};

}  // namespace Core::Health
