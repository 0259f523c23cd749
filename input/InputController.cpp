/*
 * Compares the mouse and touch state polled on each tick with records kept from earlier ticks, and
 * raises gesture events from the differences. A tick works out whether the mouse is active, raises
 * framePolled, then updates the mouse and after it the touches. Mouse buttons have fixed records
 * made once, while fingers borrow theirs from a pool until they are released or no longer
 * reported. Press time, path length and the isDrag and isHold flags in a record decide between
 * tap, hold and drag; both kinds of pointer share the hold and flick rules.
 */
#include "input/InputController.h"

#include <algorithm>
#include <limits>

#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace Core::Input {

namespace {
// The smallest positive normal float, about 1.2e-38, so a comparison with it in effect asks
// whether a value is zero.
constexpr float kEpsilon = std::numeric_limits<float>::min();

// Unscaled time lets taps and holds be timed while the game's own clock is slowed or stopped.
float RealTime() {
    return static_cast<float>(engine::Time::unscaledTime());
}
}  // namespace

void InputController::OnCreate() {
    Singleton::OnCreate();
    // A second controller stops here; otherwise it would save the false set by the first one as
    // the value to restore.
    if (instance.get() != this) return;
    m_Touches.reserve(16);
    m_FreeTouches.reserve(16);
    m_TouchPool.reserve(16);
    // The controller reads real touches; a touch must not also arrive as a mouse click.
    m_PreviousSimulateMouse = engine::Input::system().simulateMouseWithTouches;
    engine::Input::system().simulateMouseWithTouches = false;
    if (engine::Input::mousePresent()) SetUpMouse();
}

// Runs at most once, from OnCreate or the first tick that finds a mouse, since OnTick skips it
// once m_BasicMouseInfo is set. Changing trackMouseButtons later has no effect. Buttons at or
// above the clamped count get no record and raise no gesture: with 2, only buttons 0 and 1 do.
void InputController::SetUpMouse() {
    const glm::vec2 at = engine::Input::mousePosition();
    m_BasicMouseInfo = std::make_unique<MouseCursorInfo>();
    // Starting at the real cursor place keeps the first update from seeing a jump from the origin.
    m_BasicMouseInfo->currentPosition = m_BasicMouseInfo->previousPosition = at;
    const int buttons = std::clamp(trackMouseButtons, 0, engine::kMouseButtons);
    for (int b = 0; b < buttons; ++b) {
        auto info = std::make_unique<MouseButtonInfo>();
        info->mouseButtonId = b;
        info->currentPosition = info->previousPosition = info->startPosition = at;
        m_MouseInfo.push_back(std::move(info));
    }
}

void InputController::OnDestroy() {
    // Only the registered instance changed the setting in OnCreate, so only it puts the old value
    // back.
    if (instance.get() == this && engine::Engine::exists())
        engine::Input::system().simulateMouseWithTouches = m_PreviousSimulateMouse;
    Singleton::OnDestroy();
}

TouchInfo* InputController::FindTouch(int touchId) const {
    for (TouchInfo* t : m_Touches)
        if (t->touchId == touchId) return t;
    return nullptr;
}

void InputController::OnTick() {
    // A mouse plugged in (or first moved) after the level began is tracked from then on.
    m_MouseActiveThisFrame = false;
    if (!m_BasicMouseInfo && engine::Input::mousePresent()) {
        SetUpMouse();
        m_MouseActiveThisFrame = true;
    }
    if (m_BasicMouseInfo) {
        // UpdateMouse has not run yet, so currentPosition still holds the place from the last
        // update and a difference means movement.
        if (engine::Input::mousePosition() != m_BasicMouseInfo->currentPosition)
            m_MouseActiveThisFrame = true;
        // Untracked buttons count too, so a press that raises no gesture still marks the mouse as
        // active.
        for (int b = 0; b < engine::kMouseButtons; ++b)
            if (engine::Input::GetMouseButtonDown(b)) m_MouseActiveThisFrame = true;
    }
    framePolled.Raise();
    if (m_BasicMouseInfo) UpdateMouse();
    UpdateTouches();
}

