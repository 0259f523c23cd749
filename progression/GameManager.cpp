#include "progression/GameManager.h"

#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/SavedValues.h"

using TowerDefense::Level::LevelManager;
using namespace TowerDefense::Game;

void GameManager::OnCreate() {
    PersistentSingleton<GameManager>::OnCreate();
    LoadGameData();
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

void GameManager::InitTowerData() {
    // No towers are saved yet; the guide's start-up step lets the level go on.
    if (LevelManager::instanceExists()) LevelManager::instance->BuildingCompleted();
}

void GameManager::SaveTowerData(const TowerData& data) {
    engine::Prefs().SetString(
        "TowerDataDictionary" + std::to_string(data.id),
        FormatTowerDataValue({data.typeName, data.TowerPlacemenIndex, data.level}));
    updataTowerDataString();
}

void GameManager::DelTowerData(int id) {
    const std::string key = "TowerDataDictionary" + std::to_string(id);
    if (!engine::Prefs().HasKey(key)) return;
    engine::Prefs().DeleteKey(key);
    updataTowerDataString();
}

void GameManager::updataTowerDataString() {
    bool any = false;
    for (const auto& [id, data] : TowerDataDictionary) {
        TowerDataString = any ? TowerDataString + "," + std::to_string(id) : std::to_string(id);
        any = true;
    }
    engine::Prefs().SetString("TowerDataString", any ? TowerDataString : "");
}
