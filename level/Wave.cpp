#include "level/Wave.h"

#include <algorithm>
#include <string>

#include "agents/Agent.h"
#include "agents/Node.h"
#include "foundations/IListExtensions.h"
#include "foundations/Poolable.h"
#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"

namespace TowerDefense::Level {

namespace {

GameManager* Profile() {
    return GameManager::instance.get();
}

// Appends count instructions of one group of the row; false (with the error logged) when the
// group names a route or an agent the level does not have.
bool AppendGroup(std::vector<SpawnInstruction>& out, const Wave& wave, int level, int group,
                 int count, int routeIndex, const std::string& agentName, float delay) {
    if (count <= 0) return true;
    const std::string where = "[LEVEL] Level " + std::to_string(level) + ": ";
    const std::string n = std::to_string(group);
    const int routes = static_cast<int>(wave.startingNodeList.size());
    if (routeIndex < 0 || routeIndex >= routes || !wave.startingNodeList[routeIndex]) {
        engine::Log::Error(where + "RouteIndex" + n + " " + std::to_string(routeIndex) +
                           " is outside the start-node list (" + std::to_string(routes) +
                           " nodes); the wave is not set up");
        return false;
    }
    const Agents::AgentConfiguration* config =
        Profile() ? Profile()->GetAgentConfiguration(agentName) : nullptr;
    if (!config) {
        engine::Log::Error(where + "AgentName" + n + " '" + agentName +
                           "' has no agent configuration; the wave is not set up");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        SpawnInstruction s;
        s.agentConfiguration = config;
        s.delayToSpawn = delay;
        s.startingNode = wave.startingNodeList[routeIndex];
        s.AgentIndex = group - 1;
        out.push_back(s);
    }
    return true;
}

}  // namespace

WaveManager* Wave::Manager() const {
    if (WaveManager* own = GetComponent<WaveManager>()) return own;
    if (LevelManager::instanceExists()) return LevelManager::instance->waveManager.get();
    return nullptr;
}

float Wave::progress() const {
    if (spawnInstructions.empty()) return 0.0f;
    return static_cast<float>(m_CurrentIndex) / static_cast<float>(spawnInstructions.size());
}

void Wave::StopTimers() {
    if (m_SpawnTimer) StopTimer(m_SpawnTimer.get());
}

void Wave::Init() {
    m_SetUp = false;
    if (spawnInstructions.empty()) {
        engine::Log::Warning("[LEVEL] Empty Wave");
        // The completion starts the next level on this same wave, which would find it empty
        // again: only the outermost call reports, so an empty wave cannot recurse forever.
        if (!m_InInit) {
            m_InInit = true;
            waveCompleted.Raise();
            m_InInit = false;
        }
        return;
    }
    StopTimers();
    m_CurrentIndex = 0;
    currentAgentList.clear();
    // Counts of the previous level must not stand for this one if its set-up fails.
    AgentNum = 0;
    EliminateAgentNum = 0;

    WaveManager* manager = Manager();
    const int level = manager ? manager->m_CurrentIndex : 0;
    engine::Log::Info("开始关卡=" + std::to_string(level));
    // A level number without its own row plays a stand-in (logged there); only an empty
    // table leaves nothing to play.
    const LevelWaveData* row = LevelManager::instanceExists()
                                   ? LevelManager::instance->GetPlayableLevelWaveData(level)
                                   : nullptr;
    if (!row) return;
    if (row->AgentNum1 <= 0 && row->AgentNum2 <= 0) {
        engine::Log::Error("[LEVEL] Level " + std::to_string(level) +
                           ": AgentNum1 and AgentNum2 name no agents; the wave is not set up");
        return;
    }
    std::vector<SpawnInstruction> instructions;
    if (!AppendGroup(instructions, *this, level, 1, row->AgentNum1, row->RouteIndex1,
                     row->AgentName1, row->delayToSpawn) ||
        !AppendGroup(instructions, *this, level, 2, row->AgentNum2, row->RouteIndex2,
                     row->AgentName2, row->delayToSpawn))
        return;

    levelWaveData = *row;
    spawnInstructions = std::move(instructions);
    AgentNum = row->AgentNum1 + row->AgentNum2;
    EliminateAgentNum = 0;
    m_Completed = false;
    m_SpawnTimer = std::make_unique<Core::Utilities::RepeatingTimer>(
        spawnInstructions.front().delayToSpawn, [this] { SpawnCurrent(); });
    StartTimer(m_SpawnTimer.get());
    m_SetUp = true;
}

void Wave::Spawn() {
    if (m_CurrentIndex < 0 || m_CurrentIndex >= static_cast<int>(spawnInstructions.size())) return;
    const SpawnInstruction& s = spawnInstructions[m_CurrentIndex];
    SpawnAgent(s.agentConfiguration, s.startingNode.get(), s.AgentIndex);
}

void Wave::SpawnCurrent() {
    Spawn();
}

bool Wave::TrySetupNextSpawn() {
    if (!Core::Extensions::IListExtensions::Next(spawnInstructions, m_CurrentIndex, false))
        return false;
    const float d = spawnInstructions[m_CurrentIndex].delayToSpawn;
    if (d <= 0) {
        SpawnCurrent();
    } else if (m_SpawnTimer) {
        m_SpawnTimer->SetTime(d);
    }
    return true;
}

void Wave::SpawnAgent(const Agents::AgentConfiguration* agentConfig, Nodes::Node* node,
                      int AgentIndex) {
    if (!agentConfig || !agentConfig->agentTemplate || !node) return;
    const glm::vec3 point = node->GetRandomPointInNodeArea();
    auto* agent =
        Core::Utilities::Poolable::TryGetPoolable<Agents::Agent>(*agentConfig->agentTemplate);
    if (!agent) return;
    agent->transform().SetPositionAndRotation(point, node->transform().rotation());
    agent->SetNode(node);
    agent->Initialize(levelWaveData, AgentIndex);
    currentAgentList[agent->entity().GetInstanceID()] = agent;
}

void Wave::RemoveAgentList(Agents::Agent* temp) {
    if (!temp) return;
    auto it = currentAgentList.find(temp->entity().GetInstanceID());
    if (it != currentAgentList.end()) it->second = nullptr;
}

void Wave::RemoveAgent() {
    std::vector<int> keys;
    keys.reserve(currentAgentList.size());
    for (const auto& [id, agent] : currentAgentList) keys.push_back(id);
    for (int id : keys) {
        auto it = currentAgentList.find(id);
        if (it == currentAgentList.end()) continue;
        if (Agents::Agent* agent = it->second.get()) agent->Remove();
    }
    currentAgentList.clear();
}

// Every death counts, towers and home bases too, so the count can pass the row's agent
// count: the completion step (rewards, the next level number) runs once per level number.
void Wave::newSafelyBroadcastWaveCompletedEvent() {
    EliminateAgentNum += 1;
    // A level that was never set up has nothing to complete (a tower dying meanwhile must not
    // advance the level number).
    if (!m_SetUp || EliminateAgentNum < AgentNum || m_Completed) return;
    m_Completed = true;
    if (!FixedReward())
        engine::Engine::instance().Invoke(this, "SafelyBroadcastWaveCompletedEvent",
                                          &Wave::SafelyBroadcastWaveCompletedEvent, 3.0f);
}

bool Wave::FixedReward() {
    GameManager* gm = Profile();
    WaveManager* manager = Manager();
    const int level = manager ? manager->m_CurrentIndex : 0;
    if (gm) gm->RewardClear();
    if (levelWaveData.isFixedReward > 0 && gm) {
        gm->FixedReward(level);
        gm->SaveReward();
    }
    if (levelWaveData.randomRewardId >= 0 && gm)
        gm->RandomReward(levelWaveData.randomRewardId, false, false);

    const LevelWaveData* next = LevelManager::instanceExists()
                                    ? LevelManager::instance->GetLevelWaveData(level + 1)
                                    : nullptr;
    if (manager) {
        if (next && next->isFixedReward > 0 && gm && gm->IsNextBoss) {
            manager->m_IsNextBoss = true;
        } else {
            manager->m_IsNextBoss = false;
            manager->m_CurrentIndex = std::max(0, level + 1);
            if (gm) gm->SaveLeveIndex(manager->m_CurrentIndex);
        }
    }
    if (!gm) return false;
    gm->LevelEnd();
    return gm->UpdataRewardUi();
}

void Wave::BossNextBroadcastWaveCompletedEvent() {
    if (WaveManager* manager = Manager()) manager->m_IsNextBoss = false;
    if (GameManager* gm = Profile()) gm->IsNextBoss = false;
    if (m_SpawnTimer) StopTimer(m_SpawnTimer.get());
    RemoveAgent();
    // The boss request grants the current row again on purpose; later deaths do not.
    m_Completed = true;
    if (!FixedReward())
        engine::Engine::instance().Invoke(this, "SafelyBroadcastWaveCompletedEvent",
                                          &Wave::SafelyBroadcastWaveCompletedEvent, 3.0f);
}

void Wave::newSafelyBroadcastLastWaveCompletedEvent() {
    if (GameManager* gm = Profile()) gm->LevelBossEnd();
    // Agents spawned during the pause after a loss would outlive the restart and end it with
    // a second loss: the lost level spawns no more.
    StopTimers();
    RemoveAgent();
    engine::Engine::instance().Invoke(this, "SafelyBroadcastWaveCompletedEvent",
                                      &Wave::SafelyBroadcastWaveCompletedEvent, 3.0f);
}

void Wave::SafelyBroadcastWaveCompletedEvent() {
    waveCompleted.Raise();
}

void Wave::publicSafelyBroadcastWaveCompletedEvent() {
    waveCompleted.Raise();
}

float TimedWave::progress() const {
    if (m_WaveTimer) return m_WaveTimer->normalizedProgress();
    return Wave::progress();
}

void TimedWave::StopTimers() {
    Wave::StopTimers();
    if (m_WaveTimer) StopTimer(m_WaveTimer.get());
}

void TimedWave::Init() {
    // A completion timer of the previous level must not end this one.
    if (m_WaveTimer) StopTimer(m_WaveTimer.get());
    Wave::Init();
    if (m_SetUp && timeToNextWave != 0) {
        m_PreviousWaveTimer = std::move(m_WaveTimer);
        m_WaveTimer = std::make_unique<Core::Utilities::Timer>(
            timeToNextWave, [this] { SafelyBroadcastWaveCompletedEvent(); });
        StartTimer(m_WaveTimer.get());
    }
}

void TimedWave::SpawnCurrent() {
    Spawn();
    if (!TrySetupNextSpawn() && m_SpawnTimer) StopTimer(m_SpawnTimer.get());
}

}  // namespace TowerDefense::Level
