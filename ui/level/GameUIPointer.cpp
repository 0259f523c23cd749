// The pointer half of the build flow: what a pointer on the screen means for the ghost and the
// towers. The input schemes call these; each turns the pointer into a camera ray, finds the
// placement area or tower under it and hands over to the build operations.
#include <limits>

#include "foundations/Exceptions.h"
#include "level/LevelManager.h"
#include "progression/GameManager.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::UI {

namespace {
using Core::Utilities::InvalidOperationException;
using Towers::Placement::TowePlacementStatus;
using Towers::Placement::TowerFitStatus;
constexpr float kNoLimit = std::numeric_limits<float>::max();
// Passed with the casts against placement areas, towers and the ghost, so their trigger colliders
// count as hits; the world cast in MoveGhostOntoWorld leaves it out.
constexpr auto kHitTriggers = engine::QueryTriggerInteraction::Collide;
}  // namespace

// A camera on this same entity wins over the main one. The result can be null, so WrapPointer and
// MoveGhostToCenter both test it.
engine::Camera* GameUI::PointerCamera() const {
    if (auto* c = GetComponent<engine::Camera>()) return c;
    return engine::Camera::main();
}

// Turns the pointer's kind into the id the widget system is asked about. Touches use their own id,
// while the mouse takes negative ids: button 0 gives -1, button 1 gives -2, and the bare cursor
// shares -1 with button 0. A null pointer matches none of the casts and so ends in the exception,
// like an unknown kind.
bool GameUI::IsOverUI(const Core::Input::PointerInfo* pointerInfo) const {
    if (auto* touch = dynamic_cast<const Core::Input::TouchInfo*>(pointerInfo))
        return engine::Ui::IsPointerOverWidget(touch->touchId);
    if (auto* button = dynamic_cast<const Core::Input::MouseButtonInfo*>(pointerInfo))
        return engine::Ui::IsPointerOverWidget(-1 - button->mouseButtonId);
    if (dynamic_cast<const Core::Input::MouseCursorInfo*>(pointerInfo))
        return engine::Ui::IsPointerOverWidget(-1);
    throw Core::Utilities::ArgumentException("Passed pointerInfo is not a TouchInfo or MouseCursorInfo",
                                             "pointerInfo");
}

UIPointer GameUI::WrapPointer(const Core::Input::PointerInfo& pointer) const {
    UIPointer p;
    // Keeps the address of the argument, so the result must not outlive the pointer info it was
    // made from. The raycast field stays empty until PlacementAreaRaycast runs.
    p.pointer = &pointer;
    p.overUI = IsOverUI(&pointer);
    if (engine::Camera* camera = PointerCamera()) p.ray = camera->ScreenPointToRay(pointer.currentPosition);
    return p;
}

void GameUI::PlacementAreaRaycast(UIPointer& pointer) const {
    // Cleared first so that a hit from an earlier call cannot survive a miss. A pointer over a
    // widget also leaves it empty, which sends MoveGhost down its off-area branch.
    pointer.raycast.reset();
    if (pointer.overUI) return;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(pointer.ray.origin, pointer.ray.direction, hit, kNoLimit,
                                 placementAreaMask, kHitTriggers))
        pointer.raycast = hit;
}

void GameUI::TryMoveGhost(const Core::Input::PointerInfo& pointer, bool hideWhenInvalid) {
    if (!m_CurrentTower)
        throw InvalidOperationException("Trying to move the tower ghost when we don't have one");
    UIPointer p = WrapPointer(pointer);
    // Only a caller that wants invalid ghosts hidden stops here. With hideWhenInvalid false, a
    // pointer over a widget goes on to MoveGhost, finds no area and moves the ghost over the world
    // instead.
    if (p.overUI && hideWhenInvalid) {
        m_CurrentTower->Hide();
        return;
    }
    MoveGhost(p, hideWhenInvalid);
}

