#pragma once
#include <string>

#include "platform/core/event.h"

namespace TowerDefense::UI {

// What the battle's interface has just shown the player, for whoever keeps a record of a run
// (the headless report): a banner's text, and the end screen's result with its stars.
struct HudEvents {
    static engine::Event<const std::string&>& bannerShown();
    static engine::Event<bool, int>& endScreenShown();  // won, stars
};

}  // namespace TowerDefense::UI
