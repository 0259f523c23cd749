#pragma once
#include <string>

#include "platform/core/engine.h"
#include "platform/core/render_data.h"

namespace TowerDefense::Towers {
class Tower;
}

namespace TowerDefense::UI {

// The level label of one placement area: the tower's level plus one, above the slot.
class TowerLevelU : public engine::Component {
public:
    engine::Ref<engine::WorldLabel> label;  // the same entity's when empty
    std::string format = "Lv.";

    void UpdataUi(const Towers::Tower* tower);
    void Show(bool shown);

    void OnCreate() override;
};

}  // namespace TowerDefense::UI
