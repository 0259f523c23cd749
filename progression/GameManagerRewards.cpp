// The reward tables, the draws, the fixed reward of a level and the hand-over to the dialogs.
#include <climits>
#include <cmath>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/Saturating.h"
#include "progression/SavedValues.h"
#include "ui/meta/RewardUI.h"

using TowerDefense::Level::LevelManager;
using namespace TowerDefense::Game;

void GameManager::LoadRandomRewardData() {
    // Emptied first, so a reload replaces the tables. If the file is missing the dictionary stays
    // empty, and RandomReward then warns and grants nothing.
    RandomRewardDataDictionary.clear();
    if (auto text = engine::Resources::LoadText("data/randomrewarddata"))
        ParseRandomRewardData(*text, RandomRewardDataDictionary);
    else
        engine::Log::Warning("[GAME] data/randomrewarddata is missing: no reward tables");
}

void GameManager::RewardClear() {
    RewardDataList.clear();
    UnlockTowerList.clear();
}

// Finds an index no stored badge uses. The sum of the positive indices is at least as large as the
// largest of them, so sum + 1 is free: 1, 2 and 5 give 9. The sum is 64 bits wide so that it
// cannot wrap.
int GameManager::NewBadgeIndex() const {
    std::int64_t sum = 0;
    int largest = 0;
    for (const auto& [key, badge] : TowerBadgeList) {
        sum += badge.index > 0 ? badge.index : 0;
        if (badge.index > largest) largest = badge.index;
    }
    if (sum + 1 <= INT_MAX) return static_cast<int>(sum + 1);
    // Used when the sum is too large for an int: 2000000000 and 500000000 give 2000000001. If the
    // largest index is INT_MAX itself, the loop below takes the lowest free key.
    if (largest < INT_MAX) return largest + 1;
    for (int k = 1; k < INT_MAX; ++k)
        if (!TowerBadgeList.count(k)) return k;
    return INT_MAX;  // two thousand million badges: unreachable
}

void GameManager::RandomReward(int id, bool isbox, bool isFJ) {
    RandomRewardDataDictionaryId = id;
    auto table = RandomRewardDataDictionary.find(id);
    if (table == RandomRewardDataDictionary.end()) {
        engine::Log::Warning("[GAME] No reward table " + std::to_string(id));
        return;
    }
    const auto& entries = table->second.weightTowerRewardList;
    const size_t first = isFJ ? 4 : 0;
    // The flag splits a table in two: entries 0 to 3 without it, entries from 4 on with it. For a
    // table of three entries the second part is empty, as first is already past last.
    const size_t last = isFJ ? entries.size() : std::min<size_t>(4, entries.size());
    bool won = false;
    for (size_t i = first; i < last; ++i) {
        const auto& entry = entries[i];
        // Each entry rolls on its own, so one call can win several entries or none. A weight of
        // 999 or more wins every time.
        const int r = engine::Random::Range(0, 1000);  // 0..999
        if (r > entry.weight1) continue;
        if (entry.type == 0) {
            const std::string key = "TowerFragmentsDictionary" + entry.name;
            // Looked up with find, because operator[] would add a fragment count for a misspelt
            // tower name.
            auto fragments = TowerFragmentsDictionary.find(key);
            if (fragments == TowerFragmentsDictionary.end()) {
                engine::Log::Error("[GAME] Reward table " + std::to_string(id) + " names '" +
                                   entry.name + "', which is no tower of the library");
                continue;
            }
            SaturatingAdd(fragments->second, Profit);
            RewardDataList.emplace_back(entry.name, Profit, 0);
            SaveRandomReward(key);
            won = true;
        } else if (entry.type == 1) {
            int badgeId = 0;
            // A badge entry carries its id as text in the name field; a name that is not a
            // positive whole number is passed over without counting as a win.
            if (!TryParseWholeInt(entry.name, badgeId) || badgeId <= 0) continue;
            static constexpr int kSubTypes[] = {14, 15, 16};
            TowerBadge badge;
            badge.id = badgeId;
            badge.DecodeId();
            // Set after DecodeId, so these values stand whatever the decoding fills in.
            badge.TowerLevelType = badge.levelIndex = 100;
            badge.Exp = 0;
            // One of three kinds at random: a draw of 1 picks 15 and gives 10000 * 15 + 21 =
            // 150021.
            badge.subId = 10000 * kSubTypes[engine::Random::Range(0, 3)] + 21;
            badge.index = NewBadgeIndex();
            TowerBadgeList[badge.index] = badge;
            RewardDataList.emplace_back(entry.name, Profit, 1);
            if (Profit == 2 && !isbox) {
                TowerBadge twin = badge;
                // Asked for only after the first badge is in the list; earlier it would return the
                // same index and the twin would overwrite its original. On an empty list the pair
                // gets 1 and 2.
                twin.index = NewBadgeIndex();
                TowerBadgeList[twin.index] = twin;
            }
            SaveTowerBadgeList();
            won = true;
        }
    }
    // New fragments may be the first of a locked tower, so the unlock pass follows any win.
    if (won) InitUnlockTowerScience();
}

