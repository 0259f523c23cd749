/*
 * Plays levels until a number of outcomes is in, and reports each win or loss with totals at the
 * end. A LevelOutcomes component, on an entity that survives scene loads, attaches itself to the
 * level manager of the moment and subscribes to its events. A level start opens a record, enemy
 * and gold events add to it, and Close emits it: a loss comes from the state event, a win from
 * polling in OnTick. RunLevels drives the frames itself; TrackLevelOutcomes adds the same
 * component to a run that its caller drives.
 */
#include <algorithm>
#include <iostream>

#include "app/Headless.h"
#include "content/LevelCore.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/engine.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "towers/Tower.h"

namespace app {

namespace {

using TowerDefense::Level::LevelManager;
using TowerDefense::Level::LevelState;
using TowerDefense::Level::Wave;
using TowerDefense::Level::WaveManager;

// Follows the current level scene and reports each level number's outcome: a loss when the
// level enters Lose, a win when the eliminations reach the row's agent count.
class LevelOutcomes : public engine::Component {
public:
    Report* report = nullptr;
    // Stop the shown frame once this many outcomes are in, or at this game time, so that the
    // run ends on the same game frame at every game speed.
    int wanted = 1 << 30;
    double timeLimit = 1e300;
    int outcomes = 0, wins = 0, losses = 0;
    long long spawnedTotal = 0, killedTotal = 0, lootTotal = 0;
    int bestLevel = -1;

    void OnTick() override {
        Attach();
        Wave* wave = CurrentWave();
        // Polled after Attach so that a manager that has just been replaced is not read. The
        // AgentNum test keeps a wave with no agents from counting as won at once, as 0 >= 0 would
        // hold.
        if (m_Open && wave && wave->isSetUp() && wave->AgentNum > 0 &&
            wave->EliminateAgentNum >= wave->AgentNum)
            Close("win", wave);
        if (engine::Time::time() >= timeLimit) engine::Engine::instance().EndShownFrame();
    }

    // Compares the current instances with the ones held and leaves the subscriptions alone when
    // they are the same, so it can be called every tick. On a change the old subscriptions are
    // dropped before new ones are made, and a level record still open is discarded without an
    // outcome.
    void Attach() {
        if (GameManager* profile = GameManager::instance.get(); profile != m_Profile.get()) {
            m_Profile = profile;
            m_RestoredSub.Reset();
            if (profile)
                m_RestoredSub = profile->TowersRestored.Subscribe(this, &LevelOutcomes::OnRestored);
        }
        LevelManager* lm = LevelManager::instance.get();
        if (lm == m_Level.get()) return;
        m_Level = lm;
        m_Open = false;
        m_Subs.clear();
        if (!lm) return;
        m_Subs.push_back(lm->levelStateChanged.Subscribe(this, &LevelOutcomes::OnState));
        m_Subs.push_back(lm->numberOfEnemiesChanged.Subscribe(this, &LevelOutcomes::OnEnemies));
        // Starting from the present count, and below from the present gold, keeps what was already
        // there from being counted as spawned or looted.
        m_LastCount = lm->numberOfEnemies;
        if (lm->currency) {
            m_Subs.push_back(
                lm->currency->currencyNewChanged.Subscribe(this, &LevelOutcomes::OnGold));
            m_LastGold = lm->currency->currentCurrency;
        }
        if (lm->waveManager)
            m_Subs.push_back(
                lm->waveManager->waveChanged.Subscribe(this, &LevelOutcomes::OnLevelStart));
        // The level may have started within its own creation.
        if (lm->levelState == LevelState::SpawningEnemies) OnLevelStart();
    }

    void OnRestored(int count) {
        report->Emit("restored " + std::to_string(count) + " saved towers",
                     {{"event", "restored"}, {"count", count}, {"t", engine::Time::time()}});
    }

    // The towers standing now and the best level among them.
    static std::pair<int, int> Field() {
        int towers = 0, best = -1;
        if (!GameManager::instanceExists()) return {0, -1};
        for (const auto& [id, data] : GameManager::instance->TowerDataDictionary) {
            const TowerDefense::Towers::Tower* t = data.Towe.get();
            if (!t || t->isRemoved()) continue;
            ++towers;
            best = std::max(best, t->currentNewLevel);
        }
        return {towers, best};
    }

