// The profile's roster of standing towers, the models per type, fragments and tower science,
// and the damage of a tower and of one hit.
#include <algorithm>
#include <cstdint>
#include <set>

#include "agents/AttackingAgents.h"
#include "health/Targetable.h"
#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "progression/Saturating.h"
#include "progression/SavedValues.h"
#include "progression/TowerMagnitudes.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"
#include "towers/TowerLibrary.h"
#include "ui/level/GameUI.h"

using TowerDefense::Level::LevelManager;
using TowerDefense::Towers::Tower;
using TowerDefense::Towers::TowerLibrary;
using namespace TowerDefense::Game;

namespace {
// A null enemy gives false, since dynamic_cast of a null pointer is null, and so counts as a
// ground target in GetTowerDamage.
bool IsFlyingAgent(const Core::Health::Targetable* enemy) {
    return dynamic_cast<const TowerDefense::Agents::FlyingAgent*>(enemy) != nullptr;
}

// Null outside a level. The lookups below then report "not found", so they can be called from
// anywhere.
const TowerLibrary* CurrentLibrary() {
    if (!LevelManager::instanceExists()) return nullptr;
    return LevelManager::instance->towerLibrary;
}

TowerDefense::UI::GameUI* BuildFlow() {
    return TowerDefense::UI::GameUI::instanceExists() ? TowerDefense::UI::GameUI::instance.get()
                                                      : nullptr;
}

// The ids a "TowerDataString" lists, in order; parts that are not whole numbers are skipped.
std::vector<int> ListedTowerIds(const std::string& text) {
    std::vector<int> ids;
    size_t start = 0;
    // Runs up to and including the end of the text, so the last id needs no comma after it.
    // "12,,7," yields 12 and 7: the empty parts fail the end > start test.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        int id = 0;
        if (end > start && TryParseWholeInt(std::string_view(text).substr(start, end - start), id))
            ids.push_back(id);
        start = end + 1;
    }
    return ids;
}

// Saving, deleting and restoring all build the key here and must agree on it: id 17 is stored
// under "TowerDataDictionary17".
std::string TowerRecordKey(int id) {
    return "TowerDataDictionary" + std::to_string(id);
}
}  // namespace

// ---------------------------------------------------------------- roster

void GameManager::AddTower(Tower* tower) {
    if (!tower) return;
    TowerData data;
    data.id = tower->towerInstanceID();
    const auto* area = tower->placementArea.get();
    // A tower standing nowhere has no index to come back to: it is not saved.
    data.TowerPlacemenIndex = area ? area->GetIndex() : -1;
    data.level = tower->currentNewLevel;
    data.typeName = tower->towerName;
    data.Towe = tower;
    // Entered before saving, because SaveTowerData rebuilds the id list from this dictionary and
    // would otherwise leave the new tower out. Adding the same tower again replaces its entry.
    TowerDataDictionary[data.id] = data;
    SaveTowerData(data);
}

void GameManager::DelTower(Tower* tower) {
    if (!tower) return;
    const int id = tower->towerInstanceID();
    // Only a tower that was on the roster touches the preferences. It is erased first, so the id
    // list rebuilt in DelTowerData no longer contains it.
    if (TowerDataDictionary.erase(id) > 0) DelTowerData(id);
}

void GameManager::SignDelTower(Tower* tower) {
    if (!tower) return;
    auto it = TowerDataDictionary.find(tower->towerInstanceID());
    // Only sets the mark; the tower stays on the roster and its saved record is untouched.
    if (it != TowerDataDictionary.end()) it->second.signDel = true;
}

void GameManager::SaveTowerData(const TowerData& data) {
    // No record is written for a tower without a place, and the HasKey test in
    // updataTowerDataString then keeps its id out of the list.
    if (data.TowerPlacemenIndex < 0) {
        updataTowerDataString();
        return;
    }
    std::string value;
    try {
        value = FormatTowerDataValue({data.typeName, data.TowerPlacemenIndex, data.level});
    } catch (const std::invalid_argument& e) {
        // The tower stands but is not saved: a record that cannot be read back would be lost
        // anyway, and nothing may throw out of the frame that placed it.
        engine::Log::Error("[GAME] Tower " + data.typeName + " is not saved: " + e.what());
        return;
    }
    // The record goes first and the list second: the list takes up only ids whose record already
    // exists.
    engine::Prefs().SetString(TowerRecordKey(data.id), value);
    updataTowerDataString();
}

