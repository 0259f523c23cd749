/*
 * Runs the level's build flow as a state machine: a ghost of the chosen or carried tower follows
 * the placement areas until an operation or a cancel returns the state to Normal. Moving, merging
 * and swapping do not relocate tower objects; they remove the old towers and create new ones from
 * the library's prototypes at the recorded level. Carried operations end in FinishCarry, which
 * clears ghost, area and selection together. ScanPlacementAreas has to run before the rest,
 * because slots, labels and merge effects are found through the indices and ids it hands out.
 * Automatic merges run beside this flow and use lock flags on the towers to keep the player's
 * operations off them.
 */
#include "ui/level/GameUI.h"

#include "foundations/Exceptions.h"
#include "foundations/Saturating.h"
#include "level/LevelManager.h"
#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "progression/GameManager.h"
#include "towers/TowerLibrary.h"
#include "ui/level/BuildInfoUI.h"
#include "ui/level/RadiusVisualizerController.h"
#include "ui/level/TowerLevelU.h"

namespace TowerDefense::UI {

using Core::Utilities::InvalidOperationException;
using Level::LevelManager;
using Towers::Placement::TowePlacementStatus;
using Towers::Placement::TowerFitStatus;
using Towers::Placement::PlacementTileState;

namespace {

// Null when no game manager exists, so callers test the result and do without the profile.
GameManager* Profile() {
    return GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
}

// Null both without a level manager and while the level has not made its currency yet.
Core::Economy::Currency* Purse() {
    return LevelManager::instanceExists() ? LevelManager::instance->currency.get() : nullptr;
}

// Where a single tower of that footprint would stand on the area: its own position, snapped.
GameUI::IntVector2 HomeCell(const GameUI::IPlacementArea& area, GameUI::IntVector2 dimensions) {
    return area.WorldToGrid(area.areaTransform().position(), dimensions);
}

constexpr const char* kMoveStateMessage =
    "Trying to TranspositionTower towers when not in a Build Mode";

}  // namespace

std::string GameUI::BadgeSprite(int imageIndex) const {
    // An index outside the list, negative ones included, gives an empty name instead of reading
    // out of bounds.
    if (imageIndex < 0 || imageIndex >= static_cast<int>(badgeSpriteList.size())) return {};
    return badgeSpriteList[static_cast<size_t>(imageIndex)];
}

// ---------------------------------------------------------------- lifecycle

void GameUI::OnCreate() {
    Singleton<GameUI>::OnCreate();
    // A second instance stops here; otherwise it would scan the same areas again, renumber them
    // and add its own set of labels.
    if (instance.get() != this) return;
    m_State = State::Normal;
    ScanPlacementAreas();
}

void GameUI::OnActivate() {
    ListenToPurse();
}

// The purse may be made after the build flow comes alive (the level's creation makes it), so
// every entry into a build state checks again.
void GameUI::ListenToPurse() {
    // An existing subscription is kept, so repeated calls do not make OnCurrencyChanged run twice
    // for one change.
    if (m_CurrencySub.Connected()) return;
    if (LevelManager::instanceExists() && LevelManager::instance->currency)
        m_CurrencySub = LevelManager::instance->currency->currencyChanged.Subscribe(
            this, &GameUI::OnCurrencyChanged);
}

void GameUI::OnDeactivate() {
    m_CurrencySub.Reset();
}

void GameUI::OnDestroy() {
    OnDeactivate();
    // The UI can be destroyed while Paused or GameOver, when it still holds the engine's pause.
    m_Pause.Reset();
    Singleton<GameUI>::OnDestroy();
}

// Rebuilds the slot tables from the children of PlacementAreas. Two numberings come out of it: the
// index counts every child, the id counts only bench slots (ready or Close). With children normal,
// ready, Close the indices are 0, 1, 2, while the last two get ids 0 and 1. Labels and
// GetPlacementArea go by index; merge effects and slot unlocking go by id.
void GameUI::ScanPlacementAreas() {
    m_PlacementAreaList.clear();
    m_PlacementReadyAreaList.clear();
    m_PlacementPostList.clear();
    m_PlacementParticleSystemObjDictionary.clear();
    // Labels are entities of their own, so a rescan has to destroy them; clearing the list drops
    // only the references.
    for (const auto& label : mTowerLevelUList)
        if (TowerLevelU* l = label.get()) engine::Engine::instance().Destroy(&l->entity());
    mTowerLevelUList.clear();
    engine::Entity* parent = PlacementAreas.get();
    if (!parent) return;
    int benchId = 0;
    const auto& children = parent->children();
    engine::Engine& eng = engine::Engine::instance();
    for (size_t i = 0; i < children.size(); ++i) {
        engine::Entity& child = *children[i];
        IPlacementArea* area = nullptr;
        // A failed cast sets area back to null, so after the loop it is either the first component
        // that is a placement area or null.
        for (const auto& c : child.components())
            if ((area = dynamic_cast<IPlacementArea*>(c.get()))) break;
        bool benchRow = false;
        if (area) {
            const TowePlacementStatus status = area->GetTowePlacementStatus();
            // Everything that is not a normal field slot counts here, so the sell area gets the
            // bench offset for its label too.
            benchRow = status != TowePlacementStatus::normal;
            // Closed slots are listed as well, which lets InitPlacementPostList open them later
            // without a rescan. Users of the ready list therefore have to skip those that are
            // still Close.
            if (status == TowePlacementStatus::ready || status == TowePlacementStatus::Close) {
                m_PlacementReadyAreaList.emplace_back(area);
                m_PlacementPostList.emplace_back(area);
                // The slot's first child carries the effect played when an automatic merge
                // completes there; the key is the id the slot is about to receive.
                if (!child.children().empty())
                    m_PlacementParticleSystemObjDictionary[benchId] =
                        child.children()[0]->GetComponent<engine::ParticleSystem>();
                area->SetId(benchId++);
            } else if (status == TowePlacementStatus::Sell && !child.children().empty()) {
                mSell = child.children()[0].get();
            }
            area->SetIndex(static_cast<int>(i));
        }
        // Children without a placement area are added as null, because leaving them out would
        // shift every later index.
        m_PlacementAreaList.emplace_back(area);
        // One label per child, so label i belongs to area index i.
        TowerLevelU* label = nullptr;
        if (mTowerLevelUi) {
            engine::Entity* e = eng.Instantiate(*mTowerLevelUi);
            e->transform().SetPosition(child.transform().position() +
                                       (benchRow ? benchLabelOffset : levelLabelOffset));
            label = e->GetComponent<TowerLevelU>();
            e->SetActive(false);
        }
        mTowerLevelUList.emplace_back(label);
    }
}

// ---------------------------------------------------------------- state

void GameUI::SetState(State newState) {
    // Setting the current state again does nothing: no event is raised and no second pause is
    // taken.
    if (newState == m_State) return;
    const State oldState = m_State;
    // Refused before anything changes: an unknown state must not let go of the pause.
    if (static_cast<int>(newState) < 0 || static_cast<int>(newState) > 5)
        throw Core::Utilities::ArgumentOutOfRangeException("newState");
    // The old hold goes before a new one is taken, so a change from Paused to GameOver still ends
    // with a single hold.
    if (oldState == State::Paused || oldState == State::GameOver) m_Pause.Reset();
    if (newState == State::Paused || newState == State::GameOver) {
        if (oldState == State::Building) CancelGhostPlacement(false);
        if (engine::Engine::exists()) m_Pause = engine::Engine::instance().HoldPause();
    }
    // Only the quiet pause under way is quiet; any later pause shows the menu again.
    if (newState != State::Paused) m_PauseShowsMenu = true;
    // Stored before the event, so listeners that read the state already see the new one.
    m_State = newState;
    stateChanged.Raise(oldState, newState);
}

void GameUI::Pause() {
    // Set before SetState, since listeners run inside that call. Over a quiet pause SetState
    // returns early without an event, and this flag is all that changes.
    m_PauseShowsMenu = true;
    SetState(State::Paused);
    if (GameManager* profile = Profile()) profile->ClearGold();
}

void GameUI::PauseWithoutMenu() {
    // The player's own pause, already showing its menu, stays as it is.
    if (pauseShowsMenu()) return;
    m_PauseShowsMenu = false;
    SetState(State::Paused);
    if (GameManager* profile = Profile()) profile->ClearGold();
}

void GameUI::Unpause() {
    SetState(State::Normal);
}

void GameUI::GameOver() {
    SetState(State::GameOver);
}

// Only the state changes; the ghost and the area under it carry over, as they do in
// ReturnToBuildMode.
void GameUI::ChangeToDragMode() {
    if (!isBuilding())
        throw InvalidOperationException(
            "Trying to return to Build With Dragging Mode when not in Build Mode");
    SetState(State::BuildingWithDrag);
}

void GameUI::ReturnToBuildMode() {
    if (!isBuilding())
        throw InvalidOperationException("Trying to return to Build Mode when not in Drag Mode");
    SetState(State::Building);
}

// ---------------------------------------------------------------- ghost

void GameUI::SetUpGhostTower(Tower* towerToBuild) {
    if (!towerToBuild) throw Core::Utilities::ArgumentNullException("towerToBuild");
    const engine::Template* ghostTemplate = towerToBuild->towerGhostTemplate();
    if (!ghostTemplate) return;
    engine::Entity* e = engine::Engine::instance().Instantiate(*ghostTemplate);
    auto* ghost = e->GetComponent<Towers::TowerPlacementGhost>();
    m_CurrentTower = ghost;
    if (!ghost) return;
    ghost->Initialize(towerToBuild);
    ghost->Hide();
    if (BuildInfoUI* info = buildInfoUI.get()) info->Show(towerToBuild);
}

void GameUI::SetToBuildMode(Tower* towerToBuild) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to enter Build mode when not in Normal mode");
    // A ghost left from before is destroyed first, because SetUpGhostTower overwrites the
    // reference and the old entity would stay in the scene.
    if (Towers::TowerPlacementGhost* old = m_CurrentTower.get())
        engine::Engine::instance().Destroy(&old->entity());
    m_CurrentTower.Reset();
    ListenToPurse();
    SetUpGhostTower(towerToBuild);
    // The state changes last, so listeners find the ghost in place, and a null tower, which makes
    // SetUpGhostTower throw, leaves the state Normal.
    SetState(State::Building);
}

