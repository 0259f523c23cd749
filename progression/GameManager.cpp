#include "progression/GameManager.h"

#include <cmath>
#include <map>
#include <string_view>

#include "level/LevelManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/persistence/persistence.h"
#include "progression/SavedValues.h"
#include "progression/VideoRewardJournal.h"
#include "towers/TowerLibrary.h"

using TowerDefense::Level::LevelManager;
using namespace TowerDefense::Game;

namespace {

// Made once, as the trusted clock's keys are: the boost timers save while a battle runs, and
// this key is longer than a string holds without the heap.
const std::string kProfitTimeKey = "ProfitTimeString";

const TowerDefense::Towers::TowerLibrary* CurrentTowerLibrary() {
    if (!LevelManager::instanceExists()) return nullptr;
    return LevelManager::instance->towerLibrary;
}

// A stored time stamp as seconds; a text that is no time stamp counts as 0.
std::int64_t StampSeconds(const std::string& text) {
    std::int64_t seconds = 0;
    return TryParseTimeStamp(text, seconds) ? seconds : 0;
}

}  // namespace

void GameManager::OnCreate() {
    engine::Application::sleepTimeout = engine::Application::kNeverSleep;
    GameManagerBase::OnCreate();
    engine::PreferencesStore& prefs = engine::Prefs();
    isMusicActivate = prefs.GetInt("isMusicActivate", 1) == 1;
    isSoundActivate = prefs.GetInt("isSoundActivate", 1) == 1;
    isActText = prefs.GetInt("isActText", 1) == 1;
    isHFps = prefs.GetInt("isHFps", 1) == 1;
    LoadAgentConfiguration();
    LoadGameData();
    LoadRandomRewardData();
    LoadTowerBadgeData();
    LoadTowerData();
    // A reward bought with a video whose grant a kill interrupted is paid now, once.
    TowerDefense::Game::VideoRewardJournal::SettleAtStart(*this);
}

void GameManager::LoadAgentConfiguration() {
    AgentConfigurationDictionary.clear();
    for (const auto* configuration : AgentConfigurationList) {
        if (configuration) AgentConfigurationDictionary[configuration->agentName] = configuration;
    }
}

const TowerDefense::Agents::AgentConfiguration* GameManager::GetAgentConfiguration(
    const std::string& name) const {
    auto it = AgentConfigurationDictionary.find(name);
    if (it != AgentConfigurationDictionary.end()) return it->second;
    engine::Log::Error("[GAME] No agent configuration named " + name);
    return nullptr;
}

int GameManager::SavedGoldCoin() {
    const int gold = engine::Prefs().GetInt("m_GoldCoin", 16);
    return gold < 0 ? 16 : gold;
}