void GameManager::DelTowerData(int id) {
    const std::string key = TowerRecordKey(id);
    // Without a record the id is not in the saved list either, so there is nothing to rebuild.
    if (!engine::Prefs().HasKey(key)) return;
    engine::Prefs().DeleteKey(key);
    updataTowerDataString();
}

void GameManager::updataTowerDataString() {
    // While the saved towers are being re-created the old list stays on disk, so a run killed
    // half-way through still has every tower to restore next time.
    if (m_RestoringTowers) return;
    bool any = false;
    for (const auto& [id, data] : TowerDataDictionary) {
        if (!engine::Prefs().HasKey(TowerRecordKey(id))) continue;  // not saved (see SaveTowerData)
        // The first id starts the text afresh and the others are appended, so ids 3 and 8 give
        // "3,8" whatever the member held before.
        TowerDataString = any ? TowerDataString + "," + std::to_string(id) : std::to_string(id);
        any = true;
    }
    engine::Prefs().SetString("TowerDataString", any ? TowerDataString : "");
}

void GameManager::InitTowerData() {
    TowerDefense::UI::GameUI* ui = BuildFlow();
    // The posts come first, since InitTower below places each tower by its index among the
    // placements.
    if (ui) ui->InitPlacementPostList();

    TowerDataList.clear();
    // The roster is of this level's towers: the previous scene's are gone (towers already
    // standing here, placed by the scene itself, stay on it).
    std::erase_if(TowerDataDictionary, [](const auto& entry) { return !entry.second.Towe.get(); });
    // Read before anything is re-created. A restored tower is saved under its own new instance id,
    // so these old ids are needed at the end to find the records to delete.
    const std::string previous = engine::Prefs().GetString("TowerDataString", "");
    const std::vector<int> previousIds = ListedTowerIds(previous);
    int skipped = 0;
    for (int id : previousIds) {
        const std::string text = engine::Prefs().GetString(TowerRecordKey(id), "");
        auto value = ParseTowerDataValue(text);
        if (!value) {
            engine::Log::Warning("[GAME] Saved tower " + std::to_string(id) +
                                 " is skipped: its record \"" + text + "\" does not parse");
            // A damaged record costs only its own tower; the rest of the list is still restored.
            ++skipped;
            continue;
        }
        TowerData data;
        data.id = id;
        data.typeName = value->typeName;
        data.TowerPlacemenIndex = value->TowerPlacemenIndex;
        data.level = value->level;
        // All records are read before the first tower is built, so records written by new towers
        // cannot replace ones still to be read.
        TowerDataList.push_back(std::move(data));
    }

    int restored = 0;
    if (ui) {
        // Makes updataTowerDataString return at once while the towers are placed. It has to be
        // cleared before the call below, or the new list would not be written.
        m_RestoringTowers = true;
        for (const TowerData& data : TowerDataList)
            if (ui->InitTower(data.typeName, data.TowerPlacemenIndex, data.level)) ++restored;
        m_RestoringTowers = false;
        // The new list replaces the old one in one write; then the old records go.
        updataTowerDataString();
        // A new tower may have received an id that an old one used, and the record under it is
        // then the new tower's. With old ids 5 and 6 and new ids 6 and 9, only record 5 is
        // deleted.
        std::set<int> standing;
        for (const auto& [id, data] : TowerDataDictionary) standing.insert(id);
        for (int id : previousIds)
            if (!standing.count(id) && engine::Prefs().HasKey(TowerRecordKey(id)))
                engine::Prefs().DeleteKey(TowerRecordKey(id));
        // A profile without saved towers raises no event; one whose records all failed still
        // reports 0.
        if (!previousIds.empty()) {
            engine::Log::Info("[GAME] Restored " + std::to_string(restored) + " of " +
                              std::to_string(previousIds.size()) + " saved towers" +
                              (skipped ? " (" + std::to_string(skipped) + " damaged)" : ""));
            TowersRestored.Raise(restored);
        }
    }
    // Without a build flow nothing can stand: the saved towers wait for a level that has one.
    TowerDataList.clear();

    // The guide's start-up step, which lets the level go on.
    GuideLevelStart();
}

// ---------------------------------------------------------------- models per type