void GameUI::SetToDragMode(Tower* towerToBuild) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to enter drag mode when not in Normal mode");
    if (Towers::TowerPlacementGhost* old = m_CurrentTower.get())
        engine::Engine::instance().Destroy(&old->entity());
    m_CurrentTower.Reset();
    ListenToPurse();
    SetUpGhostTower(towerToBuild);
    SetState(State::BuildingWithDrag);
}

// Starts carrying a standing tower. A tower that cannot take part is ignored without an exception,
// while a wrong state throws. The tower keeps its placement area while carried, which is what lets
// a cancelled carry end with it back on its slot.
void GameUI::SetToMoveMode(Tower* towerToMove) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to enter Build mode when not in Normal mode");
    if (!CanTakePart(towerToMove)) return;
    // Picking a tower up closes the panel of the one selected before (it may be this one).
    if (currentSelectedTower) DeselectTower();
    // Assigned directly and not through SelectTower, so a carried tower gets no removal
    // subscription and no selectionChanged of its own.
    currentSelectedTower = towerToMove;
    SetUpGhostTower(towerToMove);
    SetState(State::Moveing);
    towerToMove->PickUp();
    // The label belongs to the slot, not to the tower, so it has to be hidden separately while the
    // tower is away.
    if (IPlacementArea* area = towerToMove->placementArea.get()) CloseTowerLevelUi(area->GetIndex());
}

