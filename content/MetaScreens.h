#pragma once

namespace TowerDefense::UI {
class ShopUI;
class SetMenuUi;
class RewardUI;
class unlockedUI;
}  // namespace TowerDefense::UI

namespace content {

// The dialogs the main screen opens over the battle: the shop, the reward popup (one reward
// per tap, then the list), the unlock announcement and the settings launcher. They sit on
// their own canvas above the main screen and below the pause menu and settings panel.
struct MetaScreens {
    TowerDefense::UI::ShopUI* shop = nullptr;
    TowerDefense::UI::SetMenuUi* setMenu = nullptr;
    TowerDefense::UI::RewardUI* reward = nullptr;
    TowerDefense::UI::unlockedUI* unlocked = nullptr;
};
MetaScreens BuildMetaScreens();

// The shop's materials offers, as the buttons carry them ("amount-price").
inline constexpr const char* kMaterialOffers[] = {"200-20", "1000-90", "5000-400"};

}  // namespace content
