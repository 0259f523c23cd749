/*
 * Runs a tower from placement to removal. Initialize takes the cells of its area, has SetLevel
 * spawn the level entity that shoots, gets the damage from the profile and follows the level
 * state, which arms or disarms that entity through ShouldFire. UpdateTowerSimplify recomputes
 * damage and buffs from authored values. Remove and signRemove share one flag and end in
 * LeaveArea, which frees the cells and destroys the tower. The game manager, level manager, build
 * UI and level entity may each be absent, and the methods check for that.
 */
#include "towers/Tower.h"

#include <cmath>

#include "level/LevelManager.h"
#include "platform/core/log.h"
#include "progression/GameManager.h"
#include "towers/TowerLevel.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::Towers {

using Level::LevelManager;
using Level::LevelState;
using Placement::IPlacementArea;
using Placement::TowePlacementStatus;

namespace {

// Reads the component from the template's prototype, so costs and the ghost can be asked for
// without spawning a level.
const TowerLevel* LevelPrototype(const engine::Template* t) {
    return t ? t->GetPrototypeComponent<TowerLevel>() : nullptr;
}

GameManager* Profile() {
    return GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
}

UI::GameUI* BuildFlow() {
    return UI::GameUI::instanceExists() ? UI::GameUI::instance.get() : nullptr;
}

}  // namespace

bool Tower::isAtMaxLevel() const {
    // One entry at level 0 gives 1 >= 1, so it is the maximum; an empty list counts as the maximum
    // too, which keeps GetCostForNextLevel from indexing past the end.
    return currentLevel + 1 >= static_cast<int>(levels.size());
}

const engine::Template* Tower::towerGhostTemplate() const {
    if (currentLevel < 0 || currentLevel >= static_cast<int>(levels.size())) return nullptr;
    const TowerLevel* level = LevelPrototype(levels[currentLevel]);
    return level ? level->towerGhostTemplate : nullptr;
}

int Tower::purchaseCost() const {
    const TowerLevel* level = levels.empty() ? nullptr : LevelPrototype(levels[0]);
    return level ? level->cost() : 0;
}

void Tower::OnCreate() {
    Targetable::OnCreate();
    // Whichever of OnCreate and Initialize runs first records the authored multiple; the flag
    // keeps a later call from recording a buffed one.
    if (!m_AuthoredCaptured) {
        m_AuthoredCritMultiple = CritMultiple;
        m_AuthoredCaptured = true;
    }
}

void Tower::Initialize(IPlacementArea* targetArea, Core::Utilities::IntVector2 destination,
                       int level, CreatedTowerType createdTowerType) {
    if (!m_AuthoredCaptured) {
        m_AuthoredCritMultiple = CritMultiple;
        m_AuthoredCaptured = true;
    }
    ToweTarget.Reset();
    isbCombinationLock = isbNCombinationLock = false;
    AttackTriggerProbability = 0;
    m_SkillType = TowerBadgeSubTpye::on;

    placementArea.Reset(targetArea);
    gridPosition = destination;
    // Must be known before SetLevel, which arms the new level entity through ShouldFire, and that
    // reads this status.
    m_TowePlacementStat =
        targetArea ? targetArea->GetTowePlacementStatus() : TowePlacementStatus::normal;

    GameManager* profile = Profile();
    m_TowerScienceStarLevel = profile ? profile->GetTowerScienceStarLevel(towerName) : 0;

    if (targetArea) {
        // The area turns the grid cell and footprint into a world position; the same cell and
        // dimensions are what Occupy marks and LeaveArea later clears.
        transform().SetPosition(targetArea->GridToWorld(destination, dimensions));
        transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        targetArea->Occupy(destination, dimensions);
    }

    SetLevel(level);
    // Comes after SetLevel because AttributeBuff can change fire rate and radius only on an
    // existing level entity.
    RefreshDamage();

    // The Connected check keeps a repeated Initialize from subscribing twice.
    if (LevelManager::instanceExists() && !m_LevelStateSub.Connected())
        m_LevelStateSub =
            LevelManager::instance->levelStateChanged.Subscribe(this, &Tower::OnLevelStateChanged);

    if (profile) profile->AddTower(this);

    switch (createdTowerType) {
        case CreatedTowerType::Buy:
            SwitchingAction(TowerAction::buy);
            break;
        case CreatedTowerType::Combination:
            SwitchingAction(TowerAction::toone);
            break;
        case CreatedTowerType::Move:
        case CreatedTowerType::Exchange:
            // A moved tower takes its action from the kind of area it landed on; statuses other
            // than normal and ready start none.
            if (m_TowePlacementStat == TowePlacementStatus::normal)
                SwitchingAction(TowerAction::inbattle);
            else if (m_TowePlacementStat == TowePlacementStatus::ready)
                SwitchingAction(TowerAction::returnidle);
            break;
    }

    if (UI::GameUI* ui = BuildFlow(); ui && targetArea)
        ui->UpdataTowerLevelUi(targetArea->GetIndex(), this);
}

