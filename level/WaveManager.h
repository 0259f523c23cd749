#pragma once
#include <vector>

#include "level/Wave.h"
#include "platform/core/engine.h"

namespace TowerDefense::Level {

// Holds the current level number and drives the first wave through level after level.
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
    float waveProgress() const;

    virtual void StartWaves();
    void OnCreate() override;
    void OnDestroy() override;
    virtual void NextWave();
    virtual void InitCurrentWave();
    virtual void SafelyCallSpawningCompleted();
    int GetCurrentIndex() const { return m_CurrentIndex; }
    int AddCurrentIndex(int num);

    // Starts the next level once the agents still alive at a completion are gone.
    void ContinueWhenClear();

private:
    void OnEnemiesChanged(int count);
    void ContinueToNextLevel();
    void StopWaiting();
    bool m_WaitingForClear = false;
    engine::Subscription m_WaveCompletedSub;
    engine::Subscription m_EnemiesChangedSub;
};

}  // namespace TowerDefense::Level