int GameManager::GetTowerChoiceId(int level) const {
    auto it = TowerChoiceDataDictionary.find(level);
    // Without a stored choice the model with index 0 is used.
    return it == TowerChoiceDataDictionary.end() ? 0 : it->second.UseIndex;
}

const Tower* GameManager::GetTowerChoiceIndex(int level) const {
    const TowerLibrary* library = CurrentLibrary();
    if (!library) return nullptr;
    // The type level and the chosen index together name one model; the first library tower that
    // has both is returned. It is the library's prototype, to be instantiated and not placed
    // itself.
    const int use = GetTowerChoiceId(level);
    for (const Tower* tower : *library)
        if (tower && tower->TypeLevel == level && tower->TypeIndex == use) return tower;
    return nullptr;
}

void GameManager::SwitchTower(const std::string& TowerName) {
    TowerScienceData* science = GetTowerScienceData(TowerName);
    if (!science) return;
    const int index = science->TypeIndex;
    const int level = science->TypeLevel;
    // Creates the entry if this level had no choice yet. The reference lets the new index be
    // written straight into the table.
    TowerChoiceData& choice = TowerChoiceDataDictionary[level];
    // Choosing the current model again changes nothing: no write, no rebuilding and no event.
    if (index == choice.UseIndex) return;
    choice.UseIndex = index;
    SaveTowerChoiceData(level, index);
    // Asked for after the choice is stored, since GetTowerChoiceIndex reads it from the table.
    const Tower* model = GetTowerChoiceIndex(level);

    // The towers are collected first because the loop below removes and creates towers, and a
    // change to the roster during a walk over it could invalidate the iterator.
    std::vector<engine::Ref<Tower>> standing;
    for (const auto& [id, data] : TowerDataDictionary)
        if (Tower* t = data.Towe.get(); t && t->TypeLevel == level) standing.emplace_back(t);
    if (model) {
        for (const auto& ref : standing) {
            Tower* old = ref.get();
            // A reference may have gone empty since it was collected. Towers with either lock flag
            // set keep their old model.
            if (!old || old->isbCombinationLock || old->isbNCombinationLock) continue;
            // Level, grid position and area are copied before Remove, as the old tower must not be
            // relied on after it; the replacement is initialised from these copies.
            const int towerLevel = old->currentNewLevel;
            const auto grid = old->gridPosition;
            auto* area = old->placementArea.get();
            old->Remove();
            if (!area) continue;
            if (Tower* copy = engine::Engine::instance().Instantiate(model))
                copy->Initialize(area, grid, towerLevel,
                                 TowerDefense::Towers::CreatedTowerType::Move);
        }
    }
    UpdataSwitchTower.Raise();
}

// ---------------------------------------------------------------- fragments and science

namespace {
// A science table key built in one kept buffer: the battle's buy buttons ask about unlocks
// every frame, and a fresh key string per question would be a heap allocation each.
const std::string& ScienceLookupKey(const std::string& towerName) {
    // The returned reference points to this one buffer per thread, and the next call overwrites
    // it. Use it at once, and copy it if two keys are needed together.
    static thread_local std::string key;
    key.assign("TowerScienceDataDictionary");
    key += towerName;
    return key;
}
}  // namespace

int GameManager::GetTowerFragments(const std::string& TowerName) const {
    auto it = TowerFragmentsDictionary.find(FragmentKey(TowerName));
    return it == TowerFragmentsDictionary.end() ? 0 : it->second;
}

// Null for a name that is not in the table, so callers have to check. The pointer leads into the
// table itself, and changes made through it are kept on disk only after SaveTowerScience.
TowerScienceData* GameManager::GetTowerScienceData(const std::string& TowerName) {
    auto it = TowerScienceDataDictionary.find(ScienceLookupKey(TowerName));
    return it == TowerScienceDataDictionary.end() ? nullptr : &it->second;
}

int GameManager::GetTowerScienceStarLevel(const std::string& TowerName) const {
    auto it = TowerScienceDataDictionary.find(ScienceLookupKey(TowerName));
    // An unknown tower and one without stars both read as 0.
    return it == TowerScienceDataDictionary.end() ? 0 : it->second.StarLevel;
}

int GameManager::GetTowerScienceTypeLevel(const std::string& TowerName) const {
    auto it = TowerScienceDataDictionary.find(ScienceLookupKey(TowerName));
    return it == TowerScienceDataDictionary.end() ? 0 : it->second.TypeLevel;
}

