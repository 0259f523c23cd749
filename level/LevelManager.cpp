/*
 * Drives a battle from the intro through building and the waves to a win or a loss. OnCreate wires
 * up the wave manager, currency, wave table, intro and home bases; later transitions go through
 * ChangeLevelState, which announces the new state and then does its work. The enemy count and the
 * end of spawning decide a win together, whichever comes last, while home base deaths decide a
 * loss. OnTick feeds the currency gain and the automatic merge.
 */
#include "level/LevelManager.h"

#include "level/PlayerHomeBase.h"
#include "level/WaveManager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "progression/GameManager.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::Level {

void LevelManager::OnCreate() {
    Singleton<LevelManager>::OnCreate();

    waveManager = GetComponent<WaveManager>();
    if (waveManager)
        m_SpawningCompletedSub =
            waveManager->spawningCompleted.Subscribe(this, &LevelManager::OnSpawningCompleted);

    numberOfEnemies = 0;
    levelState = LevelState::Intro;

    // Created before the gainer is initialised, which receives only a raw pointer; currency keeps
    // the ownership.
    currency = std::make_unique<Core::Economy::Currency>(startingCurrency);
    currencyGainer.Initialize(currency.get());

    // Loaded ahead of the intro check: with neither an intro nor a profile, IntroCompleted() runs
    // on to StartWaves() inside this very call.
    LoadLevelWaveData();

    if (intro) {
        m_IntroCompletedSub = intro->introCompleted.Subscribe(this, &LevelManager::IntroCompleted);
    } else {
        IntroCompleted();
    }

    numberOfHomeBasesLeft = numberOfHomeBases = static_cast<int>(homeBases.size());
    m_HomeBaseDiedSubs.clear();
    for (const auto& hb : homeBases) {
        if (!hb) continue;
        m_HomeBaseDiedSubs.push_back(hb->died.Subscribe(static_cast<LevelManager*>(this),
                                                        &LevelManager::OnHomeBaseDestroyed));
    }

    m_TimerUpdataAuto = std::make_unique<Core::Utilities::Timer>(0.5f, [this] { UpdataAuto(); });
}

void LevelManager::OnDestroy() {
    Singleton<LevelManager>::OnDestroy();
}

void LevelManager::OnTick() {
    // Relies on the declared order of the states: those up to Building count as before the fight,
    // and hold back both the currency gain and the merge timer unless alwaysGainCurrency is set.
    if (!alwaysGainCurrency && levelState <= LevelState::Building) return;
    const float dt = engine::Time::deltaTime();
    currencyGainer.Tick(dt);
    // Never reset: once half a second has gathered, the automatic merge runs every tick.
    if (m_TimerUpdataAuto) m_TimerUpdataAuto->Tick(dt);
}

void LevelManager::IncrementNumberOfEnemies() {
    numberOfEnemies += 1;
    SafelyCallNumberOfEnemiesChanged();
}

void LevelManager::DecrementNumberOfEnemies() {
    numberOfEnemies -= 1;
    SafelyCallNumberOfEnemiesChanged();
    if (numberOfEnemies < 0) {
        engine::Log::Error(
            "[LEVEL] There should never be a negative number of enemies. Something broke!");
        numberOfEnemies = 0;
    } else if (numberOfEnemies > 0) {
        return;
    }
    // Reached only with the count at zero. If three enemies spawn and die while more are due, the
    // state is still SpawningEnemies and nothing is won yet; OnSpawningCompleted() then settles
    // it.
    if (levelState == LevelState::AllEnemiesSpawned) ChangeLevelState(LevelState::Win);
}

float LevelManager::GetAllHomeBasesHealth() const {
    float sum = 0;
    for (const auto& hb : homeBases)
        if (hb) sum += hb->configuration.currentHealth;
    return sum;
}

void LevelManager::BuildingCompleted() {
    ChangeLevelState(LevelState::SpawningEnemies);
}

void LevelManager::IntroCompleted() {
    ChangeLevelState(LevelState::Building);
    // With a profile this method does not leave Building itself: the waves wait until
    // BuildingCompleted() is called.
    if (GameManager::instanceExists()) {
        GameManager::instance->InitTowerData();
    } else {
        // Without a profile nothing restores towers or runs the guide: go straight on.
        BuildingCompleted();
    }
}

void LevelManager::OnSpawningCompleted() {
    ChangeLevelState(LevelState::AllEnemiesSpawned);
}