// Ends any placement without building and returns to Normal. The flag isA matters only for a
// carried tower: it decides whether the label of its slot is refreshed after it is put down.
void GameUI::CancelGhostPlacement(bool isA) {
    if (!isPlacementState())
        throw InvalidOperationException(
            "Can't cancel out of ghost placement when not in the building state.");
    if (m_State == State::Moveing) {
        if (Tower* carried = currentSelectedTower.get()) {
            carried->PutDown();
            if (isA)
                if (IPlacementArea* area = carried->placementArea.get())
                    if (TowerLevelU* label = area->GetIndex() < static_cast<int>(mTowerLevelUList.size())
                                                 ? mTowerLevelUList[area->GetIndex()].get()
                                                 : nullptr)
                        label->UpdataUi(carried);
        }
    }
    if (Towers::TowerPlacementGhost* ghost = m_CurrentTower.get())
        engine::Engine::instance().Destroy(&ghost->entity());
    m_CurrentTower.Reset();
    m_CurrentArea.Reset();
    // Normal has to come before DeselectTower, which throws in the building states.
    SetState(State::Normal);
    DeselectTower();
}

// Puts the ghost on a cell of the area and works out whether it may be placed there. A null area
// means the ghost is over no slot, so the ghost and the sell marker are hidden.
void GameUI::MoveGhostToArea(IPlacementArea* area, IntVector2 grid) {
    if (!isPlacementState() || !m_CurrentTower.get())
        throw InvalidOperationException(
            "Trying to position a tower ghost while the UI is not currently in the building "
            "state.");
    Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    // Set before the checks below because IsValidPurchase answers false while there is no current
    // area.
    m_CurrentArea.Reset(area);
    if (!area) {
        if (engine::Entity* sell = mSell.get()) sell->SetActive(false);
        ghost->Hide();
        return;
    }
    const Tower* controller = ghost->controller.get();
    // A ghost without a tower is treated as covering a single cell.
    const IntVector2 dimensions = controller ? controller->dimensions : IntVector2{1, 1};
    m_GridPosition = grid;
    const TowerFitStatus fit = area->Fits(grid, dimensions);
    ghost->Show();
    // A new tower must fit and be affordable. A carried one is already paid for, so only the fit
    // counts, and the exact answer is kept in m_fits because an overlap can still lead to a merge
    // or swap.
    if (isBuilding()) {
        m_GhostPlacementPossible = fit == TowerFitStatus::Fits && IsValidPurchase();
    } else {
        m_GhostPlacementPossible = fit == TowerFitStatus::Fits;
        m_fits = fit;
    }
    if (engine::Entity* sell = mSell.get())
        sell->SetActive(area->GetTowePlacementStatus() == TowePlacementStatus::Sell);
    ghost->Move(area->GridToWorld(grid, dimensions), area->areaTransform().rotation(),
                m_GhostPlacementPossible);
}

// Asks the area again instead of reading m_GhostPlacementPossible, so the answer follows the
// slot's present occupancy. Price plays no part here.
bool GameUI::IsGhostAtValidPosition() const {
    if (!isPlacementState())
        throw InvalidOperationException("Trying to check ghost position when not in a build mode");
    const Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    IPlacementArea* area = m_CurrentArea.get();
    if (!ghost || !area || !ghost->controller.get()) return false;
    return area->Fits(m_GridPosition, ghost->controller->dimensions) == TowerFitStatus::Fits;
}

