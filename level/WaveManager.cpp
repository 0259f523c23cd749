#include "level/WaveManager.h"

#include <algorithm>

#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"

namespace TowerDefense::Level {

void Wave::Init() {
    EliminateAgentNum = 0;
    if (LevelManager::instanceExists()) {
        const int level = GameManager::instanceExists() ? GameManager::instance->m_level : 0;
        if (const LevelWaveData* row = LevelManager::instance->GetLevelWaveData(level))
            levelWaveData = *row;
    }
    AgentNum = std::max(0, levelWaveData.AgentNum1) + std::max(0, levelWaveData.AgentNum2);
}

void Wave::newSafelyBroadcastWaveCompletedEvent() {
    ++EliminateAgentNum;
}

void Wave::newSafelyBroadcastLastWaveCompletedEvent() {}

void WaveManager::OnCreate() {
    if (startWavesOnCreation) StartWaves();
}

void WaveManager::StartWaves() {
    if (waves.empty()) {
        engine::Log::Warning("[LEVEL] No Waves on wave manager. Calling spawningCompleted");
        SafelyCallSpawningCompleted();
        return;
    }
    m_CurrentIndex = GameManager::instanceExists() ? GameManager::instance->m_level : 0;
    InitCurrentWave();
}

void WaveManager::InitCurrentWave() {
    if (waves.empty() || !waves[0]) return;
    waves[0]->waveCompleted.Unsubscribe(this, &WaveManager::NextWave);
    waves[0]->waveCompleted.Subscribe(this, &WaveManager::NextWave);
    waves[0]->Init();
    waveChanged.Raise();
}

void WaveManager::NextWave() {}

int WaveManager::AddCurrentIndex(int num) {
    m_CurrentIndex = std::max(0, m_CurrentIndex + num);
    return m_CurrentIndex;
}

}  // namespace TowerDefense::Level