void GameUI::MoveGhost(UIPointer& pointer, bool hideWhenInvalid) {
    // Needs both a ghost and one of the three placement states: Building, BuildingWithDrag or
    // Moveing.
    if (!m_CurrentTower || !isPlacementState())
        throw InvalidOperationException(
            "Trying to position a tower ghost while the UI is not currently in the building state.");
    PlacementAreaRaycast(pointer);
    if (pointer.raycast) {
        MoveGhostWithRaycastHit(*pointer.raycast);
    } else {
        MoveGhostOntoWorld(pointer.ray, hideWhenInvalid);
    }
}

void GameUI::MoveGhostWithRaycastHit(const engine::RaycastHit& hit) {
    IPlacementArea* area = nullptr;
    // IPlacementArea is an interface, so the components of the hit entity are tried one by one
    // with a cast, and the first that implements it is taken. Parents are not searched: the area
    // has to sit on the same entity as its collider.
    if (hit.collider)
        for (const auto& c : hit.collider->entity().components())
            if ((area = dynamic_cast<IPlacementArea*>(c.get()))) break;
    if (!area) {
        m_CurrentArea.Reset();
        engine::Log::Error(
            "There is not an IPlacementArea attached to the collider found on the "
            "m_PlacementAreaMask");
        return;
    }
    const Tower* controller = m_CurrentTower ? m_CurrentTower->controller.get() : nullptr;
    // A ghost without a controller counts as one cell, so the hit point can still be turned into a
    // grid position.
    const IntVector2 dimensions = controller ? controller->dimensions : IntVector2{1, 1};
    MoveGhostToArea(area, area->WorldToGrid(hit.point, dimensions));
}

void GameUI::MoveGhostOntoWorld(const engine::Ray& ray, bool hideWhenInvalid) {
    // Forgetting the area comes before the ghost is looked at, so it happens even without one.
    // With no area, a release in TryPutDownTower falls through to its final cancel.
    m_CurrentArea.Reset();
    if (engine::Entity* sell = mSell.get()) sell->SetActive(false);
    Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    if (!ghost) return;
    // Off every area the ghost can be dropped nowhere, whatever it last stood over.
    m_GhostPlacementPossible = false;
    if (hideWhenInvalid) {
        ghost->Hide();
        return;
    }
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(ray.origin, sphereCastRadius, ray.direction, hit, kNoLimit,
                                     ghostWorldPlacementMask)) {
        // Nothing to rest on: the ghost floats under the pointer over the floor.
        float enter = 0;
        // The floor is the plane y = 0 facing up. If the ray does not meet it, the ghost is
        // neither shown nor moved by this call.
        const engine::Plane floor(glm::vec3(0, 1, 0), glm::vec3(0.0f));
        if (floor.Raycast(ray, enter)) {
            ghost->Show();
            ghost->Move(ray.GetPoint(enter), glm::quat(1, 0, 0, 0), false);
        }
        return;
    }
    ghost->Show();
    // The ghost takes the rotation of the surface it rests on, or the identity rotation when the
    // hit carries no collider.
    ghost->Move(hit.point, hit.collider ? hit.collider->transform().rotation() : glm::quat(1, 0, 0, 0),
                false);
}

void GameUI::MoveGhostToCenter() {
    // Stricter than MoveGhost: BuildingWithDrag and Moveing are refused here too.
    if (m_State != State::Building)
        throw InvalidOperationException("Trying to move ghost when not in Build Mode");
    engine::Camera* camera = PointerCamera();
    if (!camera) return;
    const engine::Ray ray = camera->ScreenPointToRay(engine::Screen::size() * 0.5f);
    engine::RaycastHit hit;
    // A sphere is swept instead of a thin ray, so an area within sphereCastRadius of the screen
    // centre's ray can still be found. On a miss the ghost goes onto the world and is not hidden.
    if (engine::Physics::SphereCast(ray.origin, sphereCastRadius, ray.direction, hit, kNoLimit,
                                    placementAreaMask, kHitTriggers)) {
        MoveGhostWithRaycastHit(hit);
    } else {
        MoveGhostOntoWorld(ray, false);
    }
}