// The counterpart for an occupied cell: true for Overlaps alone, so a free cell gives false here
// and true in IsGhostAtValidPosition.
bool GameUI::IsGhostAtValidPositionExchange() const {
    if (!isPlacementState())
        throw InvalidOperationException("Trying to check ghost position when not in a build mode");
    const Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    IPlacementArea* area = m_CurrentArea.get();
    if (!ghost || !area || !ghost->controller.get()) return false;
    return area->Fits(m_GridPosition, ghost->controller->dimensions) == TowerFitStatus::Overlaps;
}

// Only asks whether the purse could pay and takes nothing from it. A missing ghost, area or purse
// counts as not affordable.
bool GameUI::IsValidPurchase() const {
    if (!isPlacementState())
        throw InvalidOperationException("Trying to check ghost position when not in a build mode");
    const Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    if (!ghost || !m_CurrentArea.get() || !ghost->controller.get()) return false;
    const Core::Economy::Currency* purse = Purse();
    return purse && purse->CanAfford(ghost->controller->purchaseCost());
}

// Judges the resting ghost again when the money changes, since without pointer movement
// MoveGhostToArea would not run and the ghost would keep its old look.
void GameUI::OnCurrencyChanged() {
    if (!isBuilding()) return;
    Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    IPlacementArea* area = m_CurrentArea.get();
    if (!ghost || !area || !ghost->controller.get()) return;
    const IntVector2 dimensions = ghost->controller->dimensions;
    const TowerFitStatus fit = area->Fits(m_GridPosition, dimensions);
    bool valid = false;
    // A closed slot is never valid, however much money there is, so the fit and the price are not
    // considered.
    if (area->GetTowePlacementStatus() == TowePlacementStatus::Close) {
        m_GhostPlacementPossible = false;
    } else {
        valid = fit == TowerFitStatus::Fits && IsValidPurchase();
    }
    ghost->Move(area->GridToWorld(m_GridPosition, dimensions), area->areaTransform().rotation(),
                valid);
    // The flag is set before raising, so further income does not raise the event again. With a
    // price of 50, going from 40 to 60 raises it, and from 60 to 70 does not.
    if (valid && !m_GhostPlacementPossible && ghostBecameValid.HasSubscribers()) {
        m_GhostPlacementPossible = true;
        ghostBecameValid.Raise();
    }
}

// ---------------------------------------------------------------- build operations

const GameUI::Tower* GameUI::FindTowerTemplate(const std::string& towerName) const {
    if (!LevelManager::instanceExists() || !LevelManager::instance->towerLibrary) return nullptr;
    return LevelManager::instance->towerLibrary->Find(towerName);
}

// Every tower made here goes through this method, which copies the prototype and then places it
// through Initialize. Callers check the fit and free the cells beforehand. Each creation
// overwrites createdTower, so after a full swap it holds the second tower.
GameUI::Tower* GameUI::Create(const Tower* prototype, IPlacementArea* area, IntVector2 grid,
                              int level, CreatedTowerType type) {
    if (!prototype || !area) return nullptr;
    Tower* tower = engine::Engine::instance().Instantiate(prototype);
    if (!tower) return nullptr;
    tower->Initialize(area, grid, level, type);
    createdTower = tower;
    return tower;
}

// Leaves out removed towers, either half of an automatic merge in flight, and towers without a
// slot. Callers rely on the last part: they use placementArea afterwards without testing it.
bool GameUI::CanTakePart(const Tower* tower) const {
    return tower && !tower->isRemoved() && !tower->IsDestroyRequested() &&
           !tower->isbCombinationLock && !tower->isbNCombinationLock &&
           tower->placementArea.get() != nullptr;
}

// A wrong state is reported by an exception, whereas a refused tower or slot is reported through
// the operation's null or false result.
void GameUI::RequireMoveState() const {
    if (m_State != State::Normal && m_State != State::Moveing)
        throw InvalidOperationException(kMoveStateMessage);
}

// Clears up after an operation and does nothing unless a tower is being carried, so operations
// begun in Normal can call it too. It has to follow the Remove calls, because it tells from
// isRemoved whether the carried tower was used up.
void GameUI::FinishCarry() {
    if (m_State != State::Moveing) return;
    // A carried tower the operation left standing shows itself again.
    if (Tower* carried = currentSelectedTower.get(); carried && !carried->isRemoved()) {
        carried->PutDown();
        if (IPlacementArea* area = carried->placementArea.get())
            UpdataTowerLevelUi(area->GetIndex(), carried);
    }
    if (Towers::TowerPlacementGhost* ghost = m_CurrentTower.get())
        engine::Engine::instance().Destroy(&ghost->entity());
    m_CurrentTower.Reset();
    m_CurrentArea.Reset();
    if (engine::Entity* sell = mSell.get()) sell->SetActive(false);
    currentSelectedTower.Reset();
    HideRadiusVisualizer();
    SetState(State::Normal);
    // Raised after the state change, so listeners to the cleared selection already find the UI in
    // Normal.
    selectionChanged.Raise(nullptr);
}

