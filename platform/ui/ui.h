#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/render_data.h"
#include "platform/ui/font.h"
#include "platform/ui/material.h"
#include "platform/ui/sprite.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle: x, y of the lower-left corner, width and height.
struct UiBox {
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    glm::vec2 size() const { return {width, height}; }
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    UiBox Intersect(const UiBox& o) const;
};

// The rectangle of a widget, laid out against its parent's rectangle. Anchors are fractions
// of the parent (min = lower-left, max = upper-right); `position` moves the pivot away from
// the anchor reference point; `size` is the size when both anchors coincide and is added to
// the anchored span otherwise (negative shrinks it). The entity's local scale (x, y) scales
// the widget and its children about the pivot. Units are canvas units, y up.
class UiRect final : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f, 100.0f};

    // Convenience: anchors and pivot at one point of the parent (0..1 each), at an offset.
    void Anchor(glm::vec2 anchorAndPivot, glm::vec2 offset, glm::vec2 widgetSize);
    // Fills the parent, inset by the margins (left, bottom, right, top).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // --- computed by the layout pass (UiSystem) ---
    // The rectangle relative to the pivot, in the widget's own units.
    UiBox rect() const { return m_Rect; }
    // The rectangle in canvas units.
    UiBox canvasBox() const;
    // The rectangle in screen pixels (origin bottom-left).
    UiBox screenBox() const;
    glm::vec2 LocalToCanvas(glm::vec2 local) const { return m_Origin + local * m_Scale; }
    glm::vec2 CanvasToLocal(glm::vec2 c) const { return (c - m_Origin) / m_Scale; }
    glm::vec2 canvasScale() const { return m_Scale; }
    Canvas* canvas() const { return m_Canvas.get(); }
    // Visible: on an enabled canvas, under no hidden group, on an active entity.
    bool visible() const { return m_Visible; }
    float alpha() const { return m_Alpha; }
    bool interactable() const { return m_Interactable; }
    bool blocksPointer() const { return m_BlocksPointer; }
    bool clipped() const { return m_HasClip; }
    const UiBox& clipBox() const { return m_Clip; }  // canvas units

    // The rectangle this widget gets inside a parent rectangle of the given size (relative to
    // the parent's lower-left corner), before any scale.
    UiBox BoxIn(glm::vec2 parentSize) const;

    // Hidden at once: the layout does not visit the inactive children of a widget.
    void OnDeactivate() override { m_Visible = false; }

private:
    friend class UiSystem;
    UiBox m_Rect;
    glm::vec2 m_Origin{0.0f};  // the pivot in canvas units
    glm::vec2 m_Scale{1.0f};
    // Set by each layout; weak, since a rectangle moved out of its canvas can outlive it.
    Ref<Canvas> m_Canvas;
    bool m_Visible = false, m_Interactable = true, m_BlocksPointer = true, m_HasClip = false;
    float m_Alpha = 1;
    UiBox m_Clip;
    uint64_t m_LayoutFrame = 0;
};

// A root of widgets drawn over the world. The reference size is the design resolution; the
// canvas scales it to the screen by blending the width and height ratios (matchHeight 0 keeps
// the width, 1 the height) on a logarithmic scale. A canvas below another one only hides or
// shows its subtree (and may draw later with a higher sort order).
class Canvas final : public Component {
public:
    glm::vec2 referenceSize{1080.0f, 1920.0f};
    float matchHeight = 0.5f;
    int sortOrder = 0;

    bool isRoot() const;
    // Canvas units to pixels.
    float scaleFactor() const;
    // The canvas size in canvas units.
    glm::vec2 canvasSize() const;
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const { return screen / scaleFactor(); }
    glm::vec2 CanvasToScreen(glm::vec2 canvas) const { return canvas * scaleFactor(); }
    static float ScaleFor(glm::vec2 reference, float matchHeight, glm::vec2 screen);

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class UiSystem;
    uint64_t m_Sequence = 0;
};

