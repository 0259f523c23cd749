/*
 * Plays a small level and checks when its waves spawn, end and follow each other. Build makes the
 * level, Start hands it rows and sets up the first wave, and RunSeconds moves the engine on so
 * that spawns and delayed starts can happen. Results are read from event subscriptions, which need
 * a built level, from the level's own fields and from the saved m_level. Two timings recur: a
 * row's agents appear one second apart, and the next level starts three seconds after a win or
 * loss. Waits just short of and just past these times show that nothing came early.
 */
#include "level/Wave.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/persistence/persistence.h"
#include "tests/support/fixture.h"
#include "tests/support/mini_level.h"

using namespace TowerDefense;
using Level::LevelState;
using Level::LevelWaveData;
using mergetd::test::MiniLevel;

namespace {

// The subscriptions write into this fixture's members, so a test makes them after Build, when the
// level exists, and before the moment it wants to observe.
class WaveTest : public mergetd::test::EngineTest {
protected:
    // Spawn times, read off the enemy count going up.
    void RecordSpawns() {
        // The event carries the new enemy count. A rise is a spawn and gets the current time; a
        // fall only updates m_Last, so that the next rise is seen again.
        subs.push_back(mini.level->numberOfEnemiesChanged.Subscribe([this](int n) {
            if (n > m_Last) spawnTimes.push_back(engine->time());
            m_Last = n;
        }));
    }
    void KillAll() {
        for (Agents::Agent* a : mini.LiveAgents()) a->Kill();
    }
    // Returns an index into counters, not the count: the first call gives 0, the second 1. The
    // number is shared by the callback and the vector, so it stays in place when the vector grows.
    int Count(engine::Event<>& e) {
        auto counter = std::make_shared<int>(0);
        subs.push_back(e.Subscribe([counter] { ++*counter; }));
        counters.push_back(counter);
        return static_cast<int>(counters.size()) - 1;
    }

    MiniLevel mini;
    // Declared after mini, so these handles are destroyed before the level they point into.
    std::vector<engine::Subscription> subs;
    std::vector<double> spawnTimes;
    std::vector<std::shared_ptr<int>> counters;
    int m_Last = 0;
};

TEST_F(WaveTest, TimedWaveSpawnsEachInstructionOnceAtItsDelay) {
    mini.Build();
    RecordSpawns();
    mini.Start({MiniLevel::Row(0, 3)});
    // The row's three agents become three instructions, each with its own delay of one second
    // measured from the one before.
    ASSERT_EQ(mini.wave->spawnInstructions.size(), 3u);
    for (const auto& s : mini.wave->spawnInstructions) {
        EXPECT_EQ(s.AgentIndex, 0);
        EXPECT_EQ(s.startingNode.get(), mini.nodes[0]);
        EXPECT_FLOAT_EQ(s.delayToSpawn, 1.0f);
    }
    EXPECT_EQ(mini.wave->AgentNum, 3);
    RunSeconds(6.0);
    ASSERT_EQ(spawnTimes.size(), 3u);
    // The repeating timer drops what a frame overshoots, so each period may run a frame long.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(spawnTimes[i], i + 1.0, (i + 1) / 60.0 + 1e-3);
    EXPECT_TRUE(mini.wave->m_ActiveTimers.empty());  // the spawn timer stopped
    // All three agents are out, yet the progress rests at 2/3: the last of three instructions has
    // index 2.
    EXPECT_FLOAT_EQ(mini.waveManager->waveProgress(), 2.0f / 3.0f);
}

// Without the timed wave the first instruction repeats. The row asks for two agents in all, but
// 4.5 seconds bring four, and the index stays at 0.
TEST_F(WaveTest, BaseWaveSpawnsItsFirstInstructionEverySecondUntilStopped) {
    mini.Build({.timedWave = false});
    RecordSpawns();
    LevelWaveData row = MiniLevel::Row(0, 1);
    row.AgentNum2 = 1;  // a second group that is never reached
    mini.Start({row});
    RunSeconds(4.5);
    EXPECT_EQ(spawnTimes.size(), 4u);
    EXPECT_EQ(mini.wave->m_CurrentIndex, 0);
    for (Agents::Agent* a : mini.LiveAgents())
        EXPECT_FLOAT_EQ(a->configuration.maxHealth, 10.0f);  // all of group 1
}

// Separates what happens at the last kill from what waits: the level number is raised and saved at
// once, but the next wave starts three seconds later.
TEST_F(WaveTest, LastKillRaisesAndSavesTheLevelNumberThenTheNextLevelStarts) {
    engine::Prefs().SetInt("m_level", 0);
    mini.Build();
    const int ended = Count(mini.profile->UpdataLevelCompletion);
    const int won = Count(mini.profile->UpdataLevelWin);
    int started = 0;
    auto sub3 = mini.waveManager->waveChanged.Subscribe([&] { ++started; });
    mini.Start({MiniLevel::Row(0, 2), MiniLevel::Row(1, 1)});
    EXPECT_EQ(started, 1);
    RunSeconds(2.2);
    ASSERT_EQ(mini.LiveAgents().size(), 2u);

    mini.LiveAgents()[0]->Kill();
    // One of the two agents is still alive, so nothing has been saved yet.
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 0);
    mini.LiveAgents()[0]->Kill();
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 1);  // at the kill
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 1);
    EXPECT_EQ(*counters[ended], 1);
    EXPECT_EQ(mini.level->numberOfEnemies, 0);

    // 2.9 seconds after the kill the next level must not have started; 0.2 later it must have.
    RunSeconds(2.9);
    EXPECT_EQ(started, 1);
    RunSeconds(0.2);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(*counters[won], 1);
    EXPECT_EQ(mini.wave->levelWaveData.id, 1);
    EXPECT_EQ(mini.wave->AgentNum, 1);
    EXPECT_EQ(mini.level->levelState, LevelState::SpawningEnemies);
}