// Fires once per press, as isHold then blocks it, and a drag rules it out for good. With holdTime
// 0.8, a press at 10.0 becomes a hold on the first check at or after 10.8.
void InputController::HoldCheck(PointerActionInfo& info, float now) {
    if (!info.isHold && !info.isDrag && now - info.startTime >= holdTime) {
        info.isHold = true;
        startedHold.Raise(info);
    }
}

// Blends movement per frame, in pixels, with 0.8 of the weight on the newest. From rest, two
// frames of 10 pixels give 8 and then 9.6. A frame without enough movement clears it, so a pointer
// that stops before release leaves no flick.
void InputController::Flick(PointerActionInfo& info, bool moved) {
    if (moved) {
        info.flickVelocity = info.flickVelocity * (1 - k_FlickAccumulationFactor) +
                             info.delta * k_FlickAccumulationFactor;
    } else {
        info.flickVelocity = glm::vec2(0.0f);
    }
}

void InputController::UpdateMouse() {
    const float now = RealTime();
    MouseCursorInfo& cursor = *m_BasicMouseInfo;
    cursor.previousPosition = cursor.currentPosition;
    cursor.currentPosition = engine::Input::mousePosition();
    cursor.delta = cursor.currentPosition - cursor.previousPosition;
    m_MouseButtonPressedThisFrame = false;
    const float moved = glm::dot(cursor.delta, cursor.delta);
    m_MouseMovedOnThisFrame = moved >= kEpsilon;
    if (moved > kEpsilon) mouseMoved.Raise(cursor);

    for (auto& record : m_MouseInfo) {
        MouseButtonInfo& info = *record;
        const int b = info.mouseButtonId;
        info.delta = cursor.delta;
        info.previousPosition = cursor.previousPosition;
        info.currentPosition = cursor.currentPosition;
        const bool down = engine::Input::GetMouseButton(b);
        // The release frame adds nothing to totalMovement or flickVelocity; listeners see the
        // values of the last frame the button was down.
        if (!down && info.isDown) {
            info.isDown = false;
            // A tap is raised before its release, and needs both no drag and a press shorter than
            // tapTime.
            if (!info.isDrag && now - info.startTime < tapTime) tapped.Raise(info);
            released.Raise(info);
        } else if (down && !info.isDown) {
            m_MouseButtonPressedThisFrame = true;
            info.isDown = true;
            info.startPosition = cursor.currentPosition;
            info.startTime = now;
            // Button 0 asks as pointer -1 and button 1 as -2, while fingers ask with their own
            // fingerId.
            info.startedOverUI = engine::Ui::IsPointerOverWidget(-1 - b);
            info.totalMovement = 0;
            info.isDrag = info.isHold = info.wasHold = false;
            info.flickVelocity = glm::vec2(0.0f);
            pressed.Raise(info);
        } else if (down) {
            info.totalMovement += glm::length(info.delta);
            // With the default threshold of 0, a button held still can become a hold, and the
            // slightest movement makes a drag.
            if (info.totalMovement <= dragThresholdMouse) {
                HoldCheck(info, now);
            } else {
                const bool wasDrag = info.isDrag;
                info.isDrag = true;
                // The flags change before the events go out, so startedDrag listeners can tell
                // from wasHold that a hold came first.
                if (info.isHold) {
                    info.isHold = false;
                    info.wasHold = true;
                }
                if (!wasDrag) startedDrag.Raise(info);
                // Raised on every frame the button stays down past the threshold, even with the
                // mouse at rest; the right-button pan relies on this to keep going.
                dragged.Raise(info);
                Flick(info, glm::length(info.delta) > flickThreshold);
            }
        }
    }

    const float axis = engine::Input::mouseScrollDelta();
    if (std::abs(axis) > kEpsilon && spunWheel.HasSubscribers())
        spunWheel.Raise(WheelInfo{axis * mouseWheelSensitivity});
}