int GameUI::PurchasePrice(const GameManager* profile) {
    // Four per city level, so level 3 costs 12. The multiplication is done in 64 bits and then
    // clamped: level 600,000,000 would give 2,400,000,000, which does not fit an int.
    return profile ? Core::Utilities::SaturateToInt(4LL * profile->m_CityLevel) : 0;
}

// Draws a random unlocked tower and puts it on the first free bench slot, in scan order. Returns
// null if any step fails. The order matters: prototype and slot are settled before the charge, so
// a full bench costs nothing.
GameUI::Tower* GameUI::purchaseTower() {
    createdTower.Reset();
    GameManager* profile = Profile();
    if (!profile) return nullptr;
    const int degree = profile->GetDegreeUnlock();
    // With nothing unlocked there is nothing to draw from, and nothing is charged.
    if (degree <= 0) return nullptr;
    const int r = engine::Random::Range(0, degree);
    const Tower* prototype = profile->GetTowerChoiceIndex(r);
    if (!prototype) return nullptr;

    IPlacementArea* slot = nullptr;
    IntVector2 grid;
    for (const PlacementAreaRef& ref : m_PlacementReadyAreaList) {
        IPlacementArea* area = ref.get();
        // The ready list also holds slots that are still closed.
        if (!area || area->GetTowePlacementStatus() == TowePlacementStatus::Close) continue;
        const IntVector2 cell = HomeCell(*area, prototype->dimensions);
        if (area->Fits(cell, prototype->dimensions) == TowerFitStatus::Fits) {
            slot = area;
            grid = cell;
            break;
        }
    }
    if (!slot) return nullptr;
    Core::Economy::Currency* purse = Purse();
    // The last check, because it is the one that takes the money.
    if (!purse || !purse->TryPurchase(PurchasePrice(profile))) return nullptr;
    // City levels start at 1 and tower levels at 0, so city level 1 pays 4 and gets a tower of
    // level 0.
    Tower* tower = Create(prototype, slot, grid, profile->m_CityLevel - 1, CreatedTowerType::Buy);
    if (tower) towerBuilt.Raise("buy", tower, slot);
    // The first level's guide: buying, then four towers on the field.
    if (tower && profile->m_level == 0) {
        profile->EndGuideList(1);
        profile->OpenGuideList(2);
        if (!profile->GetGuide(2) && profile->TowerDataDictionary.size() == 4) {
            profile->EndGuideList(2);
            profile->OpenGuideList(3);
        }
    }
    return tower;
}

GameUI::Tower* GameUI::TranspositionTower(Tower* tower, IPlacementArea* area) {
    if (!tower || !area) return nullptr;
    return TranspositionTower(tower, area, HomeCell(*area, tower->dimensions));
}

// Moves a tower by removing it and creating its like on the new slot, so pointers to the old tower
// must not be used afterwards; the result is the new one. Slots that are Close or Sell are
// refused.
GameUI::Tower* GameUI::TranspositionTower(Tower* tower, IPlacementArea* area, IntVector2 grid) {
    RequireMoveState();
    createdTower.Reset();
    if (!CanTakePart(tower) || !area) return nullptr;
    const TowePlacementStatus status = area->GetTowePlacementStatus();
    if (status != TowePlacementStatus::normal && status != TowePlacementStatus::ready)
        return nullptr;
    if (area->Fits(grid, tower->dimensions) != TowerFitStatus::Fits) return nullptr;
    const Tower* prototype = FindTowerTemplate(tower->towerName);
    if (!prototype) return nullptr;
    // Read before Remove, as the new tower has to start at the same level.
    const int level = tower->currentNewLevel;
    tower->Remove();
    Tower* moved = Create(prototype, area, grid, level, CreatedTowerType::Move);
    // Runs before the event, so towerBuilt listeners find the carry over and the state Normal.
    FinishCarry();
    if (moved) towerBuilt.Raise("move", moved, area);
    // The first level's guide: the first move onto a slot, then the first wave 2 s later.
    if (GameManager* profile = Profile(); moved && profile && profile->m_level == 0) {
        profile->EndGuideList(4);
        profile->OpenGuideList(5);
        engine::Engine::instance().Invoke(this, "OpenGuideList5", &GameUI::OpenGuideList5, 2.0f);
    }
    return moved;
}

// Merges two towers of the same name and level into one on the target's slot, one level higher:
// two of level 2 become one of level 3. Passing the same tower twice is refused, since a merge
// uses up two.
GameUI::Tower* GameUI::CombinationTower(Tower* source, Tower* target) {
    RequireMoveState();
    createdTower.Reset();
    if (!CanTakePart(source) || !CanTakePart(target) || source == target) return nullptr;
    if (source->towerName != target->towerName ||
        source->currentNewLevel != target->currentNewLevel)
        return nullptr;
    const Tower* prototype = FindTowerTemplate(target->towerName);
    if (!prototype) return nullptr;
    // Slot, cell and level are copied now because both towers are removed before the result is
    // created.
    IPlacementArea* area = target->placementArea.get();
    const IntVector2 grid = target->gridPosition;
    const int level = source->currentNewLevel + 1;
    source->Remove();
    target->Remove();
    Tower* merged = Create(prototype, area, grid, level, CreatedTowerType::Combination);
    // FinishCarry refreshes a label only for a carried tower that is still standing, so the merged
    // tower's label is updated here.
    if (merged) UpdataTowerLevelUi(area->GetIndex(), merged);
    if (GameManager* profile = Profile(); merged && profile && profile->m_level == 0) {
        profile->EndGuideList(3);
        profile->OpenGuideList(4);
    }
    FinishCarry();
    if (merged) towerBuilt.Raise("merge", merged, area);
    return merged;
}

