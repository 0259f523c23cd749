#pragma once
#include <string>

#include "foundations/Singleton.h"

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
};