glm::vec3 GameUI::GetGhostPosition() const {
    if (!isPlacementState())
        throw InvalidOperationException("Trying to get ghost position when not in a Build Mode");
    if (!m_CurrentTower)
        throw InvalidOperationException("Trying to get ghost position for an object that does not exist");
    return m_CurrentTower->transform().position();
}

bool GameUI::IsPointerOverGhost(const Core::Input::PointerInfo& pointer) {
    if (m_State != State::Building && m_State != State::Moveing)
        throw InvalidOperationException("Trying to tap on ghost tower when not in Build Mode");
    Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    engine::Collider* collider = ghost ? ghost->ghostCollider.get() : nullptr;
    if (!collider) return false;
    const UIPointer p = WrapPointer(pointer);
    engine::RaycastHit hit;
    // The mask is the ghost's own layer, which other colliders may share, so the hit must also be
    // this very collider: something nearer on that layer makes the answer false.
    return engine::Physics::Raycast(p.ray.origin, p.ray.direction, hit, kNoLimit,
                                    engine::LayerMaskOf(collider->entity().layer), kHitTriggers) &&
           hit.collider == collider;
}

GameUI::Tower* GameUI::TowerUnder(const UIPointer& pointer) const {
    if (pointer.overUI) return nullptr;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(pointer.ray.origin, pointer.ray.direction, hit, kNoLimit,
                                  towerSelectionLayer, kHitTriggers) ||
        !hit.collider)
        return nullptr;
    // The collider may sit on a child of the tower, so the search goes up through the parents; a
    // hit on something that belongs to no tower gives null.
    return hit.collider->entity().GetComponentInParent<Tower>();
}

bool GameUI::TrySelectMoveTower(const Core::Input::PointerInfo& info) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to select towers outside of Normal state");
    UIPointer p = WrapPointer(info);
    Tower* tower = TowerUnder(p);
    // Either lock flag keeps the tower on its slot, and the state is still Normal at this point.
    if (!tower || tower->isbCombinationLock || tower->isbNCombinationLock) return false;
    SetToMoveMode(tower);
    // SetToMoveMode can refuse without returning a value, so the state is read back to learn
    // whether the carry began.
    if (m_State != State::Moveing) return false;
    // The ghost starts where the tower stands, so a drop without a move puts it back.
    if (IPlacementArea* area = tower->placementArea.get()) MoveGhostToArea(area, tower->gridPosition);
    return true;
}

void GameUI::TrySelectTower(const Core::Input::PointerInfo& info) {
    if (m_State != State::Normal)
        throw InvalidOperationException("Trying to select towers outside of Normal state");
    UIPointer p = WrapPointer(info);
    // Nothing under the pointer leaves the present selection as it was.
    if (Tower* tower = TowerUnder(p)) SelectTower(tower);
}

