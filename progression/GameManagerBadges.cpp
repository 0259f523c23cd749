// Tower badges: the badge table, the slots, equipping, removal, levelling, and how the
// badges reach the towers (their buffs on refresh, the attack badge's extra damage per hit).
#include <map>

#include "agents/Agent.h"
#include "agents/AgentEffects.h"
#include "agents/TowerEffects.h"
#include "health/Targetable.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "progression/GameManager.h"
#include "progression/Saturating.h"
#include "towers/Tower.h"
#include "ui/level/GameUI.h"

using TowerDefense::Towers::Tower;
using namespace TowerDefense::Game;

namespace {

// Stands in both TowerLevelType and levelIndex of a badge that sits in no slot. The checks here
// compare only TowerLevelType with it, so no tower type may ever be numbered 100.
constexpr int kUnplaced = 100;
// Caps levelling even where the badge table has a further row.
constexpr int kTopBadgeLevel = 4;

// Null while no GameUI exists; the effects started by a hit then receive a null template.
const engine::Template* SlowEffectTemplate() {
    return TowerDefense::UI::GameUI::instanceExists()
               ? TowerDefense::UI::GameUI::instance->slowFxTemplate
               : nullptr;
}

}  // namespace

// The table is emptied before reading, so a reload keeps no old rows. If the text is missing it
// stays empty, and GetTowerBadgeData then answers null for every id.
void GameManager::LoadTowerBadgeData() {
    TowerBadgeDataDictionary.clear();
    if (auto text = engine::Resources::LoadText("data/towerbadgedata"))
        ParseTowerBadgeData(*text, TowerBadgeDataDictionary);
    else
        engine::Log::Warning("[GAME] data/towerbadgedata is missing: badges have no effect");
}

const TowerBadgeData* GameManager::GetTowerBadgeData(int id) const {
    auto it = TowerBadgeDataDictionary.find(id);
    return it == TowerBadgeDataDictionary.end() ? nullptr : &it->second;
}

// Looks up with find rather than operator[], so asking for an unknown type or slot gives null
// instead of creating an empty slot.
TowerBadgeLattice* GameManager::GetTowerBadgeLattice(int TowerLevelType, int levelIndex) {
    auto type = TowerBadgeLatticeDictionary.find(TowerLevelType);
    if (type == TowerBadgeLatticeDictionary.end()) return nullptr;
    auto slot = type->second.find(levelIndex);
    return slot == type->second.end() ? nullptr : &slot->second;
}

// The pointer leads into TowerBadgeList itself, so changes through it alter the stored badge. It
// holds until that entry is erased.
TowerBadge* GameManager::BadgeInSlot(int TowerLevelType, int levelIndex) {
    TowerBadgeLattice* slot = GetTowerBadgeLattice(TowerLevelType, levelIndex);
    if (!slot || slot->TowerBadgeIndex < 0) return nullptr;
    // A slot may name a badge that did not load (a damaged entry): it counts as empty.
    auto it = TowerBadgeList.find(slot->TowerBadgeIndex);
    // Slot and badge must agree: a badge marked unplaced does not count as placed even if a slot
    // still names it.
    if (it == TowerBadgeList.end() || it->second.TowerLevelType == kUnplaced) return nullptr;
    return &it->second;
}

