#pragma once
#include "platform/core/entity.h"

namespace content {

// The home base's look and sound: its health bar, a flag that turns on its roof, a warning
// glow and alarm while attackers stand at its door, a burst and a blow when it is hurt, sounds
// by the size of the blow, and a collapse when it falls.
void DressHomeBase(engine::Entity& home);

}  // namespace content