void GameManager::LoadGameData() {
    engine::PreferencesStore& prefs = engine::Prefs();
    auto atLeastZero = [&](const char* key, int& field) {
        field = prefs.GetInt(key, 0);
        if (field < 0) field = 0;
    };

    // 1-4: the scalars, with their clamps.
    m_level = prefs.GetInt("m_level", 0);
    if (m_level < 0) m_level = 0;
    engine::Log::Info("加载关卡=" + std::to_string(m_level));
    m_GoldCoin = SavedGoldCoin();
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        LevelManager::instance->currency->SetCurrency(m_GoldCoin);
    atLeastZero("m_UrbanMaterials", m_UrbanMaterials);
    atLeastZero("m_PrestigeBadge", m_PrestigeBadge);
    atLeastZero("m_LearningFragments", m_LearningFragments);
    atLeastZero("mJobFragments", mJobFragments);
    mJobLevel = prefs.GetInt("mJobLevel", 7);
    if (mJobLevel < 1) mJobLevel = 7;

    // 5: fragments per tower of the library, under the same key every lookup forms: the
    // tower's name. A template whose entity is named otherwise is reported, since older
    // saves may hold its fragments under the entity's name.
    const TowerDefense::Towers::TowerLibrary* library = CurrentTowerLibrary();
    if (LevelManager::instanceExists() && library) {
        for (const auto* tower : *library) {
            if (!tower) continue;
            if (tower->entity().name != tower->towerName)
                engine::Log::Error("[GAME] Tower template " + tower->entity().name +
                                   " is named " + tower->towerName +
                                   ": its entity name must equal its towerName");
            const std::string key = FragmentKey(tower->towerName);
            int fragments = prefs.GetInt(key, 0);
            TowerFragmentsDictionary[key] = fragments < 0 ? 0 : fragments;
        }
    }

    // 6
    m_CityLevel = prefs.GetInt("m_CityLevel", 1);
    if (m_CityLevel < 2) m_CityLevel = 1;

    // 7: science per tower; a malformed entry loads as locked at star level 0.
    if (LevelManager::instanceExists() && library) {
        for (const auto* tower : *library) {
            if (!tower) continue;
            const std::string key = "TowerScienceDataDictionary" + tower->towerName;
            TowerScienceData science;
            if (auto value = ParseTowerScienceValue(prefs.GetString(key, ""))) {
                science.isUnlock = value->isUnlock;
                science.StarLevel = value->StarLevel;
            }
            science.TypeLevel = tower->TypeLevel;
            science.TypeIndex = tower->TypeIndex;
            science.HeadSprite = tower->HeadSprite;
            science.name = tower->cnName;
            if (tower->towerName == "MachineGunTower") science.isUnlock = true;
            TowerScienceDataDictionary[key] = science;
        }
    }

    // 8
    for (int k = 0; k < 4; ++k) {
        TowerChoiceData choice;
        choice.UseIndex = prefs.GetInt("TowerChoiceDataDictionary" + std::to_string(k), 0);
        TowerChoiceDataDictionary[k] = choice;
    }

    // 9: badges; an absent or malformed entry is skipped. Only the stored entries are
    // visited, in the order of n, so a damaged count cannot have the start-up look up
    // billions of absent keys.
    TowerBadgeNum = prefs.GetInt("TowerBadgeNum", 0);
    TowerBadgeList.clear();
    std::map<int, std::string> storedBadges;
    for (auto& entry : prefs.Entries()) {
        constexpr std::string_view prefix = "TowerBadge";
        if (entry.kind != engine::PreferencesStore::Kind::String ||
            entry.key.compare(0, prefix.size(), prefix) != 0)
            continue;
        int n = 0;
        const std::string_view number = std::string_view(entry.key).substr(prefix.size());
        if (!TryParseWholeInt(number, n) || n < 0 || n >= TowerBadgeNum ||
            std::to_string(n) != number)
            continue;
        storedBadges[n] = std::move(entry.stringValue);
    }
    for (const auto& [n, text] : storedBadges) {
        const auto value = ParseTowerBadgeValue(text);
        if (!value) continue;
        TowerBadge badge;
        badge.id = value->id;
        badge.subId = value->subId;
        badge.TowerLevelType = value->TowerLevelType;
        badge.levelIndex = value->levelIndex;
        badge.Exp = value->Exp;
        badge.index = value->index;
        badge.DecodeId();
        TowerBadgeList[badge.index] = badge;
    }

    // 10
    TowerBadgeLatticeDictionary.clear();
    for (int t = 0; t < 4; ++t) {
        std::map<int, TowerBadgeLattice> slots;
        for (int j = 0; j < 4; ++j) {
            TowerBadgeLattice slot;
            slot.TowerLevelType = t;
            slot.levelIndex = j;
            slot.TowerBadgeIndex =
                prefs.GetInt("TowerBadgeLatticeName" + std::to_string(t) + std::to_string(j), -1);
            slots[j] = slot;
        }
        TowerBadgeLatticeDictionary[t] = std::move(slots);
    }

    // 11-13. Boost seconds left are reduced by the time since they were last written; the
    // trusted time never credits a clock that was moved back (or forward and back).
    masonry = prefs.GetInt("masonry", 0);
    const TrustedTime now = TrustedNow();
    Profit = prefs.GetInt("my_Profit", 1);
    LoadBoost(ProfitTime, "my_ProfitTime", ProfitTimeString, "ProfitTimeString", now.paid);
    if (!(ProfitTime > 0)) Profit = 1;
    LoadBoost(ActTime, "my_ActTime", ActTimeString, "ActTimeString", now.paid);
    LoadBoost(AutoTime, "AutoTime", AutoTimeString, "AutoTimeString", now.paid);

    // 14: offline income, settled a second after start when the game was away a minute.
    OffLineTime = prefs.GetString("OffLineTime", "0");
    std::int64_t offline = 0;
    if (OffLineTime != "0" && TryParseTimeStamp(OffLineTime, offline) &&
        CreditedSince(offline, now.paid) >= 60 && engine::Engine::exists()) {
        engine::Engine::instance().Invoke(this, "OffLineReward", &GameManager::OffLineReward, 1.0f);
    }

    // 15-16: the daily boxes.
    LoadBox(masonryboxNum, "masonryboxNum", masonryBoxTime, "masonryBoxTime",
            masonryBoxSteadyTime, kMasonryBoxSteadyKey, now);
    LoadBox(XDBoxNum, "XDBoxNum", XDBoxTime, "XDBoxTime", XDBoxSteadyTime, kXDBoxSteadyKey, now);
    SupBoxTime = prefs.GetString("SupBoxTime", "0");
    // A free supply box stamped in the future of the trusted time counts as opened now.
    if (StampSeconds(SupBoxTime) > now.paid) {
        SupBoxTime = std::to_string(now.paid);
        prefs.SetString("SupBoxTime", SupBoxTime);
    }
}

