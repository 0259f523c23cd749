#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundations/Timer.h"
#include "level/LevelWaveData.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/time_control.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace TowerDefense::UI {

class MainUI;

// One level on the path.
class MainUiItem : public engine::Component {
public:
    engine::Ref<engine::Label> m_Level;
    engine::Ref<engine::Entity> m_Use;       // the current-level marker
    engine::Ref<engine::Entity> m_boss;      // boss icon
    engine::Ref<engine::Entity> m_bossTips;  // boss-challenge prompt; its button calls Boss

    void UpdateUi(const Level::LevelWaveData& data, int index);
    void IsBoss(bool isBoss);
    void Boss();
};

// The offline income dialog.
class OffLineRewarUi : public engine::Component {
public:
    engine::Ref<engine::Label> m_Gold;
    void InitUi(int AddGold);
    void CloseUi();
    // Doubles the offline income (after a video when adverts are on).
    void Reward2B();
};

// The purchase panel: gold, city level, the price of the next tower and the buy button.
class Console : public engine::Component {
public:
    engine::Ref<engine::Label> m_GoldCoinText, m_CityLevelText, m_PurchaseTowerCost;

    void OnBeforeFirstTick() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void purchaseTower();
    void UpdateGoldCoinText();
    void UpdataCityLevelText();
    void UpdataPurchaseTowerCostText();
    void UpdataCityLevel();
    void UpdataLevel();

private:
    void Subscribe();
    engine::Subscription m_GoldSub, m_CitySub, m_LevelSub;
    bool m_Started = false;
};

// The main screen over the battle: the level path with its boss marks, coins flying to the
// counter, the three boost timers and their buttons, the dialogs it opens.
class MainUI : public engine::Component {
public:
    // The main screen's entity name, by which the profile and the path items find it.
    static constexpr const char* kEntityName = "MainUI";
    static MainUI* Find();

    // --- authored ---
    std::vector<engine::Ref<MainUiItem>> m_MainUiItemList;  // six, index 2 is the current
    engine::Ref<engine::Entity> m_AnimatorWIn;              // level-cleared banner
    engine::Ref<engine::Entity> m_Coin_01;                  // the flying coin, copied
    int Coin = 10;
    engine::Ref<engine::Label> m_ProfitTimeText, m_ActTimeText, m_AutoTimeText;
    engine::Ref<engine::Entity> m_SetMenuUi;
    engine::Ref<OffLineRewarUi> m_OffLineRewarUi;
    engine::Ref<engine::Entity> m_NoTOpenUi;
    engine::Ref<engine::Entity> m_newTowerUI;  // tower roster (comes with the tower screens)
    engine::Ref<engine::Entity> m_ShopUI;      // shop (comes with the shop)
    bool isBossBtn = false;

    // --- run time ---
    std::vector<engine::Ref<engine::Entity>> m_Coin_01List;
    engine::Ref<engine::UiRect> m_GameUi;  // the coin counter "new_myCoin"
    std::unique_ptr<Core::Utilities::Timer> m_Timer;      // 60 s save
    std::unique_ptr<Core::Utilities::Timer> m_TimerText;  // 1 s countdown

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnActivate() override;
    void OnDeactivate() override;

    // Buttons.
    void OpenTowerUI();
    void OpenShop();
    void OpenSetMenuUi();
    void OpenNoTOpenUi();
    void CloseNoTOpenUi();
    void ActivationProfit();
    void ActivationAct();
    void ActivationAutoTime();

    // Profile and purse events.
    void UpdataLevelCompletion();
    void UpdataBossLevelCompletion();
    void LevelWin();
    void LevelBossWin();
    void LevelLose();
    void OpenOffLineReward(int AddGlod);
    void OnCurrencyChanged(engine::Transform* source);

    void ClearCoin();
    void SetCoin(const glm::vec3& position);
    // "{0:00}:{1:00}:{2:00}" of hours, minutes and seconds (hours may take more digits).
    static std::string GetTime(float SpendTime);
    glm::vec3 WorldPointToUILocalPoint(const glm::vec3& point) const;
    void InitLevelUiListPlayer(bool Lose, int level);
    void playerLevelList(bool isWin);
    void SaveTime();
    void UpdataTime();
    void OpenGuideList7();
    void OpenGuideList10();

    // Coins in flight now.
    int coinsInFlight() const;

private:
    void Subscribe();
    void HideBossTips();
    const Level::LevelWaveData* Row(int n) const;
    int CurrentIndex() const;
    std::vector<engine::Subscription> m_Subs;
    engine::Ref<engine::Entity> m_SubscribedPurse;
    bool m_Started = false;
    float m_CountdownStep = 0;
};

}  // namespace TowerDefense::UI