// Swaps two towers, all or nothing as far as the checks go: both prototypes and both fits are
// settled before either tower is removed.
bool GameUI::ExchangeTower(Tower* carried, Tower* target) {
    RequireMoveState();
    createdTower.Reset();
    if (!CanTakePart(carried) || !CanTakePart(target) || carried == target) return false;
    // Each goes to the other's own slot, as the towers record it.
    IPlacementArea* carriedArea = carried->placementArea.get();
    IPlacementArea* targetArea = target->placementArea.get();
    const IntVector2 carriedGrid = carried->gridPosition, targetGrid = target->gridPosition;
    const Tower* carriedPrototype = FindTowerTemplate(carried->towerName);
    const Tower* targetPrototype = FindTowerTemplate(target->towerName);
    if (!carriedPrototype || !targetPrototype) return false;
    // Each destination is still held by the other tower, so the fit is tested between
    // temporarySign and temporaryOccupy on both. The second pair comes before the early return, so
    // a refused swap does not leave them signed off. Both directions count: a 2 by 2 tower bound
    // for a 1 by 1 slot stops the whole swap.
    carried->temporarySign();
    target->temporarySign();
    const bool fits =
        targetArea->Fits(targetGrid, carried->dimensions) == TowerFitStatus::Fits &&
        carriedArea->Fits(carriedGrid, target->dimensions) == TowerFitStatus::Fits;
    carried->temporaryOccupy();
    target->temporaryOccupy();
    if (!fits) return false;
    const int carriedLevel = carried->currentNewLevel, targetLevel = target->currentNewLevel;
    carried->Remove();
    target->Remove();
    Tower* a = Create(carriedPrototype, targetArea, targetGrid, carriedLevel,
                      CreatedTowerType::Exchange);
    Tower* b = Create(targetPrototype, carriedArea, carriedGrid, targetLevel,
                      CreatedTowerType::Exchange);
    FinishCarry();
    if (a) towerBuilt.Raise("swap", a, targetArea);
    if (b) towerBuilt.Raise("swap", b, carriedArea);
    // True only when both towers were made again; the events above are raised for each one
    // separately.
    return a && b;
}

bool GameUI::SellTower(Tower* tower) {
    RequireMoveState();
    if (!CanTakePart(tower)) return false;
    const int amount = tower->GetSellLevel();
    Core::Economy::Currency* purse = Purse();
    // A negative amount or a missing purse refuses the sale before anything has changed.
    if (amount < 0 || !purse) return false;
    IPlacementArea* area = tower->placementArea.get();
    purse->AddCurrency(amount, nullptr);
    // Raised while the tower is still in place, unlike the other operations, because a sale leaves
    // no new tower to pass to listeners.
    towerBuilt.Raise("sell", tower, area);
    tower->Remove();
    if (engine::Entity* sell = mSell.get()) sell->SetActive(false);
    FinishCarry();
    return true;
}

void GameUI::SellSelectedTower() {
    if (m_State != State::Normal && m_State != State::Moveing)
        throw InvalidOperationException("Trying to sell tower whilst not in Normal state");
    Tower* tower = currentSelectedTower.get();
    if (!tower) throw InvalidOperationException("Selected Tower is null");
    const bool carrying = m_State == State::Moveing;
    if (!SellTower(tower)) {
        DeselectTower();
        if (carrying && m_State == State::Moveing) CancelGhostPlacement(false);
        return;
    }
    // A sale out of a carry has already dropped the selection in FinishCarry. From Normal it is
    // dropped here, unless the tower's removal did so first.
    if (m_State == State::Normal && currentSelectedTower.get()) DeselectTower();
}

// Runs from a delayed call after the first guided move, so both managers are looked up again in
// case either has gone in the meantime.
void GameUI::OpenGuideList5() {
    if (GameManager* profile = Profile()) profile->EndGuideList(5);
    if (LevelManager::instanceExists()) LevelManager::instance->BuildingCompleted();
}

// ---------------------------------------------------------------- automatic merge

void GameUI::Unlock(Tower* tower) {
    if (!tower) return;
    tower->isbCombinationLock = tower->isbNCombinationLock = false;
    tower->ToweTarget.Reset();
    // The tweens have to stop before the position is set, or a running one would carry the tower
    // off its slot again.
    engine::Tweens::system().KillTweensOf(&tower->transform());
    if (IPlacementArea* area = tower->placementArea.get())
        tower->transform().SetPosition(area->GridToWorld(tower->gridPosition, tower->dimensions));
}

