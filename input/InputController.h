#pragma once
#include <memory>
#include <vector>

#include "foundations/Singleton.h"
#include "input/PointerInfo.h"
#include "platform/core/event.h"

namespace Core::Input {

// Turns the platform's raw mouse, keyboard and touch state into gestures: press, release, tap,
// start of drag, drag, start of hold, wheel, pinch and mouse movement. The schemes subscribe
// to these while they are enabled.
//
// Finger records come from a pool that only grows, so a steady frame allocates nothing, and a
// record stays at one address from its press to its release.
class InputController : public Utilities::Singleton<InputController> {
public:
    float dragThresholdTouch = 5;
    float dragThresholdMouse = 0;
    float tapTime = 0.2f;
    float holdTime = 0.8f;
    float mouseWheelSensitivity = 1;
    int trackMouseButtons = 2;
    float flickThreshold = 2;
    static constexpr float k_FlickAccumulationFactor = 0.8f;

    engine::Event<PointerActionInfo&> pressed;
    engine::Event<PointerActionInfo&> released;
    engine::Event<PointerActionInfo&> tapped;
    engine::Event<PointerActionInfo&> startedDrag;
    engine::Event<PointerActionInfo&> dragged;
    engine::Event<PointerActionInfo&> startedHold;
    engine::Event<WheelInfo> spunWheel;
    engine::Event<PinchInfo> pinched;
    engine::Event<PointerInfo&> mouseMoved;
    // Raised at the start of each tick, before any gesture of the frame: the scheme switcher
    // enables the scheme that sees activity here, so that scheme receives the very press
    // that woke it.
    engine::Event<> framePolled;

    bool mouseButtonPressedThisFrame() const { return m_MouseButtonPressedThisFrame; }
    bool mouseMovedOnThisFrame() const { return m_MouseMovedOnThisFrame; }
    bool touchPressedThisFrame() const { return m_TouchPressedThisFrame; }
    // Known already when framePolled is raised: the mouse appeared, moved or had a button
    // pressed this frame.
    bool mouseActiveThisFrame() const { return m_MouseActiveThisFrame; }
    // The cursor; null while no mouse is present.
    MouseCursorInfo* basicMouseInfo() const { return m_BasicMouseInfo.get(); }
    int activeTouchCount() const { return static_cast<int>(m_Touches.size()); }
    const std::vector<TouchInfo*>& touches() const { return m_Touches; }
    // The record of a finger that is down, or null.
    TouchInfo* FindTouch(int touchId) const;
    const std::vector<std::unique_ptr<MouseButtonInfo>>& mouseInfo() const { return m_MouseInfo; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnTick() override;

private:
    void SetUpMouse();
    void UpdateMouse();
    void UpdateTouches();
    void HoldCheck(PointerActionInfo& info, float now);
    void Flick(PointerActionInfo& info, bool moved);
    TouchInfo* TakeRecord();

    std::vector<TouchInfo*> m_Touches;
    std::vector<std::unique_ptr<TouchInfo>> m_TouchPool;
    std::vector<TouchInfo*> m_FreeTouches;
    std::vector<std::unique_ptr<MouseButtonInfo>> m_MouseInfo;
    std::unique_ptr<MouseCursorInfo> m_BasicMouseInfo;
    bool m_MouseButtonPressedThisFrame = false;
    bool m_MouseMovedOnThisFrame = false;
    bool m_TouchPressedThisFrame = false;
    bool m_PreviousSimulateMouse = true;
    bool m_MouseActiveThisFrame = false;
};

}  // namespace Core::Input