bool GameManager::GetUnlockTower(const std::string& TowerName) const {
    auto it = TowerScienceDataDictionary.find(ScienceLookupKey(TowerName));
    return it != TowerScienceDataDictionary.end() && it->second.isUnlock;
}

// Unlocking costs one fragment: a locked tower with 3 fragments ends unlocked with 2. A tower that
// is already unlocked returns early, so repeated calls charge nothing more.
void GameManager::UnlockTowerScience(const std::string& TowerName) {
    TowerScienceData* science = GetTowerScienceData(TowerName);
    if (!science || science->isUnlock) return;
    auto fragments = TowerFragmentsDictionary.find(FragmentKey(TowerName));
    if (fragments == TowerFragmentsDictionary.end() || fragments->second <= 0) return;
    fragments->second -= 1;
    science->isUnlock = true;
    SaveRandomReward(FragmentKey(TowerName));
    SaveTowerScience(ScienceKey(TowerName));
    UnlockTowerList = TowerName;
}

// Can be run after every gain, because UnlockTowerScience passes over towers that are unlocked or
// have no fragments.
void GameManager::InitUnlockTowerScience() {
    if (const TowerLibrary* library = CurrentLibrary())
        for (const Tower* tower : *library)
            if (tower) UnlockTowerScience(tower->towerName);
}

void GameManager::GetTowerFragment(int& useTowerFragment, int& UrbanMaterials,
                                   const TowerScienceData& data) {
    // The price depends on the stars already held, so it is that of the next star. Type level 1
    // with 4 stars costs 6 fragments and 750 + 450 * 4 = 2550 materials.
    const int s = data.StarLevel;
    switch (data.TypeLevel) {
        case 0:
            useTowerFragment = s + 3;
            UrbanMaterials = 600 + 100 * s;
            break;
        case 1:
            useTowerFragment = s + 2;
            UrbanMaterials = 750 + 450 * s;
            break;
        case 2:
            useTowerFragment = s + 2;
            UrbanMaterials = 750 + 750 * s;
            break;
        case 4:
            useTowerFragment = s + 2;
            UrbanMaterials = 1600 + 1050 * s;
            break;
        default:
            useTowerFragment = s + 3;
            UrbanMaterials = 600 + 100 * s;
            break;
    }
}

void GameManager::GetTowerFragmentToName(int& useTowerFragment, int& UrbanMaterials,
                                         const std::string& TowerName) const {
    auto it = TowerScienceDataDictionary.find(ScienceKey(TowerName));
    if (it == TowerScienceDataDictionary.end()) {
        // An unknown tower reports 0 for both prices, so the outputs are set on every path.
        useTowerFragment = UrbanMaterials = 0;
        return;
    }
    GetTowerFragment(useTowerFragment, UrbanMaterials, it->second);
}

bool GameManager::PromoteTowerScienceLevel(const std::string& TowerName) {
    TowerScienceData* science = GetTowerScienceData(TowerName);
    auto fragments = TowerFragmentsDictionary.find(FragmentKey(TowerName));
    if (!science || fragments == TowerFragmentsDictionary.end()) return false;
    // Stars end at 40, and a locked tower has to be unlocked first.
    if (science->StarLevel >= 40 || !science->isUnlock) return false;
    int need = 0, cost = 0;
    GetTowerFragment(need, cost, *science);
    // The last check before anything changes: a false result means that nothing was spent.
    if (fragments->second < need || m_UrbanMaterials < cost) return false;
    fragments->second -= need;
    m_UrbanMaterials -= cost;
    science->StarLevel += 1;
    // The fragments, the materials and the star are all changed in memory by now, so each write
    // stores its final value.
    SaveRandomReward(FragmentKey(TowerName));
    engine::Prefs().SetInt("m_UrbanMaterials", m_UrbanMaterials);
    SaveTowerScience(ScienceKey(TowerName));
    // The standing towers are refreshed before the event, so listeners find them up to date.
    UpdateTowerSimplify();
    UpdataTowerLevel.Raise();
    return true;
}

int GameManager::GetTotalStarLevel(int TypeLevel) const {
    int total = 0;
    for (const auto& [key, science] : TowerScienceDataDictionary)
        if (science.TypeLevel == TypeLevel) total += science.StarLevel;
    return total;
}

