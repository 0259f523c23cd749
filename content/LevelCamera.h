#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "platform/core/entity.h"

namespace content {

// The level's camera entity: the camera with its rig and starting state, the input schemes
// and their switcher. The build-flow controller joins it (its pointer rays come from this
// camera). The input controller goes on an entity of its own, created first, so that the
// schemes find it when they switch on. `mapMin` / `mapMax` are the x, z corners of the
// region the view must stay within.
engine::Entity* BuildLevelCamera(glm::vec2 mapMin, glm::vec2 mapMax);
// Places the camera and sets the rig's zoom range for a map of these corners (again when
// more of the level, such as its placement areas, is known). With `clearOfConsole` (a floor
// z, say the bench's near edge), the map reaches down far enough that, at the furthest zoom,
// the main screen's bottom bar does not cover the floor from there up.
void FitLevelCamera(engine::Entity& camera, glm::vec2 mapMin, glm::vec2 mapMax,
                    std::optional<float> clearOfConsole = std::nullopt);

}  // namespace content
