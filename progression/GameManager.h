#pragma once
#include <map>
#include <string>
#include <vector>

#include "agents/AgentConfiguration.h"
#include "foundations/Singleton.h"
#include "platform/core/event.h"

// The persistent player profile. It survives scene loads; a later scene's copy removes itself
// after its creation step.
class GameManager : public Core::Utilities::PersistentSingleton<GameManager> {
public:
    // --- authored ---
    std::vector<const TowerDefense::Agents::AgentConfiguration*> AgentConfigurationList;

    std::map<std::string, const TowerDefense::Agents::AgentConfiguration*>
        AgentConfigurationDictionary;
    int m_level = 0;
    int m_GoldCoin = 16;
    int Profit = 1;
    bool IsNextBoss = false;

    engine::Event<> UpdataLevelCompletion, UpdataBossLevelCompletion, UpdataLevelWin,
        UpdataLevelBossWin, UpdataLevelLose;

    void OnCreate() override;

    void LoadGameData();
    void LoadAgentConfiguration();
    // Null (and an error logged) for a name no configuration carries.
    const TowerDefense::Agents::AgentConfiguration* GetAgentConfiguration(
        const std::string& name) const;
    void SaveGoldCoin(int GoldCoin);
    void SaveLeveIndex(int level);
    // Restores the towers saved from the last run, then lets the level start.
    void InitTowerData();

    // --- rewards of a finished level ---
    void RewardClear();
    void FixedReward(int level);
    void SaveReward();
    void RandomReward(int id, bool isbox, bool isFJ);
    // Whether there is anything to show (the reward dialog then opens 2 s later).
    bool UpdataRewardUi();

    // --- level results ---
    void LevelEnd() { UpdataLevelCompletion.Raise(); }
    void LevelBossEnd() { UpdataBossLevelCompletion.Raise(); }
    void LevelWin() { UpdataLevelWin.Raise(); }
    void LevelBossWin() { UpdataLevelBossWin.Raise(); }
    void LevelLose() { UpdataLevelLose.Raise(); }

    int GetGoldCoin() const { return m_GoldCoin; }
    int GetLevelIndex() const { return m_level; }
};