// With a boss announced, a win repeats level 0 instead of moving on. Only the explicit request in
// the second half moves to the boss in row 1.
TEST_F(WaveTest, AnnouncedBossWaitsUntilThePlayerAsksForIt) {
    mini.Build();
    LevelWaveData boss = MiniLevel::Row(1, 1);
    boss.isFixedReward = 1;
    int started = 0;
    auto sub4 = mini.waveManager->waveChanged.Subscribe([&] { ++started; });
    const int bossWins = Count(mini.profile->UpdataLevelBossWin);
    mini.Start({MiniLevel::Row(0, 1), boss});
    mini.profile->IsNextBoss = true;
    RunSeconds(1.2);
    KillAll();
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 0);
    EXPECT_TRUE(mini.waveManager->m_IsNextBoss);
    RunSeconds(3.1);
    EXPECT_EQ(started, 2);  // the same level again
    EXPECT_EQ(*counters[bossWins], 1);
    EXPECT_EQ(mini.wave->levelWaveData.id, 0);

    RunSeconds(1.2);
    ASSERT_EQ(mini.LiveAgents().size(), 1u);
    // Asked for in the middle of a fight: the live agent is removed, the announcement is cleared
    // and level 1 is saved, all within this call.
    mini.wave->BossNextBroadcastWaveCompletedEvent();
    EXPECT_TRUE(mini.LiveAgents().empty());
    EXPECT_FALSE(mini.profile->IsNextBoss);
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 1);
    RunSeconds(3.1);
    EXPECT_EQ(mini.wave->levelWaveData.id, 1);
}

// A loss at a level, whether the row below is a boss, and what should follow: the level played
// next and how often the loss event is raised.
struct LossCase {
    int level;
    bool previousIsBoss;
    int expectedLevel;
    int lossNotices;
};

