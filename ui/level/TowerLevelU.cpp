/*
 * Writes a tower's level into a world label and switches the label's display through its own
 * entity; UpdataUi shows it after writing, so hiding is left to Show(false).
 */
#include "ui/level/TowerLevelU.h"

#include "towers/Tower.h"

namespace TowerDefense::UI {

void TowerLevelU::OnCreate() {
    if (!label.get()) label = GetComponent<engine::WorldLabel>();
}

void TowerLevelU::UpdataUi(const Towers::Tower* tower) {
    if (!tower) return;
    if (!label.get()) label = GetComponent<engine::WorldLabel>();
    // A currentNewLevel of 0 reads "Lv.1" with the default format.
    if (engine::WorldLabel* l = label.get()) l->text = format + std::to_string(tower->currentNewLevel + 1);
    Show(true);
}

void TowerLevelU::Show(bool shown) {
    entity().SetActive(shown);
}

}  // namespace TowerDefense::UI