    // Opens a record for a new level. m_LastCount and m_LastGold are left alone, since they follow
    // running values that carry on between levels of one manager.
    void OnLevelStart() {
        LevelManager* lm = m_Level.get();
        if (!lm || !lm->waveManager) return;
        // A level whose set-up failed is not played: it has no outcome to report.
        Wave* wave = CurrentWave();
        m_Open = wave && wave->isSetUp();
        if (!m_Open) return;
        m_LevelNumber = lm->waveManager->m_CurrentIndex;
        m_Scene = engine::Engine::instance().activeSceneName();
        m_Start = engine::Time::time();
        m_Spawned = 0;
        m_Loot = 0;
    }

    // Loot is what a dying agent pays in: a change with a source.
    void OnGold(engine::Transform* source) {
        LevelManager* lm = m_Level.get();
        if (!lm || !lm->currency) return;
        const int gold = lm->currency->currentCurrency;
        // With 100 gold before, a sourced change to 115 adds 15 to the loot. Spending down to 65
        // adds nothing but still moves m_LastGold, so the next payment is measured from 65.
        if (source && m_Open && gold > m_LastGold)
            m_Loot += static_cast<long long>(gold) - m_LastGold;
        m_LastGold = gold;
    }

    void OnEnemies(int count) {
        // Only rises count as spawns: from 3 to 5 adds 2, from 5 to 4 adds none. A negative count
        // is stored as 0, so the next rise is not overstated.
        if (count > m_LastCount) m_Spawned += count - m_LastCount;
        m_LastCount = count < 0 ? 0 : count;
    }

    void OnState(LevelState, LevelState to) {
        if (to == LevelState::Lose && m_Open) Close("lose", CurrentWave());
    }

private:
    // The wave at the front of the list stands for the whole level here; null means no level, no
    // wave manager or an empty list.
    Wave* CurrentWave() const {
        LevelManager* lm = m_Level.get();
        if (!lm || !lm->waveManager || lm->waveManager->waves.empty()) return nullptr;
        return lm->waveManager->waves[0].get();
    }

    void Close(const char* outcome, Wave* wave) {
        // Cleared first so that each level start gives at most one outcome. The win condition can
        // stay true on later ticks, and would otherwise be reported again each time.
        m_Open = false;
        const int killed = wave ? wave->EliminateAgentNum : 0;
        // A win's grant is the profile's last one (granted at the last elimination).
        nlohmann::json rewards = nlohmann::json::array();
        std::string rewardText;
        if (std::string(outcome) == "win" && GameManager::instanceExists()) {
            for (const auto& r : GameManager::instance->RewardDataList) {
                rewards.push_back({{"name", r.name}, {"num", r.num}, {"type", r.type}});
                rewardText +=
                    (rewardText.empty() ? "" : ", ") + r.name + " x" + std::to_string(r.num);
            }
        }
        const double seconds = engine::Time::time() - m_Start;
        ++outcomes;
        if (outcomes >= wanted) engine::Engine::instance().EndShownFrame();
        (std::string(outcome) == "win" ? wins : losses) += 1;
        spawnedTotal += m_Spawned;
        killedTotal += killed;
        lootTotal += m_Loot;
        // Attack-badge effects that fired during this level, by name; counted afresh each level.
        nlohmann::json badgeEffects = nlohmann::json::object();
        if (GameManager* gm = GameManager::instance.get()) {
            // Indexed by kind, with an empty entry filling index 0, so the range test below must
            // match the array: kinds 1 to 5 are named and others are left out.
            static const char* kNames[] = {"", "UAV", "Frost", "trap", "Uplift", "Inspire"};
            for (const auto& [kind, count] : gm->BadgeEffectsFired)
                if (kind >= 1 && kind <= 5 && count > 0) badgeEffects[kNames[kind]] = count;
            gm->BadgeEffectsFired.clear();
        }
        const auto [towers, best] = Field();
        bestLevel = std::max(bestLevel, best);
        report->Emit("level " + std::to_string(m_LevelNumber) + " (" + m_Scene + "): " + outcome +
                         " after " + std::to_string(seconds) + " s, " + std::to_string(m_Spawned) +
                         " agents spawned, " + std::to_string(killed) + " killed, " +
                         std::to_string(m_Loot) + " gold looted, " + std::to_string(towers) +
                         " towers, best level " + std::to_string(best) +
                         (rewardText.empty() ? "" : "; rewards: " + rewardText),
                     {{"event", "level"},
                      {"level", m_LevelNumber},
                      {"scene", m_Scene},
                      {"agents_spawned", m_Spawned},
                      {"agents_killed", killed},
                      {"loot", m_Loot},
                      {"outcome", outcome},
                      {"rewards", rewards},
                      {"game_seconds", seconds},
                      {"towers", towers},
                      {"best_level", best},
                      {"badge_effects", badgeEffects},
                      {"gold", CurrentGold()},
                      {"t", engine::Time::time()}});
    }

