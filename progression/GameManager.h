#pragma once
#include <map>
#include <string>

#include "foundations/Singleton.h"
#include "progression/ProfileRecords.h"

namespace Core::Health {
class Damageable;
}
namespace ActionGameFramework::Health {
class Targetable;
}

// The persistent player profile. It survives scene loads; a later scene's copy removes itself
// after its creation step.
class GameManager : public Core::Utilities::PersistentSingleton<GameManager> {
public:
    int m_level = 0;
    int m_GoldCoin = 16;
    int Profit = 1;
    bool IsNextBoss = false;

    void OnCreate() override;

    void LoadGameData();
    void SaveGoldCoin(int GoldCoin);
    void SaveLeveIndex(int level);
    // Restores the towers saved from the last run, then lets the level start.
    void InitTowerData();

    int GetGoldCoin() const { return m_GoldCoin; }
    int GetLevelIndex() const { return m_level; }

    // --- towers standing on the field, by instance id (GameManagerTowers.cpp) ---
    std::map<int, TowerData> TowerDataDictionary;
    std::string TowerDataString;
    float ActTime = 0;  // seconds left of the attack boost
    void AddTower(TowerDefense::Towers::Tower* tower);
    void DelTower(TowerDefense::Towers::Tower* tower);
    void SaveTowerData(const TowerData& data);
    void DelTowerData(int id);
    void updataTowerDataString();
    std::map<int, TowerData>& GetTowerDataDictionary() { return TowerDataDictionary; }
    // The damage of one hit of that tower, in the enemy's magnitude.
    float GetTowerDamage(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                         bool& isCrit, Core::Health::Damageable& configuration,
                         const ActionGameFramework::Health::Targetable* Enemy);
    // The extra damage of the tower's attack badge when it triggers (none exist yet: 0).
    float TowerBadgeBuffTrigger(int TowerInstanceID, int EMagnitude, int& Magnitude, int& TypeLevel,
                                bool& isCrit, ActionGameFramework::Health::Targetable* Enemy);
};