// Refuses silently when the slot does not exist, the badge is unknown or it is already placed. A
// badge therefore has to be taken out with UnsealBadge before it can move to another slot.
void GameManager::EquipmentBadge(int TowerLevelType, int levelIndex, int TowerBadgeIndex) {
    TowerBadgeLattice* slot = GetTowerBadgeLattice(TowerLevelType, levelIndex);
    if (!slot) return;
    auto found = TowerBadgeList.find(TowerBadgeIndex);
    if (found == TowerBadgeList.end() || found->second.TowerLevelType != kUnplaced) return;
    TowerBadge& badge = found->second;
    const TowerBadge* current = BadgeInSlot(TowerLevelType, levelIndex);

    // One attack and one skill badge per tower type; attribute badges may fill every slot.
    if (badge.type != TowerBadgeTpye::attribute) {
        for (int j = 0; j < 4; ++j) {
            const TowerBadge* other = BadgeInSlot(TowerLevelType, j);
            // The slot's present badge is left out of the comparison because it is about to be
            // replaced. With an attack badge in slot 1, another attack badge may go into slot 1
            // but not into slot 2.
            if (other && other != current && other->type == badge.type) return;
        }
    }
    // Comes after every refusal, so a rejected request leaves the old badge in place. UnsealBadge
    // saves and raises UpdataEquipmentBadge itself, so listeners hear a replacement twice, the
    // first time with the slot empty.
    if (current) UnsealBadge(TowerLevelType, levelIndex);

    // The link is kept on both sides, and BadgeInSlot reads both, so slot and badge are changed
    // together before either is saved.
    slot->TowerBadgeIndex = TowerBadgeIndex;
    badge.TowerLevelType = TowerLevelType;
    badge.levelIndex = levelIndex;
    SaveTowerBadgeList();
    SaveTowerBadgeLattice(TowerLevelType, levelIndex);
    UpdateTowerSimplify();
    UpdataEquipmentBadge.Raise();
}

void GameManager::UnsealBadge(int TowerLevelType, int levelIndex) {
    TowerBadge* badge = BadgeInSlot(TowerLevelType, levelIndex);
    if (!badge) return;
    // The badge pointer has to be fetched before this, since BadgeInSlot finds nothing once the
    // index is -1.
    GetTowerBadgeLattice(TowerLevelType, levelIndex)->TowerBadgeIndex = -1;
    badge->TowerLevelType = kUnplaced;
    badge->levelIndex = kUnplaced;
    SaveTowerBadgeList();
    SaveTowerBadgeLattice(TowerLevelType, levelIndex);
    UpdateTowerSimplify();
    UpdataEquipmentBadge.Raise();
}

bool GameManager::IsBadgeAtTopLevel(const TowerBadge& badge) const {
    // Levels of one badge are rows with consecutive ids, so a missing id + 1 also means the top,
    // even below level 4.
    return badge.level >= kTopBadgeLevel || !GetTowerBadgeData(badge.id + 1);
}

void GameManager::TowerBadgeAddLevel(int TowerLevelType, int levelIndex,
                                     const std::vector<TowerBadge>& AddScreenList) {
    if (AddScreenList.empty()) return;
    TowerBadge* target = BadgeInSlot(TowerLevelType, levelIndex);
    if (!target) return;
    const TowerBadgeData* row = GetTowerBadgeData(target->id);
    // Nothing is consumed for nothing: a badge at its top level takes no more.
    if (!row || IsBadgeAtTopLevel(*target)) return;
    // Experience needed to leave the current level; it is read again from the new row after each
    // step up.
    int need = row->Exp;

    // Only unplaced badges other than the slot's own are food; the rest stay as they are.
    std::vector<int> eaten;
    for (const TowerBadge& listed : AddScreenList) {
        // The list holds copies, so only their index is used; placement and id are taken from the
        // stored badge.
        auto it = TowerBadgeList.find(listed.index);
        if (it == TowerBadgeList.end() || it->second.index == target->index ||
            it->second.TowerLevelType != kUnplaced)
            continue;
        if (const TowerBadgeData* food = GetTowerBadgeData(it->second.id))
            SaturatingAdd(target->Exp, food->AddExp);
        eaten.push_back(it->first);
    }
    // One feeding can raise several levels, and the remainder stays on the badge. With 250
    // experience at level 2 and needs of 100 and then 120, it goes to 150 at level 3, then to 30
    // at level 4, where the loop stops.
    while (target->Exp >= need && GetTowerBadgeData(target->id + 1)) {
        target->Exp -= need;
        target->id += 1;
        target->level += 1;
        // Moves the secondary attribute of a skill or attack badge to its next row along with the
        // badge.
        target->subId += 1;
        // Cannot be null: the loop condition has just found this row.
        need = GetTowerBadgeData(target->id)->Exp;
        if (target->level >= kTopBadgeLevel) break;
    }
    for (int key : eaten) TowerBadgeList.erase(key);
    // The target keeps its key while its id changes, so the slot still names it and needs no
    // saving.
    SaveTowerBadgeList();
    UpdateTowerSimplify();
    UpdataAddLevelBadge.Raise();
}