// The stamp of a boost is the moment its seconds left were last written: what ran since
// then (the game closed) is taken off, once. Both are written back, so a second start
// straight after takes nothing more.
void GameManager::LoadBoost(float& remaining, const char* timeKey, std::string& start,
                            const char* startKey, std::int64_t now) {
    engine::PreferencesStore& prefs = engine::Prefs();
    remaining = prefs.GetFloat(timeKey, 0);
    if (!std::isfinite(remaining)) remaining = 0;  // a damaged value runs no boost
    start = prefs.GetString(startKey, "0");
    const float elapsed = static_cast<float>(CreditedSince(StampSeconds(start), now));
    remaining = remaining < elapsed ? 0.0f : remaining - elapsed;
    start = std::to_string(now);
    prefs.WriteAtomically([&] {
        prefs.SetString(startKey, start);
        prefs.SetFloat(timeKey, remaining);
    });
}

// The count returns to 5 more than a day (of trusted time) after the last opening. A stamp
// in the future counts as now, so it neither locks the box nor refills it early.
void GameManager::LoadBox(int& count, const char* countKey, std::string& stamp,
                          const char* stampKey, std::string& steadyStamp, const char* steadyKey,
                          const TrustedTime& now) {
    engine::PreferencesStore& prefs = engine::Prefs();
    count = prefs.GetInt(countKey, 5);
    stamp = prefs.GetString(stampKey, "0");
    steadyStamp = prefs.GetString(steadyKey, "0");
    if (StampSeconds(steadyStamp) > now.steady) {
        steadyStamp = std::to_string(now.steady);
        prefs.SetString(steadyKey, steadyStamp);
    }
    const std::int64_t opened = StampSeconds(stamp);
    if (opened == 0) {
        count = 5;
    } else if (opened > now.paid) {
        stamp = std::to_string(now.paid);
        prefs.SetString(stampKey, stamp);
    } else if (now.paid - opened > 24 * 3600) {
        count = 5;
        stamp = std::to_string(now.paid);
        prefs.WriteAtomically([&] {
            prefs.SetInt(countKey, count);
            prefs.SetString(stampKey, stamp);
        });
    }
}

void GameManager::LoadTowerData() {
    TowerDataString = engine::Prefs().GetString("TowerDataString", "");
}

void GameManager::SaveGoldCoin(int GoldCoin) {
    m_GoldCoin = GoldCoin;
    engine::Prefs().SetInt("m_GoldCoin", GoldCoin);
}

void GameManager::SaveLeveIndex(int level) {
    m_level = level;
    engine::Prefs().SetInt("m_level", level);
    UpdataLevel.Raise();
}

void GameManager::SaveReward() {
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
    prefs.SetInt("m_PrestigeBadge", m_PrestigeBadge);
    prefs.SetInt("m_LearningFragments", m_LearningFragments);
    prefs.SetInt("mJobFragments", mJobFragments);
}

