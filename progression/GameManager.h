#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agents/AgentConfiguration.h"
#include "level/LevelList.h"
#include "platform/core/event.h"
#include "progression/GameDataStore.h"
#include "progression/GameManagerBase.h"
#include "progression/ProfileRecords.h"
#include "progression/TimeHelpers.h"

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
    int masonry = 0;
    bool isMusicActivate = true;
    bool isSoundActivate = true;
    bool isHFps = true;
    bool isActText = true;
    bool IsNextBoss = false;
    std::map<int, guideData> m_guideDictionary;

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
    // Writes the badge fields of the tower and applies its attribute badges (none are
    // equipped until badges exist, so this only leaves the tower at its science damage).
    void UpdateTowerBadgeBuff(TowerDefense::Towers::Tower* tower);
    static void GetStarLevel(int TypeLevel, int statLevel, int& StarLevelMagnitude,
                             int& StarLevelDamag);
    TowerDefense::Towers::TowerLevel* GetTowerData(const std::string& towerName) const;
    // The damage of one hit of that tower, in the enemy's magnitude.
    float GetTowerDamage(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                         bool& isCrit, Core::Health::Damageable& configuration,
                         const Core::Health::Targetable* Enemy);
    // The extra damage of the tower's attack badge when it triggers (none exist yet: 0).
    float TowerBadgeBuffTrigger(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                                bool& isCrit, Core::Health::Targetable* Enemy);
    void SaveTowerData(const TowerData& data);
    void DelTowerData(int id);
    void updataTowerDataString();
    void SaveTowerBadgeList();
    void SaveTowerBadgeLattice(int TowerLevelType, int levelIndex);
    // Resets the profile's progress (what it leaves untouched is listed in GameManager.cpp),
    // the tower keys of every tower of the library given (the level's when none is).
    void ClearSave(const TowerDefense::Towers::TowerLibrary* library = nullptr);

    // Settles the income earned while the game was closed.
    void OffLineReward();

    // Restores the towers saved from the last run, then lets the level start.
    void InitTowerData();

    // --- rewards of a finished level (the waves ask for them) ---
    void RewardClear();
    void FixedReward(int level);
    void RandomReward(int id, bool isbox, bool isFJ);
    // Whether there is anything to show (the reward dialog then opens 2 s later).
    bool UpdataRewardUi();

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

private:
    bool m_RestoringTowers = false;
    void LoadBoost(float& remaining, const char* timeKey, std::string& start, const char* startKey,
                   std::int64_t now);
    void LoadBox(int& count, const char* countKey, std::string& stamp, const char* stampKey,
                 std::int64_t now);
};
