#pragma once
#include "input/InputScheme.h"
#include "ui/level/GameUI.h"

namespace TowerDefense::Input {

using Core::Input::PointerActionInfo;
using Core::Input::PointerInfo;
using Core::Input::TouchInfo;

// Touch: a finger pressed on a tower picks it up, its drag carries the ghost (which snaps to
// the slot under it), its release drops it: onto a free slot it moves, onto an equal tower it
// merges, onto another it swaps, onto the sell zone it sells. Elsewhere the finger pans, two
// fingers pinch the zoom, a flick glides.
class TowerDefenseTouchInput : public Core::Input::TouchInput {
public:
    float panAreaScreenPercentage = 0.2f;
    engine::Ref<UI::GameUI> m_GameUI;
    bool m_IsGhostSelected = false;
    // The finger carrying the ghost, by id (its record goes back to the controller's pool at
    // its release); -1 when none.
    int m_DragPointer = -1;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnTick() override;
    void OnPress(PointerActionInfo& pointer) override;
    void OnRelease(PointerActionInfo& pointer) override;
    void OnDrag(PointerActionInfo& pointer) override;
    virtual void OnTap(PointerActionInfo& pointer);
    virtual void OnStartDrag(PointerActionInfo& pointer);
    void OnStateChanged(UI::GameUI::State previous, UI::GameUI::State current);
    void OnGhostBecameValid();

private:
    TouchInfo* dragPointer() const;
    engine::Subscription m_TapSub, m_StartDragSub, m_StateSub, m_ValidSub;
};

// Keyboard and mouse: the left button picks a tower up (a drag carries it and its release
// drops it; a click picks it up and the next click drops it), any other button cancels,
// Escape cancels or pauses, the number keys take a tower of the library into build mode,
// the arrows and WASD pan, the wheel zooms at the cursor.
class TowerDefenseKeyboardMouseInput : public Core::Input::KeyboardMouseInput {
public:
    engine::Ref<UI::GameUI> m_GameUI;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnTick() override;
    void OnPress(PointerActionInfo& pointer) override;
    virtual void OnTap(PointerActionInfo& pointer);
    virtual void OnRelease(PointerActionInfo& pointer);
    virtual void OnMouseMoved(PointerInfo& pointer);

private:
    // The press of the left button picked the tower up: its tap leaves it carried.
    bool m_PickedOnPress = false;
    engine::Subscription m_TapSub, m_MovedSub, m_ReleaseSub;
};

// Keeps the schemes still while the build flow is paused.
class TowerDefenseInputSchemeSwitcher : public Core::Input::InputSchemeSwitcher {
public:
    bool isPaused() const;
    void OnBeforeFirstTick() override;
    void OnStateChanged(UI::GameUI::State previous, UI::GameUI::State current);

protected:
    void OnFramePolled() override;

private:
    engine::Subscription m_StateSub;
};

}  // namespace TowerDefense::Input
