#pragma once
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

// The info block of a tower at one of its levels. Every label may be absent.
class TowerInfoDisplay : public engine::Component {
public:
    engine::Ref<engine::Label> towerName, description, dps, level, health, dimensions,
        upgradeCost, sellPrice;
    engine::Ref<engine::Label> range;  // the reach the tower's ring shows

    void Show(const Towers::Tower* tower);
    // Nothing for a level at or past the tower's number of levels.
    void Show(const Towers::Tower* tower, int levelOfTower);
    // Sets the text when the label exists.
    static void DisplayText(engine::Label* text, const std::string& value);

    // The figures the block shows, as the player reads them.
    static std::string DpsText(const Towers::Tower& tower);
    static std::string RangeText(const Towers::Tower& tower);
};

// The selected tower's panel: its info, the sale (two steps: 出售, then 确认出售) and the
// upgrade when the tower has a next level. It follows the tower on screen and sits beside it,
// never over it, inside the screen.
class TowerUI : public engine::Component {
public:
    // --- authored ---
    engine::Ref<engine::Label> towerName, description, upgradeDescription;
    engine::Ref<engine::Button> sellButton, upgradeButton;
    engine::Ref<engine::Button> sellConfirmButton, closeButton;
    engine::Ref<engine::Label> sellLabel, upgradeLabel;
    engine::Ref<TowerInfoDisplay> towerInfoDisplay;
    engine::Ref<engine::UiRect> panelRectTransform;
    std::vector<engine::Ref<engine::Entity>> confirmationButtons;
    float towerGap = 150;  // canvas units between the tower and the panel's near edge
    float topReserved = 200;   // the band over the battle, kept clear
    float bottomReserved = 0;  // what the screen's bottom panel covers, avoided when possible

    // --- state ---
    engine::Ref<engine::Camera> m_GameCamera;
    engine::Ref<Towers::Tower> m_Tower;
    engine::Ref<engine::Canvas> m_Canvas;

    void Show(Towers::Tower* tower);
    void Hide();
    void UpgradeButtonClick();
    void SellButtonClick();
    // The sale's first step: shows the confirmation in place of the sell button.
    void AskSellConfirmation();
    void OnUISelectionChanged(Towers::Tower* tower);
    void OnGameUIStateChanged(GameUI::State oldState, GameUI::State newState);
    void OnCurrencyChanged();
    void AdjustPosition();
    bool isShown() const;
    Towers::Tower* shownTower() const { return m_Tower.get(); }

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnLateTick() override;
    void OnDeactivate() override { m_CurrencySub.Reset(); }
    void OnDestroy() override;

private:
    void RefreshUpgrade();
    void ShowConfirmations(bool shown);
    engine::Subscription m_SelectionSub, m_StateSub, m_CurrencySub;
    engine::Subscription m_SellSub, m_SellConfirmSub, m_UpgradeSub, m_CloseSub;
};

}  // namespace TowerDefense::UI
