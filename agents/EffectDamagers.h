#pragma once
#include "platform/core/engine.h"

namespace TowerDefense::Agents {

// On a shot: slows the agent it hits (and that survives) for ContinuedTime seconds.
class SlowDamager : public engine::Component {
public:
    float slowFactor = 1;  // multiplier of movement speed: 0 stops, 1 does not slow
    float ContinuedTime = 0;
    const engine::Template* slowFxTemplate = nullptr;
};

// On a hitscan shot: poisons the agent it hits (and that survives), every DotTime seconds for
// ContinuedTime seconds, with DamageMultiple times the hit's damage per tick.
class PoisoningDamager : public engine::Component {
public:
    float DamageMultiple = 0;
    float ContinuedTime = 0;
    float DotTime = 1;
    const engine::Template* slowFxTemplate = nullptr;
};

}  // namespace TowerDefense::Agents