    int CurrentGold() const {
        const LevelManager* lm = m_Level.get();
        return lm && lm->currency ? lm->currency->currentCurrency : 0;
    }

    engine::Ref<LevelManager> m_Level;
    engine::Ref<GameManager> m_Profile;
    engine::Subscription m_RestoredSub;
    std::vector<engine::Subscription> m_Subs;
    bool m_Open = false;
    int m_LevelNumber = 0;
    std::string m_Scene;
    double m_Start = 0;
    int m_Spawned = 0;
    int m_LastCount = 0;
    int m_LastGold = 0;
    long long m_Loot = 0;
};

}  // namespace

namespace {
// The engine's entity holds the component, so the returned pointer is borrowed. The component
// keeps the address of report, which must outlive its ticking. Surviving scene loads lets the
// totals span several scenes.
LevelOutcomes* MakeTracker(Report& report, engine::Engine& eng) {
    engine::Entity* e = eng.CreateEntity("LevelOutcomes");
    e->DontDestroyOnLoad();
    auto* tracker = e->AddComponent<LevelOutcomes>();
    tracker->report = &report;
    return tracker;
}
}  // namespace

void TrackLevelOutcomes(Report& report, engine::Engine& eng) {
    MakeTracker(report, eng);
}

// Returns 0 when all wanted outcomes came in and 3 when time ran out first. The totals are emitted
// in both cases.
int RunLevels(const Options& options, Report& report, engine::Engine& eng) {
    const int wanted = options.levels.value_or(1);
    LevelOutcomes* tracker = MakeTracker(report, eng);

    eng.LoadScene(content::FirstScene(eng));
    // Far more than any level needs: a run that stops producing outcomes ends anyway.
    const double limit = 900.0 * wanted;
    // Both limits are checked twice: by the tracker inside a shown frame, which may hold several
    // game frames, and by the loop between shown frames. For 3 levels the time limit is 2700 game
    // seconds.
    tracker->wanted = wanted;
    tracker->timeLimit = limit;
    while (tracker->outcomes < wanted && eng.time() < limit) eng.RunFrame();
    // Judged by outcomes, not by the clock, so a last outcome that lands right on the limit still
    // counts as complete.
    const bool timedOut = tracker->outcomes < wanted;

    // Read after the last frame, so this is the level number current then, which can differ from
    // the last one reported; -1 means no level manager or no wave manager.
    const LevelManager* lm = LevelManager::instance.get();
    const int finalLevel = lm && lm->waveManager ? lm->waveManager->m_CurrentIndex : -1;
    report.Emit("totals: " + std::to_string(tracker->outcomes) + " outcomes (" +
                    std::to_string(tracker->wins) + " won, " + std::to_string(tracker->losses) +
                    " lost), " + std::to_string(tracker->spawnedTotal) + " agents spawned, " +
                    std::to_string(tracker->killedTotal) + " killed, " +
                    std::to_string(tracker->lootTotal) + " gold looted (saved m_GoldCoin " +
                    std::to_string(engine::Prefs().GetInt("m_GoldCoin", 16)) + "), " +
                    std::to_string(eng.time()) + " game seconds" +
                    (timedOut ? ", stopped at the time limit" : ""),
                {{"event", "totals"},
                 {"levels", tracker->outcomes},
                 {"wins", tracker->wins},
                 {"losses", tracker->losses},
                 {"agents_spawned", tracker->spawnedTotal},
                 {"agents_killed", tracker->killedTotal},
                 {"loot", tracker->lootTotal},
                 {"saved_gold", engine::Prefs().GetInt("m_GoldCoin", 16)},
                 {"saved_level", engine::Prefs().GetInt("m_level", 0)},
                 {"game_seconds", eng.time()},
                 {"final_level", finalLevel},
                 {"best_level", tracker->bestLevel},
                 {"scene", eng.activeSceneName()},
                 {"timed_out", timedOut}});
    if (timedOut)
        std::cerr << "mergetd: only " << tracker->outcomes << " of " << wanted
                  << " level outcomes within " << limit << " game seconds\n";
    return timedOut ? 3 : 0;
}

}  // namespace app
