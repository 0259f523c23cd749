/*
 * Plays level after level through a single wave object: waves[0] is initialised again for each
 * level, while m_CurrentIndex carries the level number. StartWaves takes that number from
 * GameManager, InitCurrentWave subscribes to the wave's completion and starts it, and the
 * completion event leads to NextWave. From there a loss saves the index and ends in
 * BuildingCompleted, while any other state goes on to ContinueToNextLevel, at once or after the
 * remaining enemies are gone.
 */
#include "level/WaveManager.h"

#include <algorithm>

#include "level/LevelManager.h"
#include "level/LoadScene.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::Level {

float WaveManager::waveProgress() const {
    if (waves.empty() || !waves[0]) return 0.0f;
    return waves[0]->progress();
}

void WaveManager::OnCreate() {
    if (startWavesOnCreation) StartWaves();
}

void WaveManager::OnDestroy() {
    StopWaiting();
    m_WaveCompletedSub.Reset();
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
    // Subscribed before Init so that a completion raised during set-up is not missed.
    m_WaveCompletedSub = waves[0]->waveCompleted.Subscribe(this, &WaveManager::NextWave);
    waves[0]->Init();
    waveChanged.Raise();
}

void WaveManager::SafelyCallSpawningCompleted() {
    spawningCompleted.Raise();
}

void WaveManager::NextWave() {
    if (waves.empty() || !waves[0]) return;
    m_WaveCompletedSub.Reset();
    StopWaiting();
    LevelManager* level = LevelManager::instance.get();
    if (!level) return;
    GameManager* gm = GameManager::instance.get();

    if (level->levelState == LevelState::Lose) {
        // A loss steps back one level only when the row before exists and has isFixedReward 0: at
        // index 5 with such a row 4, the index becomes 4 and LevelLose runs. Otherwise the index
        // is saved unchanged.
        const LevelWaveData* previous = level->GetLevelWaveData(m_CurrentIndex - 1);
        if (previous && previous->isFixedReward == 0) {
            m_CurrentIndex -= 1;
            if (m_CurrentIndex < 0) {
                m_CurrentIndex = 0;
            } else if (gm) {
                gm->LevelLose();
            }
        }
        if (gm) gm->SaveLeveIndex(m_CurrentIndex);
        level->BuildingCompleted();
        return;
    }

    if (level->numberOfEnemies > 0) {
        // The count reached its goal while agents live on (towers and home bases count too):
        // the next level starts once they are gone, and a loss meanwhile is still heard.
        m_WaitingForClear = true;
        m_EnemiesChangedSub =
            level->numberOfEnemiesChanged.Subscribe(this, &WaveManager::OnEnemiesChanged);
        m_WaveCompletedSub = waves[0]->waveCompleted.Subscribe(this, &WaveManager::NextWave);
        return;
    }
    ContinueToNextLevel();
}

void WaveManager::OnEnemiesChanged(int count) {
    if (count > 0 || !m_WaitingForClear) return;
    // Not inside the removal that brought the count down: a moment later.
    engine::Engine::instance().Invoke(this, "ContinueWhenClear", &WaveManager::ContinueWhenClear,
                                      0.0f);
}

// Runs from a delayed Invoke, so the conditions are tested again: a new enemy or a loss may have
// come in between. If enemies are back, the wait stays on and the next drop to zero schedules
// another try.
void WaveManager::ContinueWhenClear() {
    LevelManager* level = LevelManager::instance.get();
    if (!m_WaitingForClear || !level || level->numberOfEnemies > 0 ||
        level->levelState == LevelState::Lose)
        return;
    StopWaiting();
    m_WaveCompletedSub.Reset();
    ContinueToNextLevel();
}

void WaveManager::StopWaiting() {
    if (!m_WaitingForClear) return;
    m_WaitingForClear = false;
    m_EnemiesChangedSub.Reset();
}

void WaveManager::ContinueToNextLevel() {
    // When StartLoad returns true the step ends here, without the win call or InitCurrentWave.
    if (UI::GameUI::instanceExists() && UI::GameUI::instance->m_LoadScene &&
        UI::GameUI::instance->m_LoadScene->StartLoad(m_CurrentIndex))
        return;
    if (GameManager* gm = GameManager::instance.get()) {
        if (m_IsNextBoss) {
            gm->LevelBossWin();
        } else {
            gm->LevelWin();
        }
    }
    InitCurrentWave();
}

// Clamps at 0 but sets no upper bound: index 2 with num -5 gives 0.
int WaveManager::AddCurrentIndex(int num) {
    m_CurrentIndex = std::max(0, m_CurrentIndex + num);
    return m_CurrentIndex;
}

}  // namespace TowerDefense::Level