void GameManager::SaveMasonry() {
    engine::Prefs().SetInt("masonry", masonry);
}

// Every save of a boost's seconds left also writes the moment it was written, so that the
// next start takes off only the time since (not the time the main screen already counted).
void GameManager::SaveProfit() {
    engine::PreferencesStore& prefs = engine::Prefs();
    ProfitTimeString = std::to_string(TrustedNow().paid);
    prefs.WriteAtomically([&] {
        prefs.SetInt("my_Profit", Profit);
        prefs.SetString(kProfitTimeKey, ProfitTimeString);
        prefs.SetFloat("my_ProfitTime", ProfitTime);
    });
}

void GameManager::SaveActTime() {
    engine::PreferencesStore& prefs = engine::Prefs();
    ActTimeString = std::to_string(TrustedNow().paid);
    prefs.WriteAtomically([&] {
        prefs.SetString("ActTimeString", ActTimeString);
        prefs.SetFloat("my_ActTime", ActTime);
    });
}

void GameManager::SaveAutoTime() {
    engine::PreferencesStore& prefs = engine::Prefs();
    AutoTimeString = std::to_string(TrustedNow().paid);
    prefs.WriteAtomically([&] {
        prefs.SetString("AutoTimeString", AutoTimeString);
        prefs.SetFloat("AutoTime", AutoTime);
    });
}

void GameManager::SaveOffLineTime() {
    OffLineTime = std::to_string(TrustedNow().paid);
    engine::Prefs().SetString("OffLineTime", OffLineTime);
}

void GameManager::SaveRandomReward(const std::string& name) {
    auto it = TowerFragmentsDictionary.find(name);
    if (it != TowerFragmentsDictionary.end()) engine::Prefs().SetInt(name, it->second);
}

void GameManager::SaveTowerScience(const std::string& name) {
    auto it = TowerScienceDataDictionary.find(name);
    if (it == TowerScienceDataDictionary.end()) return;
    engine::Prefs().SetString(name,
                              FormatTowerScienceValue({it->second.isUnlock, it->second.StarLevel}));
}

void GameManager::SaveTowerChoiceData(int level, int Index) {
    engine::Prefs().SetInt("TowerChoiceDataDictionary" + std::to_string(level), Index);
}

void GameManager::SaveTowerBadgeList() {
    // Every entry is formatted before anything is written, so a badge that cannot be
    // stored leaves the saved collection as it was.
    std::vector<std::string> entries;
    for (const auto& [index, badge] : TowerBadgeList) {
        entries.push_back(FormatTowerBadgeValue({badge.id, badge.subId, badge.TowerLevelType,
                                                 badge.levelIndex, badge.Exp, badge.index}));
    }
    engine::PreferencesStore& prefs = engine::Prefs();
    TowerBadgeNum = static_cast<int>(entries.size());
    prefs.SetInt("TowerBadgeNum", TowerBadgeNum);
    for (size_t n = 0; n < entries.size(); ++n)
        prefs.SetString("TowerBadge" + std::to_string(n), entries[n]);
}

void GameManager::SaveTowerBadgeLattice(int TowerLevelType, int levelIndex) {
    auto type = TowerBadgeLatticeDictionary.find(TowerLevelType);
    if (type == TowerBadgeLatticeDictionary.end()) return;
    auto slot = type->second.find(levelIndex);
    if (slot == type->second.end()) return;
    engine::Prefs().SetInt(
        "TowerBadgeLatticeName" + std::to_string(TowerLevelType) + std::to_string(levelIndex),
        slot->second.TowerBadgeIndex);
}

