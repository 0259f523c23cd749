#pragma once
#include <map>
#include <memory>
#include <vector>

#include "economy/Currency.h"
#include "economy/CurrencyGainer.h"
#include "foundations/Singleton.h"
#include "foundations/Timer.h"
#include "level/LevelIntro.h"
#include "level/LevelState.h"
#include "level/LevelWaveData.h"
#include "platform/physics/physics.h"

namespace Core::Health {
class DamageableBehaviour;
}

namespace TowerDefense::Towers {
class TowerLibrary;
}

namespace TowerDefense::Level {

class WaveManager;
class PlayerHomeBase;

// The level scene's controller: purse, wave table, enemy and home-base counts, and the level
// state machine.
class LevelManager : public Core::Utilities::Singleton<LevelManager> {
public:
    engine::Ref<LevelIntro> intro;
    const Towers::TowerLibrary* towerLibrary = nullptr;
    int startingCurrency = 0;
    Economy::CurrencyGainer currencyGainer;
    bool alwaysGainCurrency = false;
    std::vector<engine::Ref<PlayerHomeBase>> homeBases;
    // Level geometry that ballistic shots pass through just after firing.
    std::vector<engine::Ref<engine::Collider>> environmentColliders;
    std::map<int, LevelWaveData> LevelWaveDataDictionary;

    engine::Ref<WaveManager> waveManager;
    int numberOfEnemies = 0;
    LevelState levelState = LevelState::Intro;
    std::unique_ptr<Core::Economy::Currency> currency;
    int numberOfHomeBasesLeft = 0;
    int numberOfHomeBases = 0;
    std::unique_ptr<Core::Utilities::Timer> m_TimerUpdataAuto;

    engine::Event<> levelCompleted;
    engine::Event<> levelFailed;
    engine::Event<LevelState, LevelState> levelStateChanged;
    engine::Event<int> numberOfEnemiesChanged;
    engine::Event<> homeBaseDestroyed;
    engine::Event<> UpdataCityLevel, UpdataLevel;

    const std::vector<engine::Ref<PlayerHomeBase>>& playerHomeBases() const { return homeBases; }
    bool isGameOver() const {
        return levelState == LevelState::Lose || levelState == LevelState::Win;
    }

    void OnCreate() override;
    void OnDestroy() override;
    void OnTick() override;

    virtual void IncrementNumberOfEnemies();
    virtual void DecrementNumberOfEnemies();
    virtual void BuildingCompleted();
    virtual void IntroCompleted();
    virtual void OnSpawningCompleted();
    virtual void ChangeLevelState(LevelState newState);
    virtual void OnHomeBaseDestroyed(Core::Health::DamageableBehaviour* homeBase);
    virtual void SafelyCallLevelCompleted();
    virtual void SafelyCallNumberOfEnemiesChanged();
    virtual void SafelyCallLevelFailed();

    float GetAllHomeBasesHealth() const;
    void newLose() { ChangeLevelState(LevelState::Lose); }
    void nextLevel();
    void LoadLevelWaveData();
    const LevelWaveData* GetLevelWaveData(int level) const;
    // The row a level number plays: its own; when the table has none for it (the table ended,
    // or the profile holds a level the table lost), the highest row below it, else the first.
    // The stand-in is logged once per level number. Null only for a table with no rows.
    const LevelWaveData* GetPlayableLevelWaveData(int level);
    void UpdataAuto();

private:
    engine::Subscription m_SpawningCompletedSub;
    engine::Subscription m_IntroCompletedSub;
    std::vector<engine::Subscription> m_HomeBaseDiedSubs;
    int m_LastStandInLogged = -1;
};

}  // namespace TowerDefense::Level
