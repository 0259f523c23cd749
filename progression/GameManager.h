#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agents/AgentConfiguration.h"
#include "level/LevelList.h"
#include "platform/core/event.h"
#include "progression/GameDataStore.h"
#include "progression/GameManagerBase.h"
#include "progression/ProfileRecords.h"
#include "progression/RandomRewardData.h"
#include "progression/TimeHelpers.h"
#include "progression/TowerBadgeData.h"
#include "progression/TrustedClock.h"

namespace Core::Health {
class Damageable;
}
namespace Core::Health {
class Targetable;
}
namespace TowerDefense::Towers {
class TowerLibrary;
class TowerLevel;
}  // namespace TowerDefense::Towers
namespace TowerDefense::UI {
class MainUI;
}

// The persistent player profile. Everything the player earns is kept in the preferences
// store under fixed keys and written at the moment it changes; the volumes and completed
// levels live in the encrypted save file of the base. It survives scene loads; a later
// scene's copy removes itself after its creation step (which still runs in full).
class GameManager
    : public Core::Game::GameManagerBase<GameManager, TowerDefense::Game::GameDataStore> {
public:
    // --- authored ---
    const Core::Game::LevelList* levelList = nullptr;
    std::vector<const TowerDefense::Agents::AgentConfiguration*> AgentConfigurationList;

    // --- state (defaults on construction) ---
    std::map<std::string, const TowerDefense::Agents::AgentConfiguration*>
        AgentConfigurationDictionary;
    int m_level = 0;
    int m_GoldCoin = 16;
    int m_UrbanMaterials = 0;
    int m_PrestigeBadge = 0;
    int m_LearningFragments = 0;
    int mJobFragments = 0;
    int mJobLevel = 7;
    std::map<std::string, int> TowerFragmentsDictionary;
    int m_CityLevel = 1;
    std::string UnlockTowerList;
    std::map<int, TowerData> TowerDataDictionary;
    std::string TowerDataString;
    std::map<int, TowerBadge> TowerBadgeList;
    int TowerBadgeNum = 0;
    std::map<int, std::map<int, TowerBadgeLattice>> TowerBadgeLatticeDictionary;
    std::map<int, TowerDefense::Game::TowerBadgeData> TowerBadgeDataDictionary;
    // How often each attack-badge effect fired (by sub-type), for the run's report.
    std::map<int, int> BadgeEffectsFired;
    std::map<std::string, TowerScienceData> TowerScienceDataDictionary;
    std::map<int, TowerChoiceData> TowerChoiceDataDictionary;
    int Profit = 1;
    float ProfitTime = 0;
    std::string ProfitTimeString;
    float ActTime = 0;
    std::string ActTimeString;
    float AutoTime = 0;
    std::string AutoTimeString;
    std::string OffLineTime;
    float m_OffLineTimeaddGlod = 0;
    std::string masonryBoxTime;
    int masonryboxNum = 0;
    std::string XDBoxTime;
    int XDBoxNum = 0;
    std::string SupBoxTime;
    // When each box was last opened on the steady timeline (its cool-down runs on it).
    std::string masonryBoxSteadyTime, XDBoxSteadyTime;
    int masonry = 0;
    bool isMusicActivate = true;
    bool isSoundActivate = true;
    bool isHFps = true;
    bool isActText = true;
    bool IsNextBoss = false;
    std::map<int, guideData> m_guideDictionary;
    std::map<int, TowerDefense::Game::RandomRewardData> RandomRewardDataDictionary;
    int RandomRewardDataDictionaryId = 0;
    std::vector<TowerDefense::Game::RewardData> RewardDataList;
    // The main screen, found by its entity name when first needed.
    engine::Ref<TowerDefense::UI::MainUI> m_MainUI;

    // --- change notifications ---
    engine::Event<> UpdataCityLevel, UpdataLevel, UpdataUrbanMaterials, UpdataTowerLevel,
        UpdataJobLevel, UpdataSwitchTower, UpdataLevelCompletion, UpdataBossLevelCompletion,
        UpdataEquipmentBadge, UpdataAddLevelBadge, UpdataLevelWin, UpdataLevelBossWin,
        UpdataLevelLose, UpdatamasonryBox, UpdataShopingUrbanMaterials;
    engine::Event<int> OpenOffLineReward;
    // After the saved towers were re-created at level start: how many came back.
    engine::Event<int> TowersRestored;
    // The saved towers read at level start, before they are re-created (empty otherwise).
    std::vector<TowerData> TowerDataList;

    // The start-up sequence: screen kept awake, the base's creation step (singleton, save
    // file), the four switches, then the loaders.
    void OnCreate() override;

    // --- loading ---
    void LoadGameData();
    // The gold the store holds for the purse to start from (a missing or negative value: 16).
    static int SavedGoldCoin();
    void LoadAgentConfiguration();
    // Null (and an error logged) for a name no configuration carries.
    const TowerDefense::Agents::AgentConfiguration* GetAgentConfiguration(
        const std::string& name) const;
    void LoadTowerData();

    // --- saving: each writes at once ---
    void SaveGoldCoin(int GoldCoin);
    void SaveLeveIndex(int level);
    void SaveReward();
    void SaveMasonry();
    void SaveProfit();
    void SaveActTime();
    void SaveAutoTime();
    void SaveOffLineTime();
    void SaveRandomReward(const std::string& name);
    void SaveTowerScience(const std::string& name);
    void SaveTowerChoiceData(int level, int Index);
    // --- towers standing on the field, by instance id (GameManagerTowers.cpp) ---
    void AddTower(TowerDefense::Towers::Tower* tower);
    void DelTower(TowerDefense::Towers::Tower* tower);
    void SignDelTower(TowerDefense::Towers::Tower* tower);

    // --- models per type, fragments and tower science (GameManagerTowers.cpp) ---
    int GetTowerChoiceId(int level) const;
    const TowerDefense::Towers::Tower* GetTowerChoiceIndex(int level) const;
    void SwitchTower(const std::string& TowerName);
    int GetTowerFragments(const std::string& TowerName) const;
    TowerScienceData* GetTowerScienceData(const std::string& TowerName);
    int GetTowerScienceStarLevel(const std::string& TowerName) const;
    int GetTowerScienceTypeLevel(const std::string& TowerName) const;
    bool GetUnlockTower(const std::string& TowerName) const;
    void UnlockTowerScience(const std::string& TowerName);
    void InitUnlockTowerScience();
    // The cost of the next star: fragments and urban materials.
    static void GetTowerFragment(int& useTowerFragment, int& UrbanMaterials,
                                 const TowerScienceData& data);
    void GetTowerFragmentToName(int& useTowerFragment, int& UrbanMaterials,
                                const std::string& TowerName) const;
    // False (nothing charged, no event) when the promotion is refused.
    bool PromoteTowerScienceLevel(const std::string& TowerName);
    int GetTotalStarLevel(int TypeLevel) const;
    int GetDegreeUnlock() const;
    void Debug_AddTowerFragments();
    static std::string FragmentKey(const std::string& towerName) {
        return "TowerFragmentsDictionary" + towerName;
    }
    static std::string ScienceKey(const std::string& towerName) {
        return "TowerScienceDataDictionary" + towerName;
    }

    // --- damage of towers (GameManagerTowers.cpp) ---
    void TowerDamageSimplif(TowerDefense::Towers::Tower* tower, float& SimplifyDamage,
                            int& SimplifyMagnitude) const;
    void UpdateTowerSimplify();
    // Writes the badge fields of the tower from the slots of its type and applies the
    // attribute badges and the secondary attributes (GameManagerBadges.cpp).
    void UpdateTowerBadgeBuff(TowerDefense::Towers::Tower* tower);
    // Every attribute buff the badges of a tower type give, in the order they apply: a slot's
    // attribute badge, or the secondary attribute of its skill or attack badge.
    void ForEachAttributeBuff(int TypeLevel,
                              const std::function<void(TowerBadgeSubTpye, float)>& apply);
    // What the type's range badges multiply a tower's reach by (1 with none).
    float RangeBuffFactor(int TypeLevel);
    static void GetStarLevel(int TypeLevel, int statLevel, int& StarLevelMagnitude,
                             int& StarLevelDamag);
    TowerDefense::Towers::TowerLevel* GetTowerData(const std::string& towerName) const;
    // The damage of one hit of that tower, in the enemy's magnitude.
    float GetTowerDamage(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                         bool& isCrit, Core::Health::Damageable& configuration,
                         const Core::Health::Targetable* Enemy);
    // The extra damage of the tower's attack badge for one hit, in the enemy's magnitude; it
    // may also freeze or slow the enemy or raise the tower for a while.
    float TowerBadgeBuffTrigger(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                                bool& isCrit, Core::Health::Targetable* Enemy);
    // An amount of a tower of magnitude m as the enemy of magnitude EMagnitude counts it.
    static float IntoEnemyMagnitude(float v, int m, int EMagnitude, float enemyMaxHealth,
                                    int& Magnitude);
    void SaveTowerData(const TowerData& data);
    void DelTowerData(int id);
    void updataTowerDataString();
    // --- badges (GameManagerBadges.cpp) ---
    void LoadTowerBadgeData();
    const TowerDefense::Game::TowerBadgeData* GetTowerBadgeData(int id) const;
    TowerBadgeLattice* GetTowerBadgeLattice(int TowerLevelType, int levelIndex);
    // The placed badge in the slot, or none (an empty slot, or one naming a missing badge).
    TowerBadge* BadgeInSlot(int TowerLevelType, int levelIndex);
    bool IsBadgeAtTopLevel(const TowerBadge& badge) const;
    void EquipmentBadge(int TowerLevelType, int levelIndex, int TowerBadgeIndex);
    void UnsealBadge(int TowerLevelType, int levelIndex);
    // Feeds the listed badges to the slot's badge; placed badges and the slot's own are not
    // consumed, and a badge at its top level takes nothing.
    void TowerBadgeAddLevel(int TowerLevelType, int levelIndex,
                            const std::vector<TowerBadge>& AddScreenList);
    void SaveTowerBadgeList();
    void SaveTowerBadgeLattice(int TowerLevelType, int levelIndex);
    // Resets the profile's progress (what it leaves untouched is listed in GameManager.cpp),
    // the tower keys of every tower of the library given (the level's when none is).
    void ClearSave(const TowerDefense::Towers::TowerLibrary* library = nullptr);

    // --- boosts, offline income (GameManagerBoosts.cpp) ---
    void ActivationProfit(float addTime);
    void ActivationActTime(float addTime);
    void ActivationAutoTime(float addTime);
    // Settles the income earned while the game was closed.
    void OffLineReward();
    // Pays the last offline income again, doubled, once.
    void OffLineReward2B();

    // --- settings switches ---
    void ControlMusicSwitch(bool isActivate);
    void ControlSoundSwitch(bool isActivate);
    void ControlisActTextSwitch(bool isActivate);
    void ControlisHFpsSwitch(bool isActivate);
    void SetgameMixer();
    void InitControlMusicSwitch();
    void UpdateSetFps();

    // --- guide steps (registered by the guide component) ---
    bool OpenGuideList(int index);
    bool GetGuide(int index) const;
    void EndGuideList(int index);
    void CloseGuideList(int index);
    void OpenGuideList1();
    // Whether a step of the guide is on screen now. The guide's other hints (the battle's
    // goal overlay) wait for it, so that the player meets one guide at a time.
    bool IsGuideStepShown() const;
    // The guide's step when a level starts (after the tower restore): opens the step the
    // saved level number asks for, and completes the building phase unless level 0's guide
    // is waiting for the player.
    void GuideLevelStart();
    // The build flow paused: the main screen's flying coins are hidden.
    void ClearGold();

    // --- city and job levels, shop (GameManagerEconomy.cpp) ---
    bool IsAddLevelCity() const;
    void AddLevelCity();
    bool isJobLevelMax() const;
    bool IsAddJobLevel() const;
    void AddJobLevel();
    void ShopingUrbanMaterials(int add, int smasonry);
    // The shop's form: "add-smasonry"; any other text does nothing.
    void ShopingUrbanMaterials(const std::string& text);
    bool IsmasonryBox() const;
    void masonryBox();
    bool IsDBBox() const;
    void BDBox(int id);
    bool isFYBox() const;
    void FYBox(int id);
    int issupBox() const;
    void supBox(int id);
    // What the shop's count-downs show, on the timeline each rule reads, so a label never
    // disagrees with its button: seconds until a free box's cool-down ends (t + 300 - now,
    // negative once it has ended; none for a box never opened), and seconds until the supply
    // box is free again (never below 0).
    std::optional<std::int64_t> masonryBoxCoolDownLeft() const;
    std::optional<std::int64_t> XDBoxCoolDownLeft() const;
    std::int64_t supBoxWaitLeft() const;

    // Restores the towers saved from the last run, then lets the level start.
    void InitTowerData();

    // --- rewards (GameManagerRewards.cpp) ---
    void LoadRandomRewardData();
    void RewardClear();
    void FixedReward(int level);
    void RandomReward(int id, bool isbox, bool isFJ);
    // Whether a reward dialog will show the last grant (it then opens 2 s later). Without a
    // dialog (headless play) the answer is false, so the level goes on by itself.
    bool UpdataRewardUi();
    void OpenRewardUI();
    void OpenBoxRewardUI();

    // --- level results ---
    void LevelEnd() { UpdataLevelCompletion.Raise(); }
    void LevelBossEnd() { UpdataBossLevelCompletion.Raise(); }
    void LevelWin() { UpdataLevelWin.Raise(); }
    void LevelBossWin() { UpdataLevelBossWin.Raise(); }
    void LevelLose() { UpdataLevelLose.Raise(); }

    // --- level results in the save file ---
    void CompleteLevel(const std::string& levelId, int starsEarned);
    bool IsLevelCompleted(const std::string& levelId) const;
    int GetStarsForLevel(const std::string& levelId) const;
    const Core::Game::LevelItem* GetLevelForCurrentScene() const;

    // --- accessors ---
    int GetGoldCoin() const { return m_GoldCoin; }
    int GetJobLevel() const { return mJobLevel; }
    int GetLevelIndex() const { return m_level; }
    int GetUrbanMaterials() const { return m_UrbanMaterials; }
    int GetJobFragments() const { return mJobFragments; }
    int GetLevelCity() const { return m_CityLevel; }
    int GetPrestigeBadge() const { return m_PrestigeBadge; }
    std::map<int, TowerData>& GetTowerDataDictionary() { return TowerDataDictionary; }
    std::map<int, TowerBadge>& GetTowerBadgeList() { return TowerBadgeList; }
    std::map<int, guideData>& GetguideDictionary() { return m_guideDictionary; }

    // --- time helpers ---
    static std::int64_t GetTimeStamp(bool bflag) { return TowerDefense::Game::GetTimeStamp(bflag); }
    static bool DateStringFromNowNoDay(const std::string& dt) {
        return TowerDefense::Game::DateStringFromNowNoDay(dt);
    }
    static bool DateStringFromNow3Day(const std::string& dt) {
        return TowerDefense::Game::DateStringFromNow3Day(dt);
    }
    static bool DateStringFromNow5TotalMinutes(const std::string& dt) {
        return TowerDefense::Game::DateStringFromNow5TotalMinutes(dt);
    }
    static std::string DateStringFromNow(const std::string& dt) {
        return TowerDefense::Game::DateStringFromNow(dt);
    }

    // Wall time for timers that pay (see TrustedClock.h).
    static TowerDefense::Game::TrustedTime TrustedNow() {
        return TowerDefense::Game::ReadTrustedTime();
    }
    // Box cool-down stamps on the steady timeline, beside the boxes' wall-clock stamps.
    static constexpr const char* kMasonryBoxSteadyKey = "masonryBoxSteadyTime";
    static constexpr const char* kXDBoxSteadyKey = "XDBoxSteadyTime";

private:
    bool m_RestoringTowers = false;
    void LoadBoost(float& remaining, const char* timeKey, std::string& start, const char* startKey,
                   std::int64_t now);
    void LoadBox(int& count, const char* countKey, std::string& stamp, const char* stampKey,
                 std::string& steadyStamp, const char* steadyKey,
                 const TowerDefense::Game::TrustedTime& now);
    // One more than the sum of the keys held while that fits, else the largest key + 1,
    // else the smallest positive key nobody holds.
    int NewBadgeIndex() const;
    // A box's cool-down of five minutes since its last opening.
    static bool BoxCooledDown(const std::string& stamp, const std::string& steadyStamp);
    static std::optional<std::int64_t> BoxCoolDownLeft(const std::string& stamp,
                                                       const std::string& steadyStamp);
};