// Starts at most one merge per call: it takes the first matching pair of idle bench towers and
// returns. Towers on the field are left alone. There is no check of the UI state, so it works
// beside whatever the player is doing, and the locks keep both sides apart.
void GameUI::AutoCombination() {
    GameManager* profile = Profile();
    if (!profile || !(profile->AutoTime > 0)) return;
    auto idle = [](const Tower* t) {
        const IPlacementArea* area = t ? t->placementArea.get() : nullptr;
        return area && area->GetTowePlacementStatus() == TowePlacementStatus::ready &&
               !t->isbCombinationLock && !t->isbNCombinationLock && !t->isRemoved();
    };
    auto& roster = profile->TowerDataDictionary;
    for (const auto& [idA, dataA] : roster) {
        Tower* a = dataA.Towe.get();
        if (!idle(a)) continue;
        for (const auto& [idB, dataB] : roster) {
            Tower* b = dataB.Towe.get();
            if (!idle(b) || b == a || b->towerName != a->towerName ||
                b->currentNewLevel != a->currentNewLevel)
                continue;
            // Locked before anything moves, so neither the next call nor CanTakePart accepts these
            // towers during the flight.
            a->isbCombinationLock = true;
            b->isbNCombinationLock = true;
            a->ToweTarget = b;
            // Taken before the tweens start, so both aim at the same point above b. With b at (2,
            // 0, 5) that is (2, 1.8, 5); b is there after 0.4 s and a joins it at 0.6 s.
            const glm::vec3 bAt = b->transform().position();
            engine::Tweens::Move(b->transform(), bAt + glm::vec3(0, 1.8f, 0), 0.4f);
            engine::Tweens::Move(a->transform(), bAt + glm::vec3(0, 1.8f, 0), 0.6f,
                                 engine::Ease::QuadOut);
            // The id and not the index, because the effects are keyed by id.
            const int effectIndex = b->placementArea->GetId();
            // The completion belongs to the build flow, not to either tower: it must run (and
            // find out) even when one of them is gone by then.
            engine::Ref<Tower> refA(a), refB(b);
            // This tween moves nothing; it serves as a timer as long as a's flight.
            engine::Tweens::Value(this, 0, 1, 0.6f, nullptr)
                .OnComplete([this, refA, refB, effectIndex] {
                    CompleteAutoCombination(refA, refB, effectIndex);
                });
            return;
        }
    }
}

void GameUI::CompleteAutoCombination(engine::Ref<Tower> refA, engine::Ref<Tower> refB,
                                     int effectIndex) {
    Tower* a = refA.get();
    Tower* b = refB.get();
    const bool aAlive = a && !a->isRemoved();
    const bool bAlive = b && !b->isRemoved();
    // Either tower may have gone during the flight. The merge is then dropped, and a survivor is
    // unlocked and set back on its slot.
    if (!aAlive || !bAlive) {
        if (aAlive) Unlock(a);
        if (bAlive) Unlock(b);
        return;
    }
    auto effect = m_PlacementParticleSystemObjDictionary.find(effectIndex);
    if (effect != m_PlacementParticleSystemObjDictionary.end())
        if (engine::ParticleSystem* ps = effect->second.get()) {
            ps->entity().SetActive(true);
            ps->Play();
        }
    // The result stands on b's slot, so slot and cell are read from b before both towers are
    // removed.
    IPlacementArea* area = b->placementArea.get();
    const IntVector2 grid = b->gridPosition;
    const int level = a->currentNewLevel + 1;
    const Tower* prototype = FindTowerTemplate(a->towerName);
    b->Remove();
    a->Remove();
    if (Tower* merged = Create(prototype, area, grid, level, CreatedTowerType::Combination))
        towerBuilt.Raise("merge", merged, area);
}

// ---------------------------------------------------------------- selection

void GameUI::SelectTower(Tower* tower) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to select whilst not in a normal state");
    // Drops the previous tower's removal subscription too, and means listeners hear a null
    // selection before the new one.
    DeselectTower();
    currentSelectedTower = tower;
    // If the tower is removed while selected, OnTowerDied clears the selection. A null tower
    // simply selects nothing.
    if (tower) m_SelectedRemovedSub = tower->removed.Subscribe(this, &GameUI::OnTowerDied);
    SetupRadiusVisualizer(tower, nullptr);
    selectionChanged.Raise(tower);
}

void GameUI::DeselectTower() {
    if (m_State != State::Normal && m_State != State::Moveing)
        throw InvalidOperationException("Trying to deselect tower whilst not in Normal state");
    m_SelectedRemovedSub.Reset();
    currentSelectedTower.Reset();
    // The rings go with the selection even where no panel listens to it.
    HideRadiusVisualizer();
    selectionChanged.Raise(nullptr);
}

void GameUI::OnTowerDied(Core::Health::DamageableBehaviour*) {
    HideRadiusVisualizer();
    // DeselectTower throws in the other states, and a tower may be removed in any of them; there
    // only the rings are hidden.
    if (m_State == State::Normal || m_State == State::Moveing) DeselectTower();
}

