#pragma once
#include <glm/glm.hpp>
#include <string>

namespace content {

// The screen point of a named place of the current level, as the main camera sees it now:
// "bench:N" (the N-th bench slot), "pad:N" (the N-th battle position), "sell" (the sell
// zone), "buy" (the buy control). False with `why` set for an unknown or absent place.
// "widget:NAME" is the centre of the shown widget of that entity name (a button of the HUD,
// the pause menu or the settings: "widget:Pause", "widget:Settings", "widget:Switch").
bool ScreenPointOfPlace(const std::string& name, glm::vec2& out, std::string& why);

// The text a player reads on the shown widget NAME (its label, or its first child's: a
// button's caption). False with `why` set when no such widget is shown.
bool TextOfWidget(const std::string& name, std::string& text, std::string& why);

}  // namespace content