// Counts the type levels from 0 to 3 that have at least one unlocked tower, so the result runs
// from 0 to 4. Gaps do not matter: unlocked towers on levels 0 and 2 give 2.
int GameManager::GetDegreeUnlock() const {
    const TowerLibrary* library = CurrentLibrary();
    if (!library) return 0;
    int degree = 0;
    for (int t = 0; t < 4; ++t) {
        for (const Tower* tower : *library) {
            if (tower && tower->TypeLevel == t && GetUnlockTower(tower->towerName)) {
                ++degree;
                // One unlocked tower is enough for its level; without the break each further one
                // would count again.
                break;
            }
        }
    }
    return degree;
}

void GameManager::Debug_AddTowerFragments() {
    // Gold goes through the level purse, which writes it to the profile; a grant written
    // beside it would be overwritten by the purse's next change.
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        LevelManager::instance->currency->AddCurrency(10000, nullptr);
    else
        SaveGoldCoin(Core::Utilities::SaturatingAdd(m_GoldCoin, 10000));
    SaturatingAdd(mJobFragments, 100);
    SaturatingAdd(m_UrbanMaterials, 30000);
    SaturatingAdd(m_PrestigeBadge, 100);
    engine::PreferencesStore& prefs = engine::Prefs();
    // SaturatingAdd changes only the fields, so the three balances are stored here.
    prefs.SetInt("m_UrbanMaterials", m_UrbanMaterials);
    prefs.SetInt("m_PrestigeBadge", m_PrestigeBadge);
    prefs.SetInt("mJobFragments", mJobFragments);
    if (const TowerLibrary* library = CurrentLibrary()) {
        for (const Tower* tower : *library) {
            if (!tower) continue;
            const std::string key = FragmentKey(tower->towerName);
            // A tower without a fragment entry gets one here, starting from 0.
            SaturatingAdd(TowerFragmentsDictionary[key], 100);
            SaveRandomReward(key);
        }
    }
    InitUnlockTowerScience();
}

// ---------------------------------------------------------------- damage

void GameManager::TowerDamageSimplif(Tower* tower, float& SimplifyDamage,
                                     int& SimplifyMagnitude) const {
    // Set before the null check, so the caller gets defined values even without a tower.
    SimplifyDamage = 0;
    SimplifyMagnitude = 0;
    if (!tower) return;
    auto* level = tower->currentTowerLevel.get();
    // The fraction is dropped so that the rest can be whole-number arithmetic: 12.7 counts as 12,
    // and a tower without a current level as 0.
    const auto d = static_cast<std::int64_t>(level ? level->GetTowerDamage() : 0.0f);
    const MagnitudeRow byLevel = MagnitudeGrids().Level(tower->currentNewLevel);
    const MagnitudeRow byStar =
        MagnitudeGrids().Star(tower->TypeIndex, tower->m_TowerScienceStarLevel);
    int magnitude = byLevel.E + byStar.E;
    // Both grid values stay below a million, so only an authored damage past ~9 million could
    // overflow 64 bits: the product is taken wider.
    __int128 value = static_cast<__int128>(d) * byLevel.M * byStar.M;
    // Brings the figure below a million, one magnitude per division by 1000: 123456789 becomes
    // 123456 with one magnitude more. What remains is small enough for a float to hold exactly.
    while (value >= 1000000) {
        value /= 1000;
        ++magnitude;
    }
    SimplifyDamage = static_cast<float>(value);
    SimplifyMagnitude = magnitude;
}

void GameManager::UpdateTowerSimplify() {
    // The references are copied first, so the refresh does not depend on the roster staying
    // unchanged meanwhile; towers that are gone are skipped.
    std::vector<engine::Ref<Tower>> standing;
    for (const auto& [id, data] : TowerDataDictionary) standing.push_back(data.Towe);
    for (const auto& ref : standing)
        if (Tower* tower = ref.get()) tower->UpdateTowerSimplify();
}

void GameManager::GetStarLevel(int TypeLevel, int statLevel, int& StarLevelMagnitude,
                               int& StarLevelDamag) {
    const MagnitudeRow row = MagnitudeGrids().Star(TypeLevel, statLevel);
    StarLevelMagnitude = row.E;
    StarLevelDamag = row.M;
}

