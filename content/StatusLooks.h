#pragma once
#include "platform/core/entity.h"

namespace content {

// The recipe of the one pooled visual of the timed effects (slow, freeze, poison, a tower's
// uplift and inspire): the build flow's slow-effect template, also carried by the slowing and
// poisoning shots and the slowing tower (Shots().statusEffect). It shows what its host suffers
// or enjoys (StatusEffectLook).
void BuildStatusEffect(engine::Entity& e);

}  // namespace content
