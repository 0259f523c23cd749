#include "progression/GameManager.h"

#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"

using TowerDefense::Level::LevelManager;

void GameManager::OnCreate() {
    PersistentSingleton<GameManager>::OnCreate();
    LoadGameData();
    LoadAgentConfiguration();
}

void GameManager::LoadAgentConfiguration() {
    AgentConfigurationDictionary.clear();
    for (const auto* configuration : AgentConfigurationList)
        if (configuration) AgentConfigurationDictionary[configuration->agentName] = configuration;
}

const TowerDefense::Agents::AgentConfiguration* GameManager::GetAgentConfiguration(
    const std::string& name) const {
    auto it = AgentConfigurationDictionary.find(name);
    if (it != AgentConfigurationDictionary.end()) return it->second;
    engine::Log::Error("[GAME] No agent configuration named '" + name + "'");
    return nullptr;
}

void GameManager::LoadGameData() {
    engine::PreferencesStore& prefs = engine::Prefs();
    m_level = prefs.GetInt("m_level", 0);
    if (m_level < 0) m_level = 0;
    engine::Log::Info("加载关卡=" + std::to_string(m_level));

    m_GoldCoin = prefs.GetInt("m_GoldCoin", 16);
    if (m_GoldCoin < 0) m_GoldCoin = 16;
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        LevelManager::instance->currency->SetCurrency(m_GoldCoin);
}

void GameManager::SaveGoldCoin(int GoldCoin) {
    m_GoldCoin = GoldCoin;
    engine::Prefs().SetInt("m_GoldCoin", GoldCoin);
}

void GameManager::SaveLeveIndex(int level) {
    m_level = level;
    engine::Prefs().SetInt("m_level", level);
}

// Nothing is granted yet: the reward tables and their dialogs come with the rewards.
void GameManager::RewardClear() {}
void GameManager::FixedReward(int) {}
void GameManager::SaveReward() {}
void GameManager::RandomReward(int, bool, bool) {}
bool GameManager::UpdataRewardUi() {
    return false;
}

void GameManager::InitTowerData() {
    // No towers are saved yet; the guide's start-up step lets the level go on.
    if (LevelManager::instanceExists()) LevelManager::instance->BuildingCompleted();
}
