#pragma once
#include <map>
#include <memory>
#include <vector>

#include "agents/AgentConfiguration.h"
#include "foundations/Timer.h"
#include "level/LevelWaveData.h"
#include "platform/core/engine.h"

namespace TowerDefense::Agents {
class Agent;
}
namespace TowerDefense::Nodes {
class Node;
}

namespace TowerDefense::Level {

class WaveManager;

// One agent to spawn: what, where, and how long to wait before the next one.
struct SpawnInstruction {
    const Agents::AgentConfiguration* agentConfiguration = nullptr;
    float delayToSpawn = 1.0f;
    engine::Ref<Nodes::Node> startingNode;
    int AgentIndex = 0;
};

// Turns the wave-table row of the current level number into spawns on a timer, counts the
// eliminations, grants the level's rewards and reports the level's end.
class Wave : public Core::Utilities::TimedBehaviour {
public:
    // Rebuilt from the row at every Init; the authored list only has to be non-empty.
    std::vector<SpawnInstruction> spawnInstructions;
    std::vector<engine::Ref<Nodes::Node>> startingNodeList;
    // Live agents by entity instance id; a removed agent's entry is emptied, not erased.
    std::map<int, engine::Ref<Agents::Agent>> currentAgentList;
    int m_CurrentIndex = 0;
    std::unique_ptr<Core::Utilities::RepeatingTimer> m_SpawnTimer;
    engine::Event<> waveCompleted;
    LevelWaveData levelWaveData;
    int AgentNum = 0;
    int EliminateAgentNum = 0;

    virtual float progress() const;
    virtual void Init();
    virtual void SpawnCurrent();
    virtual void SpawnAgent(const Agents::AgentConfiguration* agentConfig, Nodes::Node* node,
                            int AgentIndex);
    void Spawn();
    bool TrySetupNextSpawn();
    const LevelWaveData& GetLevelWaveData() const { return levelWaveData; }
    // The last Init built the row's instructions: a level is being played.
    bool isSetUp() const { return m_SetUp; }
    void RemoveAgentList(Agents::Agent* temp);
    void RemoveAgent();

    // One elimination.
    virtual void newSafelyBroadcastWaveCompletedEvent();
    // The completion step; true when a reward dialog was opened.
    bool FixedReward();
    // The player asks for the waiting boss level.
    void BossNextBroadcastWaveCompletedEvent();
    // The loss step.
    virtual void newSafelyBroadcastLastWaveCompletedEvent();
    void SafelyBroadcastWaveCompletedEvent();
    void publicSafelyBroadcastWaveCompletedEvent();
    void WaveCompletedEvent() {}

protected:
    WaveManager* Manager() const;
    // Spawning (and any completion timer) stops when the level is lost or set up again.
    virtual void StopTimers();
    // The last Init built the row's instructions (a bad row leaves the previous ones).
    bool m_SetUp = false;
    // The completion step of this level number has run.
    bool m_Completed = false;

private:
    bool m_InInit = false;
};

// Spawns each instruction once, and may also complete the level on a timer.
class TimedWave : public Wave {
public:
    float timeToNextWave = 10.0f;
    std::unique_ptr<Core::Utilities::Timer> m_WaveTimer;

    float progress() const override;
    void Init() override;
    void SpawnCurrent() override;

protected:
    void StopTimers() override;

private:
    // The completion timer can set up the next level from inside its own callback: the timer
    // it replaces is kept until the following set-up, so that it outlives that callback.
    std::unique_ptr<Core::Utilities::Timer> m_PreviousWaveTimer;
};

}  // namespace TowerDefense::Level
