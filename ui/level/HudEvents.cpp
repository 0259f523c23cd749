/*
 * Holds each event in a function-local static, created on first call and shared by all callers.
 */
#include "ui/level/HudEvents.h"

namespace TowerDefense::UI {

engine::Event<const std::string&>& HudEvents::bannerShown() {
    static engine::Event<const std::string&> e;
    return e;
}

engine::Event<bool, int>& HudEvents::endScreenShown() {
    static engine::Event<bool, int> e;
    return e;
}

}  // namespace TowerDefense::UI