TowerDefense::Towers::TowerLevel* GameManager::GetTowerData(const std::string& towerName) const {
    const TowerLibrary* library = CurrentLibrary();
    if (!library) return nullptr;
    for (const Tower* tower : *library) {
        if (!tower || tower->towerName != towerName) continue;
        // The search ends at the first tower of that name: without a usable first level the answer
        // is null, and no later entry is tried.
        if (tower->levels.empty() || !tower->levels[0]) return nullptr;
        return tower->levels[0]->GetPrototypeComponent<TowerDefense::Towers::TowerLevel>();
    }
    return nullptr;
}

float GameManager::GetTowerDamage(int TowerInstanceID, int EMagnitude, int& Magnitude,
                                  int& TypeLevel, bool& isCrit,
                                  Core::Health::Damageable& configuration,
                                  const Core::Health::Targetable* Enemy) {
    // Cleared first, so a hit from an unknown or vanished tower returns 0 damage with all three
    // outputs defined.
    Magnitude = 0;
    TypeLevel = 0;
    isCrit = false;
    auto it = TowerDataDictionary.find(TowerInstanceID);
    if (it == TowerDataDictionary.end()) return 0;
    // The roster can hold an entry whose tower no longer exists; such a hit does no damage.
    const Tower* tower = it->second.Towe.get();
    if (!tower) return 0;

    TypeLevel = tower->TypeLevel;
    float v = tower->SimplifyDamage;
    int m = tower->SimplifyMagnitude;
    if (ActTime > 0) v = 2 * v;

    // Draws 0 to 99, so a probability of 99 or more makes every hit critical.
    const int r = engine::Random::Range(0, 100);
    if (r <= tower->CritProbability) {
        isCrit = true;
        v = v * tower->CritMultiple;
        // Moves a large critical hit up one magnitude: 600000 with a multiple of 3 makes 1800000,
        // which becomes 1800 and m + 1.
        if (v > 1000000) {
            m += 1;
            v = v / 1000;
        }
    }

    // The meaning depends on the skill: for the two health skills p1 is the threshold and p2 the
    // bonus, while for the land and air skills p1 is the bonus itself and p2 is unused.
    const float p1 = tower->SkillPromote1 / 100;
    const float p2 = tower->SkillPromote2 / 100;
    switch (tower->m_SkillType) {
        case TowerBadgeSubTpye::PreciseStrike:
            // With p1 at 0.8 and p2 at 0.25, a hit of 1000 on an enemy at 90% health becomes 1250;
            // at 70% it stays 1000. Weaknessfor mirrors this for enemies at or below the
            // threshold.
            if (configuration.normalisedHealth() >= p1) v = v + v * p2;
            break;
        case TowerBadgeSubTpye::Weaknessfor:
            if (configuration.normalisedHealth() <= p1) v = v + v * p2;
            break;
        case TowerBadgeSubTpye::LandConsolidation:
            if (!IsFlyingAgent(Enemy)) v = v + v * p1;
            break;
        case TowerBadgeSubTpye::AirConsolidation:
            if (IsFlyingAgent(Enemy)) v = v + v * p1;
            break;
        default:
            break;
    }

    // Up to here v is in the tower's magnitude; the enemy's health is in its own, so the hit is
    // converted last.
    return IntoEnemyMagnitude(v, m, EMagnitude, configuration.maxHealth, Magnitude);
}

float GameManager::IntoEnemyMagnitude(float v, int m, int EMagnitude, float enemyMaxHealth,
                                      int& Magnitude) {
    Magnitude = m;
    // How many steps of a thousand the enemy lies above the tower; a negative value means that the
    // tower is ahead.
    const int g = EMagnitude - m;
    if (g == 0) return v;
    // The enemy is one step higher: 5000 at magnitude 2 arrives as 5 at magnitude 3.
    if (g == 1) {
        Magnitude = m + 1;
        return v / 1000;
    }
    if (g == -1) {
        // One magnitude below the tower: a thousand of the enemy's units per tower unit, and
        // the figure shows the amount in the enemy's magnitude.
        Magnitude = m - 1;
        return v * 1000;
    }
    // Two steps or more above, even 900000 would be less than one of the enemy's units, so the hit
    // counts as nothing. Magnitude keeps the tower's value.
    if (g >= 2) return 0;
    // Two or more below: the hit takes the whole health.
    return enemyMaxHealth;
}