class WaveLossTest : public WaveTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(WaveLossTest, ALossStepsBackUnlessThePreviousRowIsABoss) {
    const LossCase c = GetParam();
    engine::Prefs().SetInt("m_level", c.level);
    mini.Build();
    const int lost = Count(mini.profile->UpdataLevelLose);
    // The lost level has three agents. One is out after 1.2 seconds, so two are still due and
    // would show up during the wait if spawning went on.
    std::vector<LevelWaveData> rows = {MiniLevel::Row(c.level, 3)};
    if (c.level > 0) {
        rows.push_back(MiniLevel::Row(c.level - 1, 1));
        rows.back().isFixedReward = c.previousIsBoss ? 1 : 0;
    }
    mini.Start(rows);
    RunSeconds(1.2);
    ASSERT_EQ(mini.LiveAgents().size(), 1u);
    mini.level->newLose();
    EXPECT_EQ(mini.level->levelState, LevelState::Lose);
    EXPECT_TRUE(mini.LiveAgents().empty());
    EXPECT_EQ(mini.level->numberOfEnemies, 0);
    // The lost level spawns nothing more while it waits.
    RunSeconds(2.9);
    EXPECT_TRUE(mini.LiveAgents().empty());
    EXPECT_EQ(mini.level->levelState, LevelState::Lose);
    RunSeconds(0.2);
    EXPECT_EQ(mini.level->levelState, LevelState::SpawningEnemies);
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), c.expectedLevel);
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, c.expectedLevel);
    EXPECT_EQ(*counters[lost], c.lossNotices);
}

// Level 5 steps back to 4 with one notice. With a boss at 4 it stays at 5 without a notice, and
// level 0 has nothing below it, so it stays too.
INSTANTIATE_TEST_SUITE_P(Cases, WaveLossTest,
                         ::testing::Values(LossCase{5, false, 4, 1}, LossCase{5, true, 5, 0},
                                           LossCase{0, false, 0, 0}));

// Each case changes one good row, or removes it, and sets the wave up again. The text in what is
// both the trace and a part of the expected error.
TEST_F(WaveTest, BadRowsStopTheSetUpWithAnErrorNamingLevelAndField) {
    mini.Build();
    mini.Start({MiniLevel::Row(0, 1)});
    struct Case {
        const char* what;
        std::function<void(LevelWaveData&)> spoil;
        bool removeRow;
    };
    const Case cases[] = {
        {"the wave table has no rows", nullptr, true},
        {"RouteIndex1 5", [](LevelWaveData& r) { r.RouteIndex1 = 5; }, false},
        {"RouteIndex2 -1", [](LevelWaveData& r) { r.AgentNum2 = 2, r.RouteIndex2 = -1; }, false},
        {"AgentName1 'Nobody'", [](LevelWaveData& r) { r.AgentName1 = "Nobody"; }, false},
        {"AgentNum1 and AgentNum2", [](LevelWaveData& r) { r.AgentNum1 = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Agents of the case before would be mistaken for this case's spawns at the end of the
        // loop; the log is cleared for the same reason.
        for (Agents::Agent* a : mini.LiveAgents()) a->Remove();
        log->Clear();
        LevelWaveData row = MiniLevel::Row(0, 1);
        if (c.spoil) c.spoil(row);
        mini.level->LevelWaveDataDictionary.clear();
        if (!c.removeRow) mini.level->LevelWaveDataDictionary[0] = row;
        mini.waveManager->InitCurrentWave();
        EXPECT_EQ(log->Count(engine::LogLevel::Error, "[LEVEL] Level 0: "), 1);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.what), 1);
        // A good row would have spawned after one second.
        RunSeconds(2.0);
        EXPECT_TRUE(mini.LiveAgents().empty());
    }
}

