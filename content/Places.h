#pragma once
#include <glm/glm.hpp>
#include <string>

namespace content {

// The screen point of a named place of the current level, as the main camera sees it now:
// "bench:N" (the N-th bench slot), "pad:N" (the N-th battle position), "sell" (the sell
// zone), "buy" (the buy control). False with `why` set for an unknown or absent place.
bool ScreenPointOfPlace(const std::string& name, glm::vec2& out, std::string& why);

}  // namespace content