void GameManager::UpdateTowerBadgeBuff(Tower* tower) {
    if (!tower) return;
    // Without this a tower would go on using the effect of a removed attack badge.
    // TowerBadgeBuffTrigger gives no extra damage for this value, whatever percentages remain on
    // the tower.
    tower->m_AttacksubType = TowerBadgeSubTpye::on;
    for (int j = 0; j < 4; ++j) {
        const TowerBadge* badge = BadgeInSlot(tower->TypeLevel, j);
        if (!badge) continue;
        const TowerBadgeData* row = GetTowerBadgeData(badge->id);
        if (!row) continue;
        switch (badge->type) {
            case TowerBadgeTpye::Skill:
                tower->m_SkillType = badge->subType;
                tower->SkillPromote1 = row->Promote1;
                tower->SkillPromote2 = row->Promote2;
                tower->SkillPromote3 = row->Promote3;
                break;
            case TowerBadgeTpye::attack:
                tower->m_AttacksubType = badge->subType;
                // The same percentage serves twice in TowerBadgeBuffTrigger: here as the switch
                // that allows a roll, and as AttackPromote1 for the roll itself.
                tower->AttackTriggerProbability = row->Promote1;
                tower->AttackPromote1 = row->Promote1;
                tower->AttackPromote2 = row->Promote2;
                tower->AttackPromote3 = row->Promote3;
                break;
            default:
                break;
        }
    }
    ForEachAttributeBuff(tower->TypeLevel, [tower](TowerBadgeSubTpye subType, float promote1) {
        tower->AttributeBuff(subType, promote1);
    });
}

// Walks slots 0 to 3 and skips empty ones and badges without a table row. For a secondary
// attribute the sub-type comes from the row id by whole division: 120003 / 10000 gives 12.
void GameManager::ForEachAttributeBuff(
    int TypeLevel, const std::function<void(TowerBadgeSubTpye, float)>& apply) {
    for (int j = 0; j < 4; ++j) {
        const TowerBadge* badge = BadgeInSlot(TypeLevel, j);
        if (!badge) continue;
        const TowerBadgeData* row = GetTowerBadgeData(badge->id);
        if (!row) continue;
        switch (badge->type) {
            case TowerBadgeTpye::attribute:
                // This continue goes on to the next slot, while the break below leaves only the
                // switch and reaches the secondary attribute.
                apply(badge->subType, row->Promote1);
                continue;
            case TowerBadgeTpye::Skill:
            case TowerBadgeTpye::attack:
                break;
            default:
                continue;
        }
        // A skill or attack badge carries a secondary attribute.
        if (const TowerBadgeData* secondary = GetTowerBadgeData(badge->subId))
            apply(static_cast<TowerBadgeSubTpye>(badge->subId / 10000), secondary->Promote1);
    }
}

// Buffs compound instead of adding up: 10 and 20 percent give 1 → 1.1 → 1.32, not 1.3.
float GameManager::RangeBuffFactor(int TypeLevel) {
    float factor = 1;
    // As TowerLevel::SetTowerEffectRadius applies each one: r + r × p, one after the other.
    ForEachAttributeBuff(TypeLevel, [&](TowerBadgeSubTpye subType, float promote1) {
        if (subType == TowerBadgeSubTpye::RangeConsolidation ||
            subType == TowerBadgeSubTpye::SubRangeConsolidation)
            factor += factor * (promote1 / 100);
    });
    return factor;
}