// Leaves untouched: "masonry", the profit and attack-boost keys and "AutoTimeString",
// "OffLineTime", "SupBoxTime", the "TowerBadge{0}" entries (ignored once "TowerBadgeNum" is
// 0), the settings switches, and the in-memory collections (but the roster) and the level
// purse, which keep their values until the next start. The towers of the roster are all
// forgotten, saved or not: a reset profile restores none.
void GameManager::ClearSave(const TowerDefense::Towers::TowerLibrary* library) {
    engine::PreferencesStore& prefs = engine::Prefs();
    m_LearningFragments = mJobFragments = m_UrbanMaterials = m_PrestigeBadge = 0;
    TowerBadgeNum = masonryboxNum = XDBoxNum = 0;
    AutoTime = 0;
    m_CityLevel = 1;
    mJobLevel = 7;
    m_level = 0;
    m_GoldCoin = 16;
    masonryBoxTime = XDBoxTime = "0";
    prefs.SetInt("masonryboxNum", masonryboxNum);
    prefs.SetString("masonryBoxTime", masonryBoxTime);
    prefs.SetInt("XDBoxNum", XDBoxNum);
    prefs.SetString("XDBoxTime", XDBoxTime);
    prefs.SetFloat("AutoTime", AutoTime);
    prefs.SetInt("m_level", m_level);
    prefs.SetInt("m_GoldCoin", m_GoldCoin);
    prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
    prefs.SetInt("m_PrestigeBadge", m_PrestigeBadge);
    prefs.SetInt("m_LearningFragments", m_LearningFragments);
    prefs.SetInt("mJobFragments", mJobFragments);
    prefs.SetInt("m_CityLevel", m_CityLevel);
    prefs.SetInt("mJobLevel", mJobLevel);
    prefs.SetInt("TowerBadgeNum", TowerBadgeNum);

    if (!library) library = CurrentTowerLibrary();
    if (library) {
        for (const auto* tower : *library) {
            if (!tower) continue;
            prefs.SetInt(FragmentKey(tower->towerName), 0);
            prefs.SetString(ScienceKey(tower->towerName), "");
            TowerFragmentsDictionary[FragmentKey(tower->towerName)] = 0;
            if (TowerScienceData* science = GetTowerScienceData(tower->towerName)) {
                science->StarLevel = 0;
                science->isUnlock = tower->towerName == "MachineGunTower";
            }
        }
    }
    // The roster: every saved tower record, whether this run knows its id or not, and the list.
    std::vector<std::string> records;
    for (const auto& entry : prefs.Entries())
        if (entry.key.rfind("TowerDataDictionary", 0) == 0) records.push_back(entry.key);
    for (const std::string& key : records) prefs.DeleteKey(key);
    TowerDataDictionary.clear();
    TowerDataString.clear();
    prefs.SetString("TowerDataString", "");
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 4; ++j)
            prefs.SetInt("TowerBadgeLatticeName" + std::to_string(t) + std::to_string(j), -1);
    for (const auto& [index, step] : m_guideDictionary)
        prefs.SetInt("m_guideList" + std::to_string(index), 0);
    for (const auto& [type, choice] : TowerChoiceDataDictionary)
        prefs.SetInt("TowerChoiceDataDictionary" + std::to_string(type), 0);
}

void GameManager::CompleteLevel(const std::string& levelId, int starsEarned) {
    if (!levelList || !levelList->ContainsKey(levelId)) {
        engine::Log::Warning("[GAME] Cannot complete level with id = " + levelId +
                             ". Not in level list");
        return;
    }
    m_DataStore.CompleteLevel(levelId, starsEarned);
    SaveData();
}

bool GameManager::IsLevelCompleted(const std::string& levelId) const {
    if (!levelList || !levelList->ContainsKey(levelId)) {
        engine::Log::Warning("[GAME] Cannot check if level with id = " + levelId +
                             " is completed. Not in level list");
        return false;
    }
    return m_DataStore.IsLevelCompleted(levelId);
}

int GameManager::GetStarsForLevel(const std::string& levelId) const {
    if (!levelList || !levelList->ContainsKey(levelId)) {
        engine::Log::Warning("[GAME] Cannot check if level with id = " + levelId +
                             " is completed. Not in level list");
        return 0;
    }
    return m_DataStore.GetNumberOfStarForLevel(levelId);
}

const Core::Game::LevelItem* GameManager::GetLevelForCurrentScene() const {
    if (!levelList || !engine::Engine::exists()) return nullptr;
    return levelList->GetLevelByScene(engine::Engine::instance().activeSceneName());
}