void Tower::RefreshDamage() {
    if (GameManager* profile = Profile()) {
        profile->TowerDamageSimplif(this, SimplifyDamage, SimplifyMagnitude);
        profile->UpdateTowerBadgeBuff(this);
    }
    // Copied after the badges have been applied, so the copies hold the buffed pair.
    SimplifyDamageTemp = SimplifyDamage;
    SimplifyMagnitudeTemp = SimplifyMagnitude;
}

bool Tower::ShouldFire(LevelState state) const {
    // Armed from the first spawn until the state leaves these two, and not at all on a ready area,
    // whatever the state.
    return (state == LevelState::SpawningEnemies || state == LevelState::AllEnemiesSpawned) &&
           m_TowePlacementStat != TowePlacementStatus::ready;
}

// Replaces the level entity. The requested level is recorded in currentNewLevel, while
// currentLevel goes back to 0 and levels[0] is what gets spawned. If spawning fails,
// currentTowerLevel stays empty and the methods that use it do nothing.
void Tower::SetLevel(int level) {
    currentLevel = 0;
    currentNewLevel = level;
    if (TowerLevel* old = currentTowerLevel.get()) engine::Engine::instance().Destroy(&old->entity());
    currentTowerLevel.Reset();
    // The template's placeholder model goes with the first level; the health bar stays.
    for (const auto& child : entity().children()) {
        if (child->name == "HealthBar") continue;
        engine::Engine::instance().Destroy(child.get());
        break;
    }
    if (levels.empty() || !levels[currentLevel]) {
        engine::Log::Error("[TOWER] " + towerName + " has no level to instantiate");
        return;
    }
    engine::Entity* e = engine::Engine::instance().Instantiate(*levels[currentLevel], &transform());
    TowerLevel* levelEntity = e ? e->GetComponent<TowerLevel>() : nullptr;
    currentTowerLevel = levelEntity;
    if (!levelEntity) {
        engine::Log::Error("[TOWER] " + towerName + "'s level template carries no TowerLevel");
        return;
    }
    levelEntity->Initialize(this, enemyLayerMask, configuration.alignment);
    ScaleHealth();
    // Without a level manager the state is taken as Intro, for which ShouldFire is false, so the
    // entity starts disarmed.
    const LevelState state =
        LevelManager::instanceExists() ? LevelManager::instance->levelState : LevelState::Intro;
    levelEntity->SetAffectorState(ShouldFire(state));
}

bool Tower::UpgradeTower() {
    SetLevel(currentLevel + 1);
    return true;
}

bool Tower::DowngradeTower() {
    if (currentLevel == 0) return false;
    SetLevel(currentLevel - 1);
    return true;
}

bool Tower::UpgradeTowerToLevel(int level) {
    // With a single entry in levels, 0 is the one level accepted; a refused level leaves the
    // current entity in place.
    if (level < 0 || level >= static_cast<int>(levels.size())) return false;
    SetLevel(level);
    return true;
}

int Tower::GetCostForNextLevel() const {
    if (isAtMaxLevel()) return 0;
    const TowerLevel* next = LevelPrototype(levels[currentLevel + 1]);
    return next ? next->cost() : 0;
}

int Tower::GetSellLevel() const {
    // Without a game manager the city level counts as 1, giving 1 * 4 / 2 = 2; city level 3 gives
    // 6.
    const int city = GameManager::instanceExists() ? GameManager::instance->m_CityLevel : 1;
    return city * 4 / 2;
}

int Tower::GetSellLevel(int) const {
    return GetSellLevel();
}

void Tower::ScaleHealth() {
    TowerLevel* level = currentTowerLevel.get();
    if (!level) return;
    configuration.SetMaxHealth(static_cast<float>(level->maxHealth()), 0);
    if (currentLevel == 0) {
        configuration.SetHealth(configuration.maxHealth);
    } else {
        configuration.SetHealth(
            std::floor(configuration.normalisedHealth() * configuration.maxHealth));
    }
}

void Tower::OnLevelStateChanged(LevelState, LevelState current) {
    if (TowerLevel* level = currentTowerLevel.get()) level->SetAffectorState(ShouldFire(current));
}

