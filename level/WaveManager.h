#pragma once
#include <vector>

#include "foundations/Timer.h"
#include "level/LevelWaveData.h"
#include "platform/core/engine.h"

namespace TowerDefense::Level {

// Turns the row of the current level number into spawns and reports the level's end.
class Wave : public Core::Utilities::TimedBehaviour {
public:
    engine::Event<> waveCompleted;
    LevelWaveData levelWaveData;
    int AgentNum = 0;
    int EliminateAgentNum = 0;

    virtual void Init();
    const LevelWaveData& GetLevelWaveData() const { return levelWaveData; }
    // One elimination.
    virtual void newSafelyBroadcastWaveCompletedEvent();
    // The loss step.
    virtual void newSafelyBroadcastLastWaveCompletedEvent();
    void SafelyBroadcastWaveCompletedEvent() { waveCompleted.Raise(); }
    void publicSafelyBroadcastWaveCompletedEvent() { waveCompleted.Raise(); }
};

// Holds the current level number and drives the first wave.
class WaveManager : public engine::Component {
public:
    int m_CurrentIndex = 0;
    bool startWavesOnCreation = false;
    bool m_IsNextBoss = false;
    std::vector<engine::Ref<Wave>> waves;
    engine::Event<> waveChanged;
    engine::Event<> spawningCompleted;

    int waveNumber() const { return m_CurrentIndex + 1; }
    int totalWaves() const { return static_cast<int>(waves.size()); }

    void OnCreate() override;
    virtual void StartWaves();
    virtual void NextWave();
    virtual void InitCurrentWave();
    virtual void SafelyCallSpawningCompleted() { spawningCompleted.Raise(); }
    int GetCurrentIndex() const { return m_CurrentIndex; }
    int AddCurrentIndex(int num);
};

}  // namespace TowerDefense::Level
