#pragma once
#include <vector>

#include "platform/ui/ui.h"

namespace engine {

class Selectable;

// Where the arrow keys move the selection from a selectable. Explicit uses the four links
// (an empty one goes nowhere); Automatic picks the nearest usable selectable whose centre lies
// in that direction; None never moves away.
struct Navigation {
    enum class Mode { None, Explicit, Automatic };
    Mode mode = Mode::Automatic;
    Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

// A widget the player presses. Tints its target graphic by state; a disabled one swallows
// presses without acting on them. At most one selectable is selected (the keyboard's focus):
// a press selects it, the arrow keys follow its navigation, Return submits it.
class Selectable : public PointerHandler {
public:
    explicit Selectable(uint32_t handles)
        : PointerHandler(handles | static_cast<uint32_t>(PointerEventKind::Press) |
                         static_cast<uint32_t>(PointerEventKind::Release) |
                         static_cast<uint32_t>(PointerEventKind::Enter) |
                         static_cast<uint32_t>(PointerEventKind::Exit)) {}
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // defaults to the graphic on the same entity
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable here and in every group above.
    bool IsInteractable() const;
    bool isPressed() const { return m_Pressed; }
    bool isHighlighted() const { return m_Hovered; }

    Navigation navigation;
    Color selectedColor{0.92f, 0.92f, 0.92f, 1};
    Event<> onSelect, onDeselect;
    // Makes this the selected widget (the previous one is deselected first).
    void Select();
    bool isSelected() const;
    // The selectable the arrow key of that direction leads to (dx, dy: -1, 0 or 1), or null.
    Selectable* FindSelectable(glm::vec2 direction) const;
    // What Return does on the selected widget (a button presses, a toggle flips).
    virtual void Submit() {}
    void OnDeactivate() override;

    void OnPointerPress(PointerEvent& e) override;
    void OnPointerRelease(PointerEvent& e) override;
    void OnPointerEnter(PointerEvent& e) override;
    void OnPointerExit(PointerEvent& e) override;
    void OnLateTick() override;

protected:
    bool m_Pressed = false, m_Hovered = false;
};

class Button final : public Selectable {
public:
    Button() : Selectable(static_cast<uint32_t>(PointerEventKind::Click)) {}
    Event<> onClick;
    void OnPointerClick(PointerEvent& e) override;
    // Same as a click by the player (does nothing when not interactable).
    void Press();
    void Submit() override { Press(); }
};

class Toggle;

// At most one toggle of the group is on; with allowSwitchOff false one always is.
class ToggleGroup final : public Component {
public:
    bool allowSwitchOff = false;
    bool AnyTogglesOn() const;
    void NotifyToggleOn(Toggle* toggle);
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);

private:
    std::vector<Ref<Toggle>> m_Toggles;
};

class Toggle final : public Selectable {
public:
    Toggle() : Selectable(static_cast<uint32_t>(PointerEventKind::Click)) {}
    // Shown while on (the check mark).
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return m_IsOn; }
    void SetIsOn(bool on, bool notify = true);
    void SetGroup(ToggleGroup* group);
    ToggleGroup* group() const { return m_Group.get(); }

    void OnPointerClick(PointerEvent& e) override;
    void OnActivate() override;
    void OnDestroy() override;
    void Submit() override;

private:
    void ApplyGraphic();
    bool m_IsOn = false;
    Ref<ToggleGroup> m_Group;
};

class Slider final : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Slider()
        : Selectable(static_cast<uint32_t>(PointerEventKind::DragStart) |
                     static_cast<uint32_t>(PointerEventKind::Drag) |
                     static_cast<uint32_t>(PointerEventKind::DragEnd)) {}
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    // The fill is stretched from the start to the value; the handle sits at the value.
    Ref<UiRect> fillRect;
    Ref<UiRect> handleRect;
    Event<float> onValueChanged;

    float value() const { return m_Value; }
    void SetValue(float v, bool notify = true);
    float normalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);

    void OnPointerPress(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnActivate() override { UpdateVisuals(); }

private:
    void SetFromPointer(glm::vec2 screen);
    void UpdateVisuals();
    float m_Value = 0;
};

// A window onto a larger content rectangle that the pointer drags and the wheel scrolls. The
// viewport (the scroll view's own rectangle unless set) clips the content. With clamping the
// content never leaves the viewport's edges; normalised positions run 0..1 (horizontal:
// 0 = left edge shown, vertical: 0 = bottom edge shown).
class ScrollView final : public PointerHandler {
public:
    enum class Movement { Unrestricted, Clamped };
    ScrollView()
        : PointerHandler(static_cast<uint32_t>(PointerEventKind::DragStart) |
                         static_cast<uint32_t>(PointerEventKind::Drag) |
                         static_cast<uint32_t>(PointerEventKind::DragEnd) |
                         static_cast<uint32_t>(PointerEventKind::Press) | kPointerWheel) {}
    Ref<UiRect> content;
    Ref<UiRect> viewport;
    bool horizontal = true, vertical = true;
    Movement movement = Movement::Clamped;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 40;     // canvas units per wheel step
    Event<glm::vec2> onValueChanged;

    glm::vec2 normalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float x);
    void SetVerticalNormalizedPosition(float y);
    glm::vec2 velocity() const { return m_Velocity; }
    void StopMovement() { m_Velocity = glm::vec2(0.0f); }

    void OnPointerPress(PointerEvent& e) override { StopMovement(); }
    void OnDragStart(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnDragEnd(PointerEvent& e) override;
    void OnWheel(PointerEvent& e) override;
    void OnTick() override;
    void OnCreate() override;

private:
    UiRect* view() const;
    // Content bounds and view bounds in the viewport's local units.
    void Bounds(UiBox& contentBox, UiBox& viewBox) const;
    // Moves the content by a local delta, clamping when asked.
    void MoveContent(glm::vec2 delta);
    void Clamp();
    bool m_Dragging = false;
    glm::vec2 m_Velocity{0.0f};
    glm::vec2 m_LastNormalized{-1.0f};
};

}  // namespace engine