void GameManager::FixedReward(int level) {
    // Widened to 64 bits so that the products below cannot overflow before they are saturated.
    // Level 3 with a factor of 2 gives 30 gold, 60 materials, 2 badges and 2 job fragments.
    const std::int64_t p = Profit;
    const std::int64_t n = level;
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        LevelManager::instance->currency->AddCurrency(SaturatingSum(0, n * p * 5), nullptr);
    // Level 4 grants a flat 600 materials, whatever the profit factor is.
    const int m = level == 4 ? 600 : SaturatingSum(0, n * p * 10);
    SaturatingAdd(m_UrbanMaterials, m);
    if (m >= 1) RewardDataList.emplace_back("UrbanMaterials", m, 0);
    SaturatingAdd(m_PrestigeBadge, p);
    RewardDataList.emplace_back("City", Profit, 0);
    SaturatingAdd(mJobFragments, p);
    RewardDataList.emplace_back("post", Profit, 0);
    const float learning = static_cast<float>(level) * 0.3f * static_cast<float>(Profit);
    // Rounded down: level 3 with a factor of 2 makes 1.8, which adds 1.
    SaturatingAdd(m_LearningFragments, SaturatingInt(std::floor(learning)));
    UpdataUrbanMaterials.Raise();
}

// True means that the dialog will open in two seconds and carry the level on. On false nothing has
// been scheduled, so the caller has nothing to wait for.
bool GameManager::UpdataRewardUi() {
    if (RewardDataList.empty() || !TowerDefense::UI::RewardUI::instanceExists()) return false;
    if (!engine::Engine::exists()) return false;
    engine::Engine::instance().Invoke(this, "OpenRewardUI", &GameManager::OpenRewardUI, 2.0f);
    return true;
}

// The dialog's closing carries the level on; should it be gone by now, the level goes on
// without it rather than wait for ever.
void GameManager::OpenRewardUI() {
    // Looked up again, because the dialog seen by UpdataRewardUi may have gone during the two
    // seconds.
    if (auto* dialog = TowerDefense::UI::RewardUI::instance.get()) {
        dialog->entity().SetActive(true);
        dialog->OpenUi(false);
        return;
    }
    if (LevelManager::instanceExists() && LevelManager::instance->waveManager &&
        !LevelManager::instance->waveManager->waves.empty())
        if (auto* wave = LevelManager::instance->waveManager->waves[0].get())
            wave->publicSafelyBroadcastWaveCompletedEvent();
}

// Opens at once and passes true, where the reward of a level passes false. Without a dialog the
// rewards are already granted and nothing else happens.
void GameManager::OpenBoxRewardUI() {
    if (auto* dialog = TowerDefense::UI::RewardUI::instance.get()) {
        dialog->entity().SetActive(true);
        dialog->OpenUi(true);
    }
}