// The pool owns the records through unique_ptr, so growing the vector moves the owners but not the
// records, and pointers in m_Touches stay valid. The reset clears what the previous finger left
// behind.
TouchInfo* InputController::TakeRecord() {
    if (m_FreeTouches.empty()) {
        m_TouchPool.push_back(std::make_unique<TouchInfo>());
        m_FreeTouches.push_back(m_TouchPool.back().get());
    }
    TouchInfo* t = m_FreeTouches.back();
    m_FreeTouches.pop_back();
    *t = TouchInfo{};
    return t;
}

void InputController::UpdateTouches() {
    using engine::TouchPhase;
    const float now = RealTime();
    m_TouchPressedThisFrame = false;
    for (const engine::Touch& touch : engine::Input::touches()) {
        TouchInfo* info = FindTouch(touch.fingerId);
        if (!info) {
            // A finger first seen after its press (the level began under it) is tracked from
            // here, as if it had just gone down.
            info = TakeRecord();
            info->touchId = touch.fingerId;
            info->startPosition = info->currentPosition = info->previousPosition = touch.position;
            info->startTime = now;
            info->startedOverUI = engine::Ui::IsPointerOverWidget(touch.fingerId);
            m_Touches.push_back(info);
        }
        // Used by every phase but Began, where the record has only just been filled.
        auto update = [&] {
            info->previousPosition = info->currentPosition;
            info->currentPosition = touch.position;
            info->delta = touch.deltaPosition;
            info->totalMovement += glm::length(touch.deltaPosition);
        };
        switch (touch.phase) {
            // Only this phase raises pressed, so a finger picked up in a later phase can drag or
            // be released without it.
            case TouchPhase::Began:
                m_TouchPressedThisFrame = true;
                pressed.Raise(*info);
                break;
            case TouchPhase::Moved: {
                const bool wasDrag = info->isDrag;
                update();
                // totalMovement sums path length and never shrinks, so a drag stays a drag even if
                // the finger returns to its start. With a threshold of 5, steps of 2, 2 and 2
                // pixels start the drag on the third.
                info->isDrag = info->totalMovement >= dragThresholdTouch;
                if (!info->isDrag) {
                    HoldCheck(*info, now);
                } else {
                    if (info->isHold) {
                        info->isHold = false;
                        info->wasHold = true;
                    }
                    if (!wasDrag) startedDrag.Raise(*info);
                    dragged.Raise(*info);
                    Flick(*info,
                          glm::dot(info->delta, info->delta) > flickThreshold * flickThreshold);
                }
                break;
            }
            case TouchPhase::Stationary:
                // A resting finger must still bring its previous position up to date, or a pinch
                // with a moving finger would count its last step again.
                update();
                HoldCheck(*info, now);
                info->flickVelocity = glm::vec2(0.0f);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                update();
                if (!info->isDrag && now - info->startTime < tapTime) tapped.Raise(*info);
                released.Raise(*info);
                // The record goes back to the pool; nobody may keep it past its release.
                std::erase(m_Touches, info);
                m_FreeTouches.push_back(info);
                break;
            }
        }
    }
    // Records of fingers the platform no longer reports (a scene loaded under them) go too.
    if (m_Touches.size() > engine::Input::touches().size()) {
        // These records are dropped without a released event. The index stays put after an erase
        // because the next record slides into its slot.
        for (size_t i = 0; i < m_Touches.size();) {
            if (!engine::Input::system().FindTouch(m_Touches[i]->touchId)) {
                m_FreeTouches.push_back(m_Touches[i]);
                m_Touches.erase(m_Touches.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    // Runs after all touches are updated, so both fingers' positions belong to the same frame.
    // Records keep the order in which they were taken, so the two longest-held fingers make the
    // pinch and further ones are ignored.
    if (m_Touches.size() >= 2 && (m_Touches[0]->isDrag || m_Touches[1]->isDrag))
        pinched.Raise(PinchInfo{*m_Touches[0], *m_Touches[1]});
}

}  // namespace Core::Input