// Fades and gates a subtree: alpha multiplies, interactable and blocksPointer are and-ed.
class UiGroup final : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksPointer = true;
};

// Clips the drawing and the hit tests of the widget's descendants to its rectangle.
class RectClip final : public Component {};

// Something drawn in a widget rectangle. raycastTarget: whether pointers hit it.
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    UiRect* rectTransform() const { return GetComponent<UiRect>(); }
    // The colour a selectable lays over this graphic (pressed, disabled, ...).
    Color tint{1, 1, 1, 1};
};

class Image final : public Graphic {
public:
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    enum class Type { Simple, Filled };
    const Sprite* sprite = nullptr;  // null draws a plain rectangle of the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0..1, for Filled
    // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360: 0 bottom, 1 right,
    // 2 top, 3 left (clockwise).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // A drawing program over the sprite (see platform/ui/material.h); null draws it plainly.
    std::shared_ptr<Material> material;

    // Looks the sprite up by name (an unknown name is logged and leaves a plain rectangle).
    void SetSprite(const std::string& name);
};

// UTF-8 text in the widget rectangle.
class Label final : public Graphic {
public:
    Label() { raycastTarget = false; }
    std::string text;
    float fontSize = 40;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1;
    // A soft shadow under the glyphs (alpha 0 = none), offset in canvas units.
    Color shadowColor{0, 0, 0, 0};
    glm::vec2 shadowOffset{2, -2};

    // Size of the text laid out in the current rectangle width (wrap on) or on one line.
    TextSize Measure() const;

    // The laid-out glyphs for the current text, size and box (cached).
    const TextLayout& layout(float boxWidth, float boxHeight) const;

private:
    mutable TextLayout m_Layout;
    mutable std::u32string m_Decoded;
    mutable std::string m_CachedText;
    mutable float m_CachedSize = -1, m_CachedW = -1, m_CachedH = -1, m_CachedSpacing = -1;
    mutable TextAnchor m_CachedAlign = TextAnchor::MiddleCenter;
    mutable bool m_CachedWrap = false;
    mutable uint32_t m_CachedFont = 0;
};

// ---------------------------------------------------------------------------------------
// Pointer events

enum class PointerEventKind : uint8_t {
    Press = 1,
    Release = 2,
    Click = 4,
    DragStart = 8,
    Drag = 16,
    DragEnd = 32,
    Enter = 64,
    Exit = 128,
};
constexpr uint32_t kPointerWheel = 256;

struct PointerEvent {
    // -1 - b for mouse button b, the finger id for touches.
    int pointerId = -1;
    glm::vec2 position{0.0f};       // screen pixels
    glm::vec2 pressPosition{0.0f};  // where it went down
    glm::vec2 delta{0.0f};          // since the previous frame, pixels
    float wheel = 0;                // wheel events
    int clickCount = 0;
    bool dragging = false;
    Entity* pressedWidget = nullptr;  // the raycast target it went down on
};

// A component that receives pointer events for its widget (and for widgets below it that
// handle none themselves). The handled kinds are a mask of PointerEventKind bits (plus
// kPointerWheel) given by the subclass.
class PointerHandler : public Component {
public:
    explicit PointerHandler(uint32_t handles) : m_Handles(handles) {}
    uint32_t handles() const { return m_Handles; }

    virtual void OnPointerPress(PointerEvent& e) {}
    virtual void OnPointerRelease(PointerEvent& e) {}
    virtual void OnPointerClick(PointerEvent& e) {}
    virtual void OnDragStart(PointerEvent& e) {}
    virtual void OnDrag(PointerEvent& e) {}
    virtual void OnDragEnd(PointerEvent& e) {}
    virtual void OnPointerEnter(PointerEvent& e) {}
    virtual void OnPointerExit(PointerEvent& e) {}
    virtual void OnWheel(PointerEvent& e) {}

protected:
    uint32_t m_Handles;
};

}  // namespace engine
