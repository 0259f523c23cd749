#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

class GameManager;

namespace TowerDefense::Towers {
class Tower;
}
namespace TowerDefense::Level {
class LevelManager;
}

namespace TowerDefense::UI {

// One tower of the level's library on the side bar: its icon and the price of a purchase. A
// tap buys (a random tower, like the purchase button); dragged off the button it carries this
// tower's ghost, bought where it is dropped. A tower the player cannot buy yet (its type is
// locked, or another model of its type is the one in use) shows the lock and takes no press.
class TowerSpawnButton : public engine::PointerHandler {
public:
    TowerSpawnButton()
        : PointerHandler(static_cast<uint32_t>(engine::PointerEventKind::Drag)) {}

    // --- authored ---
    engine::Ref<engine::Label> buttonText;
    engine::Ref<engine::Image> towerIcon;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Image> energyIcon;
    engine::Ref<engine::Image> lockIcon;
    engine::Color energyDefaultColor{1, 1, 1, 1};
    engine::Color energyInvalidColor{1, 0.35f, 0.35f, 1};

    // --- state ---
    engine::Ref<const Towers::Tower> m_Tower;
    // The purse is the level's for the life of its scene; it is reached through the level.
    engine::Ref<Level::LevelManager> m_Level;
    engine::Ref<engine::UiRect> m_RectTransform;

    engine::Event<const Towers::Tower*> buttonTapped;
    engine::Event<const Towers::Tower*> draggedOff;

    void InitializeButton(const Towers::Tower* tower);
    void UpdateButton();
    void OnClick();
    // Whether the player can buy this very tower now (its type unlocked, the model in use).
    static bool IsPurchasable(const Towers::Tower& tower, const GameManager* profile);
    bool purchasable() const { return m_Purchasable; }

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnDrag(engine::PointerEvent& e) override;
    void OnTick() override;
    void OnDestroy() override;

private:
    engine::Subscription m_CurrencySub, m_ClickSub;
    bool m_Purchasable = false;
    int m_ShownPrice = -1;
};

// The battle's side bar: a button per tower of the level's library, and, only with the
// developer tools switched on (an option of the app, off by default), the developer's buttons:
// start the wave, add gold, the debug grant and the profile reset. The reset asks twice: the
// first press arms it and shows the warning, a second press within confirmSeconds wipes the
// profile; anything else lets it lapse.
class BuildSidebar : public engine::Component {
public:
    // --- authored ---
    const engine::Template* towerSpawnButton = nullptr;
    engine::Ref<engine::Entity> buttonParent;  // where the tower buttons go (own entity if unset)
    engine::Ref<engine::Label> clearSaveLabel;
    float confirmSeconds = 3.0f;  // real seconds
    int addCurrencyAmount = 1000;

    // Developer tools in the level scene: set by the app (--developer); off by default.
    static void EnableDeveloperTools(bool enabled);
    static bool developerTools();

    void OnButtonTapped(const Towers::Tower* tower);
    void OnButtonDraggedOff(const Towers::Tower* tower);
    // The developer's operations: each does nothing (and logs it) with the tools off.
    void StartWaveButtonPressed();
    void AddCurrency(int amount);
    void AddCurrencyButtonPressed() { AddCurrency(addCurrencyAmount); }
    // First press arms, second press within confirmSeconds resets the profile. True when the
    // profile was reset.
    bool ClearSave();
    void Debug_AddTowerFragments();
    bool clearSaveArmed() const { return m_ClearArmed; }

    std::vector<TowerSpawnButton*> buttons() const;

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override;

private:
    bool Allowed(const char* what) const;
    void Disarm();
    struct Listened {
        engine::Ref<TowerSpawnButton> button;
        engine::Subscription tapped, dragged;
    };
    std::vector<Listened> m_Buttons;
    bool m_ClearArmed = false;
    double m_ClearArmedAt = 0;
    std::string m_ClearLabelText;
};

}  // namespace TowerDefense::UI