void GameUI::UpgradeSelectedTower() {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to upgrade whilst not in Normal state");
    Tower* tower = currentSelectedTower.get();
    if (!tower) throw InvalidOperationException("Selected Tower is null");
    // The last level has no next one to pay for.
    if (!tower->isAtMaxLevel()) {
        Core::Economy::Currency* purse = Purse();
        // The level rises only if the payment went through. The selection is dropped either way.
        if (purse && purse->TryPurchase(tower->GetCostForNextLevel())) tower->UpgradeTower();
    }
    DeselectTower();
}

// ---------------------------------------------------------------- slots and labels

void GameUI::InitPlacementPostList() {
    // Without a profile seven slots are open. A slot is open while its id is below the job level:
    // at level 3, ids 0 to 2 are ready and id 3 is Close.
    const int job = Profile() ? Profile()->mJobLevel : 7;
    for (const PlacementAreaRef& ref : m_PlacementPostList) {
        IPlacementArea* area = ref.get();
        if (!area) continue;
        const bool closed = job - 1 < area->GetId();
        area->SetTowePlacementStatus(closed ? TowePlacementStatus::Close : TowePlacementStatus::ready);
        if (Towers::Placement::PlacementTile* tile = area->GetPlacementTile())
            tile->SetState(closed ? PlacementTileState::Close : PlacementTileState::Init);
        area->GetObj().SetActive(true);
    }
}

// Takes the child index, not the bench id. Null can also come back for an index in range, when
// that child has no placement area.
GameUI::IPlacementArea* GameUI::GetPlacementArea(int index) const {
    if (index < 0 || index >= static_cast<int>(m_PlacementAreaList.size())) return nullptr;
    return m_PlacementAreaList[index].get();
}

// Puts a saved tower back on its slot. All checks come before Create, so a refused entry changes
// nothing and costs only that one tower, with a warning that says why. No money is taken and
// towerBuilt is not raised.
bool GameUI::InitTower(const std::string& typeName, int TowerPlacemenIndex, int level) {
    const Tower* prototype = FindTowerTemplate(typeName);
    if (!prototype) {
        engine::Log::Warning("[GAME] Saved tower " + typeName + " is skipped: no such tower");
        return false;
    }
    IPlacementArea* area = GetPlacementArea(TowerPlacemenIndex);
    if (!area) {
        engine::Log::Warning("[GAME] Saved tower " + typeName + " is skipped: no placement area " +
                             std::to_string(TowerPlacemenIndex));
        return false;
    }
    // Slot states must already be set by now, since a bench slot that is still Close refuses its
    // tower.
    const TowePlacementStatus status = area->GetTowePlacementStatus();
    if (status != TowePlacementStatus::normal && status != TowePlacementStatus::ready) {
        engine::Log::Warning("[GAME] Saved tower " + typeName + " is skipped: area " +
                             std::to_string(TowerPlacemenIndex) + " is " +
                             Towers::Placement::TowePlacementStatusName(status));
        return false;
    }
    if (level < 0) {
        engine::Log::Warning("[GAME] Saved tower " + typeName + " is skipped: level " +
                             std::to_string(level));
        return false;
    }
    const IntVector2 grid = HomeCell(*area, prototype->dimensions);
    if (area->Fits(grid, prototype->dimensions) != TowerFitStatus::Fits) {
        engine::Log::Warning("[GAME] Saved tower " + typeName + " is skipped: area " +
                             std::to_string(TowerPlacemenIndex) + " is taken");
        return false;
    }
    return Create(prototype, area, grid, level, CreatedTowerType::Move) != nullptr;
}

void GameUI::UpdataTowerLevelUi(int index, Tower* tower) {
    // Indices out of range are ignored, as in the two methods below. An entry may also be null,
    // when no label template is set.
    if (index < 0 || index >= static_cast<int>(mTowerLevelUList.size())) return;
    if (TowerLevelU* label = mTowerLevelUList[index].get()) label->UpdataUi(tower);
}

void GameUI::OpenTowerLevelUi(int index) {
    if (index < 0 || index >= static_cast<int>(mTowerLevelUList.size())) return;
    if (TowerLevelU* label = mTowerLevelUList[index].get()) label->Show(true);
}

void GameUI::CloseTowerLevelUi(int index) {
    if (index < 0 || index >= static_cast<int>(mTowerLevelUList.size())) return;
    if (TowerLevelU* label = mTowerLevelUList[index].get()) label->Show(false);
}

RadiusVisualizerController* GameUI::Rings() {
    // Looked up on first use and tried again on later calls while none is found; without one the
    // rings are simply not shown.
    if (!radiusVisualizerController) radiusVisualizerController = GetComponent<RadiusVisualizerController>();
    return radiusVisualizerController.get();
}

void GameUI::SetupRadiusVisualizer(Tower* tower, engine::Transform* ghost) {
    if (RadiusVisualizerController* rings = Rings()) rings->SetupRadiusVisualizers(tower, ghost);
}

void GameUI::HideRadiusVisualizer() {
    if (RadiusVisualizerController* rings = Rings()) rings->HideRadiusVisualizers();
}

}  // namespace TowerDefense::UI
