/*
 * Turns pointer callbacks and per-frame ticks into widget state, then raises change events for
 * game code. Press, release, enter and exit set flags that a late tick turns into a tint, while
 * focus lives in the shared UI system. Clicks, drags and calls from code meet in common setters:
 * toggle and slider setters store the value, refresh the visuals and only then raise the event.
 * Scrolling moves the content's position, invalidates the layout and reads the result back, so
 * listeners get the position after clamping and a fresh layout.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_system.h"

namespace engine {

// --- Selectable ---

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    const UiRect* r = GetComponent<UiRect>();
    // Without a UiRect there is no group state to ask, so the widget's own flag decides alone.
    return !r || r->interactable();
}

void Selectable::OnPointerPress(PointerEvent&) {
    // The flag is set even on a disabled widget; OnLateTick tests the disabled state first, so the
    // pressed tint does not show. Focus moves only when interactable.
    m_Pressed = true;
    if (IsInteractable()) Select();
}

void Selectable::Select() {
    Ui::system().SetSelected(this);
}

bool Selectable::isSelected() const {
    return Ui::system().selected() == this;
}

void Selectable::OnDeactivate() {
    // Cleared here so that a widget switched off in mid-press does not come back looking pressed
    // or hovered.
    m_Pressed = m_Hovered = false;
    // The exists() test must come first: it keeps shutdown from reaching for the UI system of an
    // engine that is gone. Focus held by another widget is left alone.
    if (Engine::exists() && isSelected()) Ui::system().SetSelected(nullptr);
}

Selectable* Selectable::FindSelectable(glm::vec2 d) const {
    switch (navigation.mode) {
        case Navigation::Mode::None:
            return nullptr;
        case Navigation::Mode::Explicit: {
            // Horizontal wins over vertical when both are set, and a zero direction falls through
            // to the down link.
            const Ref<Selectable>& link = d.x < 0   ? navigation.selectOnLeft
                                          : d.x > 0 ? navigation.selectOnRight
                                          : d.y > 0 ? navigation.selectOnUp
                                                    : navigation.selectOnDown;
            Selectable* s = link.get();
            return s && s->isActiveAndEnabled() && s->IsInteractable() ? s : nullptr;
        }
        case Navigation::Mode::Automatic:
            break;
    }
    const UiRect* own = GetComponent<UiRect>();
    if (!own || !own->visible()) return nullptr;
    const glm::vec2 from = own->canvasBox().center();
    Selectable* best = nullptr;
    float bestScore = 0;
    for (const auto& node : Ui::system().drawOrder()) {
        // Canvas boxes are comparable only within one canvas, so widgets on others are passed
        // over.
        if (!node.rect || !node.rect->visible() || node.rect->canvas() != own->canvas()) continue;
        auto* s = node.rect->GetComponent<Selectable>();
        if (!s || s == this || !s->isActiveAndEnabled() || !s->IsInteractable()) continue;
        const glm::vec2 to = node.rect->canvasBox().center() - from;
        const float along = glm::dot(to, d);
        // Drops widgets behind or exactly sideways. A widget with the same centre gives 0 too,
        // which keeps the division below away from zero.
        if (along <= 0) continue;
        // Nearest first, and straight ahead before off to the side.
        const float score = along / glm::dot(to, to);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}
void Selectable::OnPointerRelease(PointerEvent&) {
    m_Pressed = false;
}
void Selectable::OnPointerEnter(PointerEvent&) {
    m_Hovered = true;
}
void Selectable::OnPointerExit(PointerEvent&) {
    m_Hovered = false;
}

// The tint is rewritten on every late tick, so a tint set elsewhere on the target graphic does not
// last. The order of the tests is the priority: disabled, pressed, hovered, selected.
void Selectable::OnLateTick() {
    Graphic* g = targetGraphic ? targetGraphic.get() : GetComponent<Graphic>();
    if (!g) return;
    Color c = normalColor;
    if (!IsInteractable())
        c = disabledColor;
    else if (m_Pressed)
        c = pressedColor;
    else if (m_Hovered)
        c = highlightedColor;
    else if (isSelected())
        c = selectedColor;
    g->tint = c;
}

// --- Button ---

void Button::OnPointerClick(PointerEvent&) {
    Press();
}

void Button::Press() {
    // Checked here and not in the click handler, because Submit and game code also call this
    // directly.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
}

// --- Toggle and group ---

bool ToggleGroup::AnyTogglesOn() const {
    for (const Ref<Toggle>& t : m_Toggles)
        if (t && t->isOn()) return true;
    return false;
}

// Switching the others off cannot recurse, since SetIsOn calls back into the group only when
// turning on.
void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    for (const Ref<Toggle>& t : m_Toggles)
        if (t && t.get() != toggle && t->isOn()) t->SetIsOn(false);
}

void ToggleGroup::Register(Toggle* toggle) {
    for (const Ref<Toggle>& t : m_Toggles)
        if (t.get() == toggle) return;
    m_Toggles.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    // Also drops references whose toggle no longer exists.
    std::erase_if(m_Toggles, [toggle](const Ref<Toggle>& t) { return !t || t.get() == toggle; });
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_Group.get()) old->Unregister(this);
    m_Group.Reset(group);
    if (group) {
        group->Register(this);
        // A toggle that joins while on wins over the one already on in the group.
        if (m_IsOn) group->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == m_IsOn) {
        // No event for an unchanged value, but the graphic is still brought in line with the
        // state.
        ApplyGraphic();
        return;
    }
    // Stored before the group is told, so listeners of the toggles being switched off already see
    // this one as on. Those toggles raise their own events even when notify is false here.
    m_IsOn = on;
    if (on)
        if (ToggleGroup* g = m_Group.get()) g->NotifyToggleOn(this);
    ApplyGraphic();
    if (notify) onValueChanged.Raise(on);
}

void Toggle::OnPointerClick(PointerEvent&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // The player cannot switch off the last toggle of a group that must keep one on.
    if (m_IsOn)
        if (ToggleGroup* g = m_Group.get(); g && !g->allowSwitchOff) return;
    SetIsOn(!m_IsOn);
}

void Toggle::Submit() {
    // The click handler does not read the event, so an empty one serves, and the keyboard gets the
    // same checks as the pointer.
    PointerEvent e;
    OnPointerClick(e);
}

void Toggle::OnActivate() {
    ApplyGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = m_Group.get()) g->Unregister(this);
}

void Toggle::ApplyGraphic() {
    if (graphic) graphic->SetEnabled(m_IsOn);
}

// --- Slider ---

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed range works: from 10 to 0, the value 2.5
    // gives -7.5 / -10 = 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((m_Value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValue(float v, bool notify) {
    // Sorted because std::clamp needs its low bound first, and minValue may be the larger one.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == m_Value) {
        // The range or direction may have changed since the last call, so the visuals are
        // refreshed even for an equal value.
        UpdateVisuals();
        return;
    }
    m_Value = v;
    UpdateVisuals();
    if (notify) onValueChanged.Raise(v);
}

void Slider::SetNormalizedValue(float t, bool notify) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f), notify);
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis =
        (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    if (fillRect) {
        // With t = 0.3 a reversed fill spans 0.7 to 1 and the handle sits at 0.7; otherwise the
        // fill spans 0 to 0.3. The other axis keeps its anchors.
        fillRect->anchorMin[axis] = reverse ? 1 - t : 0;
        fillRect->anchorMax[axis] = reverse ? 1 : t;
    }
    if (handleRect) {
        handleRect->anchorMin[axis] = handleRect->anchorMax[axis] = reverse ? 1 - t : t;
    }
}

void Slider::SetFromPointer(glm::vec2 screen) {
    if (!IsInteractable()) return;
    // The fill's parent is the track the value runs along; without a fill, the slider itself.
    UiRect* track = nullptr;
    if (fillRect && fillRect->entity().parent())
        track = fillRect->entity().parent()->GetComponent<UiRect>();
    if (!track) track = GetComponent<UiRect>();
    if (!track) return;
    glm::vec2 local;
    if (!Ui::system().ScreenToLocal(*track, screen, local)) return;
    const UiBox r = track->rect();
    const int axis =
        (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const float extent = axis == 0 ? r.width : r.height;
    if (extent <= 0) return;
    // Measured from the track's low edge, not its pivot: with a low edge at -100, an extent of 200
    // and a local coordinate of 50, t is 150/200 = 0.75, or 0.25 in a reversed direction. Points
    // past the ends are clamped in SetNormalizedValue.
    float t = (local[axis] - r.min()[axis]) / extent;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerPress(PointerEvent& e) {
    // The base call sets the pressed flag and focus; the value then jumps to the pressed point
    // without waiting for a drag.
    Selectable::OnPointerPress(e);
    SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEvent& e) {
    SetFromPointer(e.position);
}

// --- ScrollView ---

void ScrollView::OnCreate() {
    if (!viewport) viewport = GetComponent<UiRect>();
}

UiRect* ScrollView::view() const {
    return viewport ? viewport.get() : GetComponent<UiRect>();
}

// Needs content to be set, which the callers check first.
void ScrollView::Bounds(UiBox& contentBox, UiBox& viewBox) const {
    viewBox = view()->rect();
    // The content is laid out against its parent (normally the viewport).
    const Entity* parent = content->entity().parent();
    const UiRect* parentRect = parent ? parent->GetComponent<UiRect>() : nullptr;
    const UiBox parentBox = parentRect ? parentRect->rect() : viewBox;
    // Computed afresh instead of read from the last layout, because Clamp calls this right after
    // moving the content. The result is relative to the parent's corner and is shifted by it
    // below.
    const UiBox inParent = content->BoxIn(parentBox.size());
    contentBox =
        UiBox{inParent.x + parentBox.x, inParent.y + parentBox.y, inParent.width, inParent.height};
}

glm::vec2 ScrollView::normalizedPosition() const {
    if (!content) return glm::vec2(0.0f);
    Ui::system().EnsureLayout();
    UiBox c, v;
    Bounds(c, v);
    glm::vec2 out(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = c.size()[axis] - v.size()[axis];
        // Nothing is hidden on this axis, so there is no range to divide by; the answer is 1 when
        // the content starts before the view and 0 otherwise.
        if (hidden <= 1e-4f) {
            out[axis] = v.min()[axis] > c.min()[axis] + 1e-4f ? 1.0f : 0.0f;
            continue;
        }
        // Content 500 long in a view of 200 hides 300; if it starts 150 before the view, the
        // position is 150/300 = 0.5.
        out[axis] = (v.min()[axis] - c.min()[axis]) / hidden;
    }
    return out;
}

void ScrollView::SetNormalizedPosition(glm::vec2 p) {
    if (!content) return;
    Ui::system().EnsureLayout();
    UiBox c, v;
    Bounds(c, v);
    glm::vec2 delta(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = c.size()[axis] - v.size()[axis];
        // The inverse of normalizedPosition: with 300 hidden, p = 1 puts the content's low edge
        // 300 before the view's.
        const float wantMin = v.min()[axis] - std::max(0.0f, hidden) * p[axis];
        delta[axis] = wantMin - c.min()[axis];
    }
    content->position += delta;
    Ui::system().Invalidate();
    // Reading back after Invalidate forces a new layout, so the event carries the position really
    // reached.
    const glm::vec2 now = normalizedPosition();
    if (now != m_LastNormalized) {
        m_LastNormalized = now;
        onValueChanged.Raise(now);
    }
}

void ScrollView::SetHorizontalNormalizedPosition(float x) {
    SetNormalizedPosition(glm::vec2(x, normalizedPosition().y));
}
void ScrollView::SetVerticalNormalizedPosition(float y) {
    SetNormalizedPosition(glm::vec2(normalizedPosition().x, y));
}

void ScrollView::Clamp() {
    if (!content || movement != Movement::Clamped) return;
    UiBox c, v;
    Bounds(c, v);
    glm::vec2 fix(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float cmin = c.min()[axis], cmax = c.max()[axis];
        const float vmin = v.min()[axis], vmax = v.max()[axis];
        if (c.size()[axis] <= v.size()[axis]) {
            // Smaller content rests at the start: left edge, or top edge for vertical lists.
            fix[axis] = axis == 0 ? vmin - cmin : vmax - cmax;
        } else if (cmin > vmin) {
            // Larger content must cover the view: with a view of 0 to 200, content at 20 to 520
            // moves by -20, and content at -350 to 150 moves by +50.
            fix[axis] = vmin - cmin;
        } else if (cmax < vmax) {
            fix[axis] = vmax - cmax;
        }
        // Hitting an edge ends the coasting on that axis only.
        if (fix[axis] != 0) m_Velocity[axis] = 0;
    }
    content->position += fix;
}

void ScrollView::MoveContent(glm::vec2 delta) {
    if (!content) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    content->position += delta;
    // Clamped before the layout is invalidated and read, so listeners do not see an overshoot.
    Clamp();
    Ui::system().Invalidate();
    const glm::vec2 now = normalizedPosition();
    if (now != m_LastNormalized) {
        m_LastNormalized = now;
        onValueChanged.Raise(now);
    }
}

void ScrollView::OnDragStart(PointerEvent&) {
    m_Dragging = true;
    m_Velocity = glm::vec2(0.0f);
}

void ScrollView::OnDrag(PointerEvent& e) {
    if (!content) return;
    // Screen pixels into the content parent's units.
    const UiRect* v = view();
    const glm::vec2 scale = v->canvasScale() * (v->canvas() ? v->canvas()->scaleFactor() : 1.0f);
    const glm::vec2 local = e.delta / scale;
    MoveContent(local);
    const float dt = Engine::instance().unscaledDeltaTime();
    // Averaging with the previous speed evens out jerky frames: 6 units in 0.02 s is 300 per
    // second, so from rest the velocity becomes 150, then 225. A zero time step is skipped to
    // avoid dividing by it.
    if (dt > 0) m_Velocity = glm::mix(m_Velocity, local / dt, 0.5f);
}

void ScrollView::OnDragEnd(PointerEvent&) {
    m_Dragging = false;
    if (!inertia) m_Velocity = glm::vec2(0.0f);
}

void ScrollView::OnWheel(PointerEvent& e) {
    // A positive wheel step moves the content down, which shows what lies above. A view that
    // scrolls only horizontally uses the wheel for x.
    glm::vec2 d(0.0f, -e.wheel * scrollSensitivity);
    if (!vertical && horizontal) d = glm::vec2(e.wheel * scrollSensitivity, 0.0f);
    MoveContent(d);
}

void ScrollView::OnTick() {
    if (m_Dragging || !inertia || !content) return;
    // Decay alone would never reach zero, so motion below one unit per second on both axes is
    // stopped.
    if (std::abs(m_Velocity.x) < 1 && std::abs(m_Velocity.y) < 1) {
        m_Velocity = glm::vec2(0.0f);
        return;
    }
    const float dt = Engine::instance().unscaledDeltaTime();
    MoveContent(m_Velocity * dt);
    // The power makes the decay independent of frame rate: at a rate of 0.135, two steps of half a
    // second keep about 0.367 each, which together is 0.135.
    m_Velocity *= std::pow(decelerationRate, dt);
}

}  // namespace engine