float GameManager::TowerBadgeBuffTrigger(int TowerInstanceID, int EMagnitude, int& Magnitude,
                                         int& TypeLevel, bool& isCrit,
                                         Core::Health::Targetable* Enemy) {
    // The outputs are set before any early return, so a tower that is unknown or gone yields zeros
    // and no crit.
    Magnitude = 0;
    TypeLevel = 0;
    isCrit = false;
    auto it = TowerDataDictionary.find(TowerInstanceID);
    if (it == TowerDataDictionary.end()) return 0;
    Tower* tower = it->second.Towe.get();
    if (!tower) return 0;

    TypeLevel = tower->TypeLevel;
    float a = 0;
    int m = 0;
    // The roll can be 0, which a chance of 0 would pass, so towers without a chance are kept out
    // here.
    if (tower->AttackTriggerProbability > 0) {
        const int r = engine::Random::Range(0, 100);
        // With a chance of 30, a roll of 30 still fires and 31 does not.
        if (tower->AttackPromote1 >= r) {
            const auto kind = tower->m_AttacksubType;
            // Null for no enemy or one that is not an Agent; the slowing is then skipped but the
            // damage still counts.
            auto* agent = dynamic_cast<TowerDefense::Agents::Agent*>(Enemy);
            switch (kind) {
                case TowerBadgeSubTpye::UAV:
                case TowerBadgeSubTpye::Frost:
                case TowerBadgeSubTpye::trap:
                    m = tower->SimplifyMagnitude;
                    // AttackPromote2 is a percentage of the tower's own damage: 200 at 50 gives
                    // 100, in the tower's magnitude.
                    a = tower->SimplifyDamage * tower->AttackPromote2 / 100;
                    if (kind != TowerBadgeSubTpye::UAV && agent)
                        TowerDefense::Agents::GetOrAddEffect<TowerDefense::Agents::AgentSlower>(
                            agent->entity())
                            ->Initialize(kind == TowerBadgeSubTpye::Frost ? 0.0f : 0.8f,
                                         tower->AttackPromote3, SlowEffectTemplate(),
                                         agent->appliedEffectOffset, agent->appliedEffectScale);
                    break;
                // Uplift and Inspire work on the firing tower, not the enemy, and leave the extra
                // damage at 0.
                case TowerBadgeSubTpye::Uplift:
                    TowerDefense::Agents::GetOrAddEffect<TowerDefense::Agents::AgentUplift>(
                        tower->entity())
                        ->Initialize(tower->AttackPromote2, tower->AttackPromote3, tower, tower,
                                     SlowEffectTemplate(), glm::vec3(0.0f), 1.0f);
                    break;
                case TowerBadgeSubTpye::Inspire:
                    TowerDefense::Agents::GetOrAddEffect<TowerDefense::Agents::AgentFiringSpeed>(
                        tower->entity())
                        ->Initialize(tower->AttackPromote2, tower->AttackPromote3, tower, tower,
                                     SlowEffectTemplate(), glm::vec3(0.0f), 1.0f);
                    break;
                default:
                    break;
            }
            // Relies on the enum placing the other three effects between UAV and Inspire; a new
            // effect outside that range would not be counted.
            if (kind >= TowerBadgeSubTpye::UAV && kind <= TowerBadgeSubTpye::Inspire)
                ++BadgeEffectsFired[static_cast<int>(kind)];
        }
    }

    // Into the enemy's magnitude, as the main hit does.
    const float v = ActTime > 0 ? 2 * a : a;
    // The amount is already doubled while ActTime runs. Without an enemy, 0 is passed as its
    // maximum health.
    return IntoEnemyMagnitude(v, m, EMagnitude, Enemy ? Enemy->configuration.maxHealth : 0,
                              Magnitude);
}