void LevelManager::ChangeLevelState(LevelState newState) {
    // Entering the current state again does nothing, so a repeated Win cannot complete the level
    // twice.
    if (levelState == newState) return;
    const LevelState previous = levelState;
    // Stored before the event, so listeners that read levelState see the new value; the state's
    // own work follows after they have run.
    levelState = newState;
    levelStateChanged.Raise(previous, newState);
    switch (newState) {
        case LevelState::SpawningEnemies:
            if (waveManager) waveManager->StartWaves();
            break;
        case LevelState::AllEnemiesSpawned:
            // Covers the last enemy dying before spawning ended. The nested call raises a second
            // change, AllEnemiesSpawned to Win, after the first has been announced.
            if (numberOfEnemies == 0) ChangeLevelState(LevelState::Win);
            break;
        case LevelState::Lose:
            SafelyCallLevelFailed();
            break;
        case LevelState::Win:
            SafelyCallLevelCompleted();
            break;
        case LevelState::Intro:
        case LevelState::Building:
            break;
    }
}

void LevelManager::OnHomeBaseDestroyed(Core::Health::DamageableBehaviour* homeBase) {
    numberOfHomeBasesLeft -= 1;
    homeBaseDestroyed.Raise();
    // With two bases the first death only raises homeBaseDestroyed, and the second also loses the
    // level. A battle already won or lost keeps its result.
    if (numberOfHomeBasesLeft == 0 && levelState != LevelState::Lose &&
        levelState != LevelState::Win)
        ChangeLevelState(LevelState::Lose);
}

void LevelManager::SafelyCallLevelCompleted() {
    levelCompleted.Raise();
}

void LevelManager::SafelyCallNumberOfEnemiesChanged() {
    numberOfEnemiesChanged.Raise(numberOfEnemies);
}

void LevelManager::SafelyCallLevelFailed() {
    if (!waveManager || waveManager->waves.empty() || !waveManager->waves[0]) return;
    waveManager->waves[0]->newSafelyBroadcastLastWaveCompletedEvent();
}

void LevelManager::nextLevel() {
    if (!waveManager || waveManager->waves.empty() || !waveManager->waves[0]) return;
    waveManager->waves[0]->newSafelyBroadcastWaveCompletedEvent();
}

void LevelManager::LoadLevelWaveData() {
    // Cleared first, so if the resource cannot be loaded the table stays empty and
    // GetPlayableLevelWaveData() returns null.
    LevelWaveDataDictionary.clear();
    if (auto text = engine::Resources::LoadText("data/levelwavedata"))
        ParseLevelWaveData(*text, LevelWaveDataDictionary, "data/levelwavedata");
}

const LevelWaveData* LevelManager::GetLevelWaveData(int level) const {
    auto it = LevelWaveDataDictionary.find(level);
    return it == LevelWaveDataDictionary.end() ? nullptr : &it->second;
}

// Falls back to the nearest lower row, or to the first row when none is lower. The log is written
// once for as long as the same level keeps being asked for. The returned pointer refers into the
// table and is invalid after the next LoadLevelWaveData().
const LevelWaveData* LevelManager::GetPlayableLevelWaveData(int level) {
    if (const LevelWaveData* own = GetLevelWaveData(level)) return own;
    if (LevelWaveDataDictionary.empty()) {
        if (m_LastStandInLogged != level)
            engine::Log::Error("[LEVEL] Level " + std::to_string(level) +
                               ": the wave table has no rows; nothing to play");
        m_LastStandInLogged = level;
        return nullptr;
    }
    // lower_bound finds the first row above the missing level, and one step back gives the row
    // below. With rows 1, 2 and 5, level 4 finds 5 and plays 2, level 9 finds the end and plays 5,
    // and level 0 stays on 1.
    auto it = LevelWaveDataDictionary.lower_bound(level);
    if (it != LevelWaveDataDictionary.begin()) --it;
    if (m_LastStandInLogged != level)
        engine::Log::Warning("[LEVEL] Level " + std::to_string(level) +
                             ": no row in the wave table; playing the row of level " +
                             std::to_string(it->first) + " in its place");
    m_LastStandInLogged = level;
    return &it->second;
}

void LevelManager::UpdataAuto() {
    if (UI::GameUI::instanceExists()) UI::GameUI::instance->AutoCombination();
}

}  // namespace TowerDefense::Level
