#pragma once
#include <vector>

#include "input/CameraRig.h"
#include "input/InputController.h"
#include "platform/core/engine.h"

namespace Core::Input {

// A way of playing (touch, or keyboard and mouse). Enabling the component switches it on:
// its gesture subscriptions live in its activation hooks.
class InputScheme : public engine::Component {
public:
    virtual bool shouldActivate() const = 0;
    virtual bool isDefault() const = 0;
    virtual void Activate(InputScheme* previousScheme);
    virtual void Deactivate(InputScheme* nextScheme);
};

// A scheme that moves the camera rig.
class CameraInputScheme : public InputScheme {
public:
    engine::Ref<Camera::CameraRig> cameraRig;
    float nearZoomPanSpeedModifier = 0.2f;

    float GetPanSpeedForZoomLevel() const;
    // Pans while the point is inside a band of width screenEdgeThreshold along a screen
    // side, the stronger the nearer the edge.
    void PanWithScreenCoordinates(glm::vec2 screenPosition, float screenEdgeThreshold,
                                  float panSpeed);
    // The step camera motions are measured in: the frame's unscaled time.
    static float FrameTime() { return engine::Time::unscaledDeltaTime(); }
};

class KeyboardMouseInput : public CameraInputScheme {
public:
    float screenPanThreshold = 40;
    float mouseEdgePanSpeed = 30;
    float mouseRmbPanSpeed = 15;

    bool shouldActivate() const override;
    bool isDefault() const override { return false; }
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTick() override;
    virtual void OnDrag(PointerActionInfo& pointer);
    virtual void OnWheel(WheelInfo wheel);
    virtual void OnPress(PointerActionInfo& pointer);

protected:
    engine::Ref<InputController> m_Controller;
    engine::Subscription m_WheelSub, m_DragSub, m_PressSub;
};

class TouchInput : public CameraInputScheme {
public:
    float panSpeed = 5;
    float flickDecayFactor = 0.2f;
    glm::vec3 m_FlickDirection{0.0f};

    bool shouldActivate() const override;
    bool isDefault() const override { return true; }
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTick() override;
    virtual void OnPress(PointerActionInfo& pointer);
    virtual void OnRelease(PointerActionInfo& pointer);
    virtual void OnDrag(PointerActionInfo& pointer);
    virtual void OnPinch(PinchInfo pinch);

protected:
    void DoFlickCatch();
    void DoReleaseFlick(const PointerActionInfo& pointer);
    void DoDragPan(const PointerActionInfo& pointer);
    engine::Ref<InputController> m_Controller;
    engine::Subscription m_PressSub, m_ReleaseSub, m_DragSub, m_PinchSub;
};

// Keeps exactly one scheme of its entity enabled, switching to whichever sees activity.
class InputSchemeSwitcher : public engine::Component {
public:
    std::vector<engine::Ref<InputScheme>> m_InputSchemes;
    engine::Ref<InputScheme> m_DefaultScheme;
    engine::Ref<InputScheme> m_CurrentScheme;

    void OnCreate() override;
    void OnTick() override;

protected:
    // The switch itself; runs when the controller has polled the frame's input and before it
    // raises the frame's gestures (or in the frame tick when there is no controller).
    virtual void OnFramePolled();
    void SwitchSchemes();
    engine::Ref<InputController> m_Controller;
    engine::Subscription m_PolledSub;
};

}  // namespace Core::Input