// The order of events is the point: the level is cleared at about 1.2 seconds, the completion
// timer fires at 2, and the kill's broadcast would come only at about 4.2.
TEST_F(WaveTest, ACompletionTimerThatStartsTheNextLevelKeepsThatLevelsOwnTimer) {
    mini.Build();
    auto* timed = static_cast<Level::TimedWave*>(mini.wave);
    timed->timeToNextWave = 2.0f;
    int started = 0;
    auto sub5 = mini.waveManager->waveChanged.Subscribe([&] { ++started; });
    // Without a row for the level nothing is set up, and no completion timer ends it.
    mini.Start({});
    RunSeconds(3.0);
    ASSERT_EQ(started, 1);

    for (int id : {0, 1}) mini.level->LevelWaveDataDictionary[id] = MiniLevel::Row(id, 1);
    mini.waveManager->InitCurrentWave();
    RunSeconds(1.2);
    KillAll();
    // The timer, not the kill's delayed broadcast, ends the cleared level: the next level is
    // set up from inside that timer's own callback.
    RunSeconds(1.0);
    // One start from Start, one from the call to InitCurrentWave and one from the timer.
    ASSERT_EQ(started, 3);
    EXPECT_EQ(mini.wave->levelWaveData.id, 1);
    ASSERT_TRUE(timed->m_WaveTimer);
    const auto& active = mini.wave->m_ActiveTimers;
    // The timer's callback set up the new level, so removing the finished timer must not take the
    // new one with it. Were it missing from the active list, the level would lose its time limit.
    EXPECT_NE(std::find(active.begin(), active.end(), timed->m_WaveTimer.get()), active.end());
    EXPECT_LT(timed->progress(), 0.1f);
}

TEST_F(WaveTest, AnEmptyAuthoredWaveWarnsAndStopsInsteadOfLoopingForever) {
    mini.Build();
    mini.wave->spawnInstructions.clear();
    mini.Start({MiniLevel::Row(0, 1)});
    // One or two warnings are accepted, so the test doesn't depend on how often set-up visits the
    // empty wave, only on its coming to an end.
    EXPECT_GE(log->Count(engine::LogLevel::Warning, "[LEVEL] Empty Wave"), 1);
    EXPECT_LE(log->Count(engine::LogLevel::Warning, "[LEVEL] Empty Wave"), 2);
    RunSeconds(2.0);
    EXPECT_TRUE(mini.LiveAgents().empty());
}

// Two conditions have to meet before the next level starts: the three-second wait and an empty
// field. Here the wait is over long before the agents are gone.
TEST_F(WaveTest, ACompletionWhileAgentsLiveStartsTheNextLevelOnceTheyAreGone) {
    mini.Build();
    int started = 0;
    auto sub6 = mini.waveManager->waveChanged.Subscribe([&] { ++started; });
    mini.Start({MiniLevel::Row(0, 2), MiniLevel::Row(1, 1)});
    RunSeconds(2.2);
    // Eliminations of something else (a tower, say) reach the count first.
    mini.level->nextLevel();
    // The row has two agents, so this second call reaches the count and raises the level number
    // while both still live.
    mini.level->nextLevel();
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 1);
    RunSeconds(3.5);
    EXPECT_EQ(started, 1);
    // Removed, not killed, so the agents leave without counting as further kills; two frames are
    // then enough for the start.
    for (Agents::Agent* a : mini.LiveAgents()) a->Remove();
    RunFrames(2);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(mini.wave->levelWaveData.id, 1);
}

TEST_F(WaveTest, DeathsPastTheAgentCountDoNotCompleteTheLevelAgain) {
    mini.Build();
    const int ended = Count(mini.profile->UpdataLevelCompletion);
    LevelWaveData row = MiniLevel::Row(0, 2);
    row.isFixedReward = 1;  // pays the fixed reward
    // Rows up to level 3 are there so that a wrong second advance would have a level to go to and
    // show in the index.
    mini.Start({row, MiniLevel::Row(1, 1), MiniLevel::Row(2, 1), MiniLevel::Row(3, 1)});
    RunSeconds(2.2);
    mini.level->nextLevel();  // a tower dies
    mini.level->nextLevel();  // the home base dies
    const int badges = mini.profile->m_PrestigeBadge;
    EXPECT_EQ(badges, 1);
    // The agents die after the count was reached: no second grant, no second advance.
    KillAll();
    // With the two agents killed above this makes three calls past the count. The level number,
    // the badge and the completion event must all stay as they were.
    mini.level->nextLevel();
    EXPECT_EQ(mini.waveManager->m_CurrentIndex, 1);
    EXPECT_EQ(engine::Prefs().GetInt("m_level", -1), 1);
    EXPECT_EQ(mini.profile->m_PrestigeBadge, badges);
    EXPECT_EQ(*counters[ended], 1);
}

}  // namespace