void GameUI::TryPutDownTower(const Core::Input::PointerInfo& info) {
    if (m_State != State::Moveing)
        throw InvalidOperationException("Trying to select towers outside of Moveing state");
    // The carried tower is the selected one, which is why the sell branch below can hand over to
    // SellSelectedTower.
    Tower* carried = currentSelectedTower.get();
    IPlacementArea* area = m_CurrentArea.get();
    // What the area under the ghost holds now, not what it held when the ghost last moved.
    const Tower* controller = m_CurrentTower ? m_CurrentTower->controller.get() : nullptr;
    const IntVector2 dimensions = controller ? controller->dimensions : IntVector2{1, 1};
    // No area counts as out of bounds, so it skips both branches below and reaches the cancel at
    // the end.
    const TowerFitStatus fit = area ? area->Fits(m_GridPosition, dimensions) : TowerFitStatus::OutOfBounds;
    if (carried && area && fit == TowerFitStatus::Fits) {
        switch (area->GetTowePlacementStatus()) {
            case TowePlacementStatus::Sell:
                engine::Log::Info("卖出");
                SellSelectedTower();
                return;
            case TowePlacementStatus::Close:
                // The ghost waits there, still carried, until a later release cancels it.
                engine::Log::Info("没有开放");
                return;
            default:
                engine::Log::Info("能直接放下");
                // A null result means the move was refused and the carry has to be ended here. The
                // state test skips the cancel if placement is already over.
                if (!TranspositionTower(carried, area, m_GridPosition) && isPlacementState())
                    CancelGhostPlacement(false);
                return;
        }
    }
    if (carried && area && fit == TowerFitStatus::Overlaps) {
        UIPointer p = WrapPointer(info);
        Tower* target = TowerUnder(p);
        // The ghost snaps to the slot, so the tower standing there is the one meant even when
        // the pointer is a little beside it.
        if (!target) target = TowerOn(area);
        if (target == carried) {
            engine::Log::Info("自己");
            // Put back where it stood: a tap on a tower, which shows its range and panel.
            CancelGhostPlacement(true);
            // Selection comes after the cancel because it is wanted only once the state is back to
            // Normal and the tower still exists.
            if (m_State == State::Normal && !carried->isRemoved()) SelectTower(carried);
            return;
        } else if (target && target->towerName == carried->towerName &&
                   target->currentNewLevel == carried->currentNewLevel) {
            engine::Log::Info("组合");
            // Name and level must both match: two level-2 towers of one name merge, while level 2
            // on level 3 goes to the swap below. A refused merge is not retried as a swap; it
            // drops to the final cancel.
            if (CombinationTower(carried, target)) return;
        } else if (target) {
            engine::Log::Info("交换");
            if (ExchangeTower(carried, target)) return;
        }
    }
    // Reached with no carried tower or area, a cell that does not fit, no tower found on an
    // overlapping slot, or a refused merge or swap.
    if (isPlacementState()) CancelGhostPlacement(true);
}

GameUI::Tower* GameUI::TowerOn(const IPlacementArea* area) const {
    if (!area) return nullptr;
    Tower* found = nullptr;
    engine::Engine::instance().ForEachEntity([&](engine::Entity& e) {
        // The walk itself is not stopped by a match, so later entities return at once and the
        // first one found stands. Towers inactive in the hierarchy are passed over.
        if (found || !e.activeInHierarchy()) return;
        if (Tower* t = e.GetComponent<Tower>(); t && t->placementArea.get() == area) found = t;
    });
    return found;
}

GameUI::Tower* GameUI::BuyTower() {
    if (!isBuilding()) throw InvalidOperationException("Trying to buy towers when not in Build Mode");
    Towers::TowerPlacementGhost* ghost = m_CurrentTower.get();
    IPlacementArea* area = m_CurrentArea.get();
    const Tower* prototype = ghost ? ghost->controller.get() : nullptr;
    // All the tests that can refuse come before TryPurchase, so a refused purchase costs nothing.
    if (!prototype || !area || !IsGhostAtValidPosition()) return nullptr;
    const TowePlacementStatus status = area->GetTowePlacementStatus();
    if (status != TowePlacementStatus::normal && status != TowePlacementStatus::ready) return nullptr;
    GameManager* profile = GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
    Level::LevelManager* lm = Level::LevelManager::instance.get();
    Core::Economy::Currency* purse = lm ? lm->currency.get() : nullptr;
    // One price for a tower however it is bought: the random purchase's.
    if (!profile || !purse || !purse->TryPurchase(PurchasePrice(profile))) return nullptr;
    // Copied before the cancel, so that Create does not depend on what ending the carry leaves in
    // m_GridPosition.
    const IntVector2 grid = m_GridPosition;
    CancelGhostPlacement(false);
    // At city level 3 the tower costs 4 × 3 = 12 and is created with level 2.
    Tower* tower = Create(prototype, area, grid, profile->m_CityLevel - 1, CreatedTowerType::Buy);
    if (tower) towerBuilt.Raise("buy", tower, area);
    return tower;
}

}  // namespace TowerDefense::UI