// Restores the crit multiple, fire rates and radii before RefreshDamage applies the badges again.
// Without that, a 20 percent crit badge would take 1.15 to 1.35 and then, on the next refresh, to
// 1.55.
void Tower::UpdateTowerSimplify() {
    AttackTriggerProbability = 0;
    m_SkillType = TowerBadgeSubTpye::on;
    if (GameManager* profile = Profile())
        m_TowerScienceStarLevel = profile->GetTowerScienceStarLevel(towerName);
    // The buffs are applied to the authored values, never on top of their last application.
    CritMultiple = m_AuthoredCritMultiple;
    if (TowerLevel* level = currentTowerLevel.get()) {
        level->RestoreAuthoredFireRates();
        level->RestoreAuthoredRadii();
    }
    RefreshDamage();
}

// Damage grows by a share of its present value, so two 20 percent badges take 100 to 120 and then
// 144. The crit multiple gains the fraction as a plain addition, 1.15 to 1.35. Fire rate and
// radius are handed the fraction, 0.2, and are skipped when there is no level entity.
void Tower::AttributeBuff(TowerBadgeSubTpye subType, float Promote1) {
    const float p = Promote1 / 100;
    TowerLevel* level = currentTowerLevel.get();
    switch (subType) {
        case TowerBadgeSubTpye::AttackConsolidation:
        case TowerBadgeSubTpye::SubAttackConsolidation:
            SimplifyDamage = SimplifyDamage + SimplifyDamage * Promote1 / 100;
            break;
        case TowerBadgeSubTpye::CritConsolidation:
        case TowerBadgeSubTpye::SubCritConsolidation:
            CritMultiple += p;
            break;
        case TowerBadgeSubTpye::AttackSpeedConsolidation:
        case TowerBadgeSubTpye::SubAttackSpeedConsolidation:
            if (level) level->SetTowerFireRate(p);
            break;
        case TowerBadgeSubTpye::RangeConsolidation:
        case TowerBadgeSubTpye::SubRangeConsolidation:
            if (level) level->SetTowerEffectRadius(p);
            break;
        default:
            break;
    }
}

void Tower::SwitchingAction(TowerAction action) {
    // The action's number indexes MPTypeString, so the enum and that array must keep the same
    // order.
    if (TowerLevel* level = currentTowerLevel.get())
        level->SwitchingAction(MPTypeString[static_cast<int>(action)]);
}

void Tower::LeaveArea() {
    // The cells are cleared first, while the tower still holds its area and grid position.
    if (IPlacementArea* area = placementArea.get()) area->Clear(gridPosition, dimensions);
    engine::Engine::instance().Destroy(&entity());
}

void Tower::Remove() {
    if (m_Removed) return;
    // Set before the calls below, so a nested or second removal, by either route, returns at once
    // and the cells are not cleared twice.
    m_Removed = true;
    if (UI::GameUI* ui = BuildFlow())
        if (IPlacementArea* area = placementArea.get()) ui->CloseTowerLevelUi(area->GetIndex());
    if (GameManager* profile = Profile()) profile->DelTower(this);
    // The qualified name calls the base version; a plain Remove() would come back to this
    // override.
    Targetable::Remove();
    LeaveArea();
}

// Differs from Remove in two ways: the profile is told through SignDelTower, and the tower's level
// display is not closed here.
void Tower::signRemove() {
    if (m_Removed) return;
    m_Removed = true;
    if (GameManager* profile = Profile()) profile->SignDelTower(this);
    Targetable::Remove();
    LeaveArea();
}

// Frees the cells but keeps placementArea and gridPosition, so temporaryOccupy can take the same
// cells back. On a grid, that later call fails with an argument error if the footprint no longer
// fits.
void Tower::temporarySign() {
    if (IPlacementArea* area = placementArea.get()) area->Clear(gridPosition, dimensions);
}

void Tower::temporaryOccupy() {
    if (IPlacementArea* area = placementArea.get()) area->Occupy(gridPosition, dimensions);
}

// Hides the level entity and closes its display, but leaves the cells occupied; freeing them is up
// to temporarySign.
void Tower::PickUp() {
    if (TowerLevel* level = currentTowerLevel.get()) level->entity().SetActive(false);
    if (UI::GameUI* ui = BuildFlow())
        if (IPlacementArea* area = placementArea.get()) ui->CloseTowerLevelUi(area->GetIndex());
}

void Tower::PutDown() {
    if (TowerLevel* level = currentTowerLevel.get()) level->entity().SetActive(true);
    // The same choice of action as Initialize makes for a moved tower, using the status stored
    // there.
    if (m_TowePlacementStat == TowePlacementStatus::normal)
        SwitchingAction(TowerAction::inbattle);
    else if (m_TowePlacementStat == TowePlacementStatus::ready)
        SwitchingAction(TowerAction::returnidle);
}

void Tower::OnDestroy() {
    // Dropped before the base teardown, so no level state change reaches a tower that is being
    // destroyed.
    m_LevelStateSub.Reset();
    Targetable::OnDestroy();
}

}  // namespace TowerDefense::Towers
