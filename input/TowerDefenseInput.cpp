#include "input/TowerDefenseInput.h"

#include "input/KeyBindings.h"
#include "progression/GameManager.h"
#include "ui/common/Widgets.h"
#include "ui/level/BuildSidebar.h"

#include <algorithm>
#include <stdexcept>

#include "level/LevelManager.h"
#include "towers/TowerLibrary.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"

namespace TowerDefense::Input {

using State = UI::GameUI::State;
using engine::Key;
namespace Keys = Core::Input::Keys;

namespace {
// Calls the build flow from a frame tick or a gesture: a refusal (the build flow's error)
// is logged and the frame goes on.
template <typename F>
void Guarded(F&& call) {
    try {
        call();
    } catch (const std::logic_error& e) {
        engine::Log::Error(std::string("[UI] ") + e.what());
    }
}

// Escape takes back what is under way: a ghost of a build state goes, a carried tower goes
// back to its slot; with nothing under way a selection is dropped, or else the game pauses.
// A paused or finished game is left to its own screens.
void Escape(UI::GameUI& ui) {
    // A dialog over the battle (the hub, the shop) closes first, as a phone's back key does.
    if (UI::Modal* dialog = UI::Modal::Topmost()) {
        dialog->CloseModal();
        return;
    }
    switch (ui.state()) {
        case State::Building:
        case State::BuildingWithDrag:
            ui.CancelGhostPlacement(false);
            break;
        case State::Moveing:
            ui.CancelGhostPlacement(true);
            break;
        case State::Normal:
            if (ui.isTowerSelected()) {
                ui.DeselectTower();
            } else {
                ui.Pause();
            }
            break;
        default:
            break;
    }
}
}  // namespace

// ---------------------------------------------------------------- touch

TouchInfo* TowerDefenseTouchInput::dragPointer() const {
    return m_DragPointer >= 0 && m_Controller ? m_Controller->FindTouch(m_DragPointer) : nullptr;
}

void TowerDefenseTouchInput::OnActivate() {
    TouchInput::OnActivate();
    m_GameUI = GetComponent<UI::GameUI>();
    if (UI::GameUI* ui = m_GameUI.get()) {
        m_StateSub = ui->stateChanged.Subscribe(this, &TowerDefenseTouchInput::OnStateChanged);
        m_ValidSub = ui->ghostBecameValid.Subscribe(this, &TowerDefenseTouchInput::OnGhostBecameValid);
    }
    if (m_Controller) {
        m_TapSub = m_Controller->tapped.Subscribe(this, &TowerDefenseTouchInput::OnTap);
        m_StartDragSub = m_Controller->startedDrag.Subscribe(this, &TowerDefenseTouchInput::OnStartDrag);
    }
}

void TowerDefenseTouchInput::OnDeactivate() {
    TouchInput::OnDeactivate();
    m_TapSub.Reset();
    m_StartDragSub.Reset();
    m_StateSub.Reset();
    m_ValidSub.Reset();
    m_IsGhostSelected = false;
    m_DragPointer = -1;
}

void TowerDefenseTouchInput::OnTick() {
    TouchInput::OnTick();
    if (TouchInfo* drag = dragPointer())
        PanWithScreenCoordinates(drag->currentPosition,
                                 static_cast<float>(engine::Screen::width()) * panAreaScreenPercentage,
                                 panSpeed);
    UI::GameUI* ui = m_GameUI.get();
    if (ui && engine::Input::GetKeyDown(Keys::kBack)) Guarded([&] { Escape(*ui); });
}

void TowerDefenseTouchInput::OnPress(PointerActionInfo& pointer) {
    TouchInput::OnPress(pointer);
    auto* touch = dynamic_cast<TouchInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    if (!touch || !ui || ui->state() != State::Normal || m_IsGhostSelected) return;
    Guarded([&] {
        if (ui->TrySelectMoveTower(*touch)) {
            m_DragPointer = touch->touchId;
            m_IsGhostSelected = true;
        }
    });
}

void TowerDefenseTouchInput::OnStartDrag(PointerActionInfo& pointer) {
    auto* touch = dynamic_cast<TouchInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    if (!touch || !ui || !m_IsGhostSelected) return;
    // Carrying a tower is its own state; only a ghost of a build state becomes a drag.
    if (ui->state() == State::Building) Guarded([&] { ui->ChangeToDragMode(); });
    m_DragPointer = touch->touchId;
}

void TowerDefenseTouchInput::OnDrag(PointerActionInfo& pointer) {
    auto* touch = dynamic_cast<TouchInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    if (!touch || !ui) return;
    if (m_IsGhostSelected) {
        // The finger carrying the ghost moves it; the world stays where it is under it.
        if (touch->touchId == m_DragPointer && ui->isPlacementState())
            Guarded([&] { ui->TryMoveGhost(*touch, false); });
        return;
    }
    if (ui->state() == State::BuildingWithDrag) return;
    // A finger that went down on a widget (a tower button, a list) drags that widget, not the
    // map: a pan under it would carry the slots away from under the finger.
    if (touch->startedOverUI) return;
    DoDragPan(*touch);
}

void TowerDefenseTouchInput::OnRelease(PointerActionInfo& pointer) {
    auto* touch = dynamic_cast<TouchInfo*>(&pointer);
    if (!touch) return;
    UI::GameUI* ui = m_GameUI.get();
    const bool carrying = m_IsGhostSelected && touch->touchId == m_DragPointer;
    if (ui && carrying && ui->isMoveing()) {
        Guarded([&] { ui->TryPutDownTower(*touch); });
    } else if (ui && carrying && ui->isBuilding()) {
        // A ghost dragged off the buy control is bought where it is dropped, when it can be.
        Guarded([&] {
            ui->TryMoveGhost(*touch, true);
            if (!ui->BuyTower() && ui->isPlacementState()) ui->CancelGhostPlacement(false);
        });
    } else if (!m_IsGhostSelected && cameraRig && !touch->startedOverUI) {
        DoReleaseFlick(*touch);
        if (ui && ui->isMoveing()) Guarded([&] { ui->CancelGhostPlacement(false); });
    }
    if (carrying || m_DragPointer == touch->touchId) {
        m_IsGhostSelected = false;
        m_DragPointer = -1;
    }
}

void TowerDefenseTouchInput::OnTap(PointerActionInfo& pointer) {
    // A tap on open ground closes the selected tower's panel (a tap on a tower picks it up
    // and puts it back, which selects it).
    UI::GameUI* ui = m_GameUI.get();
    if (!ui || pointer.startedOverUI || ui->state() != State::Normal || !ui->isTowerSelected()) return;
    Guarded([&] { ui->DeselectTower(); });
}

void TowerDefenseTouchInput::OnStateChanged(State previous, State current) {
    if (!m_Controller || m_Controller->activeTouchCount() == 0) return;
    UI::GameUI* ui = m_GameUI.get();
    if (!ui) return;
    if (current == State::Building && previous != State::BuildingWithDrag)
        Guarded([&] { ui->MoveGhostToCenter(); });
    if (current == State::BuildingWithDrag) {
        m_IsGhostSelected = true;
        // The finger that dragged the ghost off the buy control carries it.
        if (m_DragPointer < 0)
            for (TouchInfo* t : m_Controller->touches())
                if (t->isDrag) m_DragPointer = t->touchId;
    }
}

void TowerDefenseTouchInput::OnGhostBecameValid() {}

// ---------------------------------------------------------------- keyboard and mouse

void TowerDefenseKeyboardMouseInput::OnActivate() {
    KeyboardMouseInput::OnActivate();
    m_GameUI = GetComponent<UI::GameUI>();
    if (m_Controller) {
        m_TapSub = m_Controller->tapped.Subscribe(this, &TowerDefenseKeyboardMouseInput::OnTap);
        m_MovedSub = m_Controller->mouseMoved.Subscribe(this, &TowerDefenseKeyboardMouseInput::OnMouseMoved);
        m_ReleaseSub = m_Controller->released.Subscribe(this, &TowerDefenseKeyboardMouseInput::OnRelease);
    }
}

void TowerDefenseKeyboardMouseInput::OnDeactivate() {
    KeyboardMouseInput::OnDeactivate();
    m_TapSub.Reset();
    m_MovedSub.Reset();
    m_ReleaseSub.Reset();
    m_PickedOnPress = false;
}

void TowerDefenseKeyboardMouseInput::OnTick() {
    KeyboardMouseInput::OnTick();
    UI::GameUI* ui = m_GameUI.get();
    if (!ui) return;
    if (engine::Input::GetKeyDown(Keys::kBack)) Guarded([&] { Escape(*ui); });
    const Level::LevelManager* lm = Level::LevelManager::instance.get();
    const Towers::TowerLibrary* library = lm ? lm->towerLibrary : nullptr;
    if (!lm || !library || !m_Controller) return;
    // The number keys pick the library's towers for placement (see KeyBindings.h); only a
    // tower the player can buy now, and only when a purchase is affordable.
    const int n = std::min(Keys::kTowerPicks, library->Count());
    for (int k = 0; k < n; ++k) {
        if (!engine::Input::GetKeyDown(Keys::TowerPick(k))) continue;
        const Towers::Tower* tower = library->configurations[static_cast<size_t>(k)];
        const GameManager* profile = GameManager::instanceExists() ? GameManager::instance.get() : nullptr;
        if (tower && lm->currency && UI::TowerSpawnButton::IsPurchasable(*tower, profile) &&
            lm->currency->CanAfford(UI::GameUI::PurchasePrice(profile)))
            Guarded([&] {
                if (ui->isBuilding()) ui->CancelGhostPlacement(false);
                if (ui->state() != State::Normal) return;
                ui->SetToBuildMode(const_cast<Towers::Tower*>(tower));
                if (Core::Input::MouseCursorInfo* cursor = m_Controller->basicMouseInfo())
                    ui->TryMoveGhost(*cursor, true);
            });
        break;
    }
}

void TowerDefenseKeyboardMouseInput::OnPress(PointerActionInfo& pointer) {
    KeyboardMouseInput::OnPress(pointer);
    auto* mouse = dynamic_cast<Core::Input::MouseButtonInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    m_PickedOnPress = false;
    if (!mouse || !ui || mouse->mouseButtonId != 0 || ui->state() != State::Normal) return;
    if (pointer.startedOverUI) return;
    Guarded([&] { m_PickedOnPress = ui->TrySelectMoveTower(*mouse); });
}

void TowerDefenseKeyboardMouseInput::OnTap(PointerActionInfo& pointer) {
    auto* mouse = dynamic_cast<Core::Input::MouseButtonInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    if (!mouse || !ui || pointer.startedOverUI) return;
    if (ui->state() == State::Building) {
        // A ghost picked with a number key: a click buys it where it stands, a right click
        // puts it away; a click where it cannot stand leaves it to try elsewhere.
        Guarded([&] {
            if (mouse->mouseButtonId == 0) {
                ui->TryMoveGhost(*mouse, false);
                ui->BuyTower();
            } else {
                ui->CancelGhostPlacement(false);
            }
        });
        return;
    }
    if (ui->isBuilding()) return;
    if (ui->isMoveing()) {
        // The click that picked the tower up leaves it carried; the next one drops it.
        if (m_PickedOnPress && mouse->mouseButtonId == 0) return;
        Guarded([&] {
            if (mouse->mouseButtonId == 0) {
                ui->TryMoveGhost(*mouse, false);
                ui->TryPutDownTower(*mouse);
            } else {
                ui->CancelGhostPlacement(true);
            }
        });
        return;
    }
    if (mouse->mouseButtonId == 0)
        Guarded([&] {
            // A click on open ground closes the selected tower's panel.
            if (!ui->TrySelectMoveTower(*mouse) && ui->isTowerSelected() &&
                ui->state() == State::Normal)
                ui->DeselectTower();
        });
}

void TowerDefenseKeyboardMouseInput::OnRelease(PointerActionInfo& pointer) {
    auto* mouse = dynamic_cast<Core::Input::MouseButtonInfo*>(&pointer);
    UI::GameUI* ui = m_GameUI.get();
    if (!mouse || !ui || mouse->mouseButtonId != 0) return;
    // A drag that carried a tower drops it where the button comes up.
    if (pointer.isDrag && ui->isMoveing()) {
        Guarded([&] {
            ui->TryMoveGhost(*mouse, false);
            ui->TryPutDownTower(*mouse);
        });
        m_PickedOnPress = false;
    } else if (pointer.isDrag && ui->state() == State::BuildingWithDrag) {
        Guarded([&] {
            ui->TryMoveGhost(*mouse, true);
            if (!ui->BuyTower() && ui->isPlacementState()) ui->CancelGhostPlacement(false);
        });
    }
}

void TowerDefenseKeyboardMouseInput::OnMouseMoved(PointerInfo& pointer) {
    UI::GameUI* ui = m_GameUI.get();
    if (!ui || !dynamic_cast<Core::Input::MouseCursorInfo*>(&pointer)) return;
    if (ui->isBuilding() || ui->isMoveing()) Guarded([&] { ui->TryMoveGhost(pointer, false); });
}

// ---------------------------------------------------------------- switcher

bool TowerDefenseInputSchemeSwitcher::isPaused() const {
    const UI::GameUI* ui = UI::GameUI::instance.get();
    return ui && ui->state() == State::Paused;
}

void TowerDefenseInputSchemeSwitcher::OnBeforeFirstTick() {
    if (UI::GameUI* ui = UI::GameUI::instance.get())
        m_StateSub = ui->stateChanged.Subscribe(this, &TowerDefenseInputSchemeSwitcher::OnStateChanged);
}

void TowerDefenseInputSchemeSwitcher::OnFramePolled() {
    if (isPaused()) return;
    InputSchemeSwitcher::OnFramePolled();
}

void TowerDefenseInputSchemeSwitcher::OnStateChanged(State, State current) {
    Core::Input::InputScheme* scheme = m_CurrentScheme.get();
    if (!scheme) return;
    if (current == State::Paused) {
        scheme->Deactivate(nullptr);
    } else {
        scheme->Activate(nullptr);
    }
}

}  // namespace TowerDefense::Input
