/*
 * Lays out the widget trees and turns mouse, touch and key input into widget events. Layout walks
 * the root canvases and writes each rectangle's placement, while collecting enabled graphics into
 * one flat list, back to front. Hit tests read that list from its end, and the handler for an
 * event is found by climbing from the graphic that was hit. PollInput drives a frame: input first,
 * then layout, then pointers, then keyboard navigation. Callbacks may change the widgets, so much
 * of the pointer state is held in references that are read again after each call.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/frame_probe.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/widgets.h"

namespace engine {

std::vector<Ref<Canvas>>& CanvasRegistry();  // ui.cpp

UiSystem::UiSystem() {
    // Pointers are read from the input state, which must be polled every frame.
    if (Engine::exists()) Engine::instance().Service<InputSystem>();
    // Layout clears these lists without giving up their capacity, so reserving here spares most
    // frames a heap allocation.
    m_Canvases.reserve(16);
    m_Nodes.reserve(512);
    m_Pointers.reserve(16);
}

void UiSystem::OnEntityDestroyed(Entity&) {
    Invalidate();
}

void UiSystem::EnsureLayout() {
    const bool inFrame = Engine::exists() && Engine::instance().inFrame();
    // Within a frame the layout is reused while this number matches the one Layout stored, so a
    // widget changed after that keeps its old rectangle until a new layout runs.
    const uint64_t frame =
        Engine::exists() ? static_cast<uint64_t>(Engine::instance().frameCount()) : 0;
    // Outside a frame (tests, set-up code) widgets may have changed since any layout.
    if (!inFrame || frame != m_LayoutFrame) Layout();
}

void UiSystem::Layout() {
    m_Canvases.clear();
    m_Nodes.clear();
    for (const Ref<Canvas>& ref : CanvasRegistry()) {
        Canvas* c = ref.get();
        // Nested canvases are left out because the walk from their root reaches them; listing them
        // too would place their widgets twice.
        if (c && c->isActiveAndEnabled() && c->isRoot()) m_Canvases.push_back(c);
    }
    // Sequences are unique, so this order is total and a plain sort keeps it (a stable sort
    // would take a scratch buffer from the heap every frame).
    std::sort(m_Canvases.begin(), m_Canvases.end(), [](const Canvas* a, const Canvas* b) {
        // The last canvas is frontmost for hit tests. Sort orders 0, 0 and 10 with sequences 5, 2
        // and 1 end up as sequences 2, 5, 1.
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->m_Sequence < b->m_Sequence;
    });
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        LayoutCanvas(*m_Canvases[i], static_cast<int>(i));
    m_LayoutFrame = Engine::exists() ? static_cast<uint64_t>(Engine::instance().frameCount()) : 0;
    // Changes with each layout, which marks the node list as rebuilt.
    ++m_Generation;
}

void UiSystem::LayoutCanvas(Canvas& canvas, int canvasIndex) {
    UiRect* root = canvas.GetComponent<UiRect>();
    if (!root) return;
    const glm::vec2 size = canvas.canvasSize();
    // The root ignores its own anchors, size and scale and covers the whole canvas. For 1080 by
    // 1920 the rectangle starts at (-540, -960) and the origin is (540, 960), so canvas point (0,
    // 0) is the lower-left corner.
    root->m_Rect = UiBox{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    root->m_Origin = size * 0.5f;
    root->m_Scale = glm::vec2(1.0f);
    root->m_Canvas = &canvas;
    root->m_Visible = true;
    root->m_Alpha = 1;
    root->m_Interactable = root->m_BlocksPointer = true;
    root->m_HasClip = false;
    float alpha = 1;
    bool interactable = true, blocks = true;
    if (const UiGroup* g = canvas.GetComponent<UiGroup>()) {
        alpha = g->alpha;
        interactable = g->interactable;
        blocks = g->blocksPointer;
    }
    root->m_Alpha = alpha;
    root->m_Interactable = interactable;
    root->m_BlocksPointer = blocks;
    PushGraphics(canvas.entity(), root, canvasIndex);
    // Passed down only to fill the parameter: the clip box has no effect until a RectClip turns
    // hasClip on.
    UiBox clip = root->canvasBox();
    // A child without a UiRect ends the walk, so widgets below it are not laid out.
    for (const auto& child : canvas.entity().children())
        if (child->activeSelf())
            if (UiRect* r = child->GetComponent<UiRect>())
                LayoutRect(*r, root, canvasIndex, alpha, interactable, blocks, false, clip);
}

void UiSystem::PushGraphics(Entity& e, UiRect* rect, int canvasIndex) {
    for (const auto& c : e.components())
        if (Graphic* g = AsGraphic(*c); g && g->enabled())
            m_Nodes.push_back(Node{rect, g, canvasIndex});
}

Graphic* UiSystem::AsGraphic(Component& c) {
    const void* type = c.exactType();
    if (!type) return dynamic_cast<Graphic*>(&c);
    // Direct-mapped by the class's tag address (the tags are single bytes side by side, so
    // classes land in neighbouring slots): a few dozen classes meet here, so a slot nearly
    // always holds its own class; one taken by another is simply asked again.
    GraphicClass& k = m_GraphicClasses[reinterpret_cast<uintptr_t>(type) % kGraphicClassSlots];
    // The static_cast is sound because the tag names the exact class, and a dynamic_cast has
    // already answered for that class. The tag is compared first, so two classes sharing a slot
    // cost extra casts but cannot get each other's answer.
    if (k.type == type) return k.isGraphic ? static_cast<Graphic*>(&c) : nullptr;
    Graphic* g = dynamic_cast<Graphic*>(&c);
    k = GraphicClass{type, g != nullptr};
    return g;
}

void UiSystem::LayoutRect(UiRect& rect, const UiRect* parent, int canvasIndex, float alpha,
                          bool interactable, bool blocks, bool hasClip, const UiBox& clip) {
    Entity& e = rect.entity();
    // Cleared first so that both early returns leave the widget hidden; it is set again once the
    // rectangle has been placed.
    rect.m_Visible = false;
    if (!e.activeInHierarchy()) return;
    // One pass over the widget's components finds what the layout reads of them (each look-up
    // by class would walk the list again) and its enabled graphics, in component order.
    const Canvas* nested = nullptr;
    const UiGroup* g = nullptr;
    const LayoutGroup* group = nullptr;
    const RectClip* rc = nullptr;
    const size_t firstNode = m_Nodes.size();
    for (const auto& owned : e.components()) {
        Component& c = *owned;
        const void* type = c.exactType();
        // The first live one of each class, as GetComponent finds it.
        const bool live = !c.destroyed();
        if (type == &ComponentTag<UiRect>::id) continue;
        if (type == &ComponentTag<Canvas>::id) {
            if (!nested && live) nested = static_cast<const Canvas*>(&c);
        } else if (type == &ComponentTag<UiGroup>::id) {
            if (!g && live) g = static_cast<const UiGroup*>(&c);
        } else if (type == &ComponentTag<LayoutGroup>::id) {
            if (!group && live) group = static_cast<const LayoutGroup*>(&c);
        } else if (type == &ComponentTag<RectClip>::id) {
            if (!rc && live) rc = static_cast<const RectClip*>(&c);
        } else if (Graphic* graphic = AsGraphic(c); graphic && graphic->enabled()) {
            m_Nodes.push_back(Node{&rect, graphic, canvasIndex});
        }
    }
    // The canvas can come after graphics in the component list, so nodes already pushed for this
    // widget are taken back. Returning here also keeps its children out of the list.
    if (nested && !nested->enabled()) {
        m_Nodes.resize(firstNode);
        return;
    }
    // These are by-value parameters, so the change reaches this widget and its descendants but not
    // its siblings. Two nested groups of alpha 0.5 give 0.25.
    if (g && g->enabled()) {
        alpha *= g->alpha;
        interactable = interactable && g->interactable;
        blocks = blocks && g->blocksPointer;
    }
    // Must run before rect.size is read below, since fitting may change it.
    if (group) group->FitSize(rect);
    // In a parent 400 wide whose rectangle starts at -200, anchors and pivot 1, position -10 and
    // size 100 put the pivot at -200 + 400 - 10 = 190. The widget then spans 90 to 190, 10 short
    // of the parent's right edge at 200.
    const glm::vec2 parentSize = parent->m_Rect.size();
    const glm::vec2 amin = rect.anchorMin * parentSize;
    const glm::vec2 amax = rect.anchorMax * parentSize;
    const glm::vec2 sz = (amax - amin) + rect.size;
    const glm::vec2 pivotInParent =
        parent->m_Rect.min() + amin + (amax - amin) * rect.pivot + rect.position;
    rect.m_Rect = UiBox{-rect.pivot.x * sz.x, -rect.pivot.y * sz.y, sz.x, sz.y};
    // The pivot is mapped with the parent's scale alone. The widget's own scale, multiplied in
    // next, therefore resizes it and its children without moving the pivot.
    rect.m_Origin = parent->LocalToCanvas(pivotInParent);
    rect.m_Scale = parent->m_Scale * glm::vec2(e.transform().localScale());
    rect.m_Canvas = parent->m_Canvas;
    rect.m_Visible = true;
    rect.m_Alpha = alpha;
    rect.m_Interactable = interactable;
    rect.m_BlocksPointer = blocks;
    rect.m_HasClip = hasClip;
    rect.m_Clip = clip;

    // Needs the rectangle stored above, and must come before the walk below reads the anchors and
    // sizes of the children.
    if (group) group->Arrange(rect);

    // The widget itself keeps the clip it was given; its own RectClip affects only its
    // descendants. Nested clips intersect: 0 to 100 with 60 to 160 leaves 60 to 100.
    bool childClip = hasClip;
    UiBox childBox = clip;
    if (rc && rc->enabled()) {
        childBox = hasClip ? clip.Intersect(rect.canvasBox()) : rect.canvasBox();
        childClip = true;
    }
    // An inactive child is not looked into: its rectangle hid itself when it went inactive
    // (UiRect::OnDeactivate), and pools of hidden widgets (damage figures) are most children.
    for (const auto& child : e.children())
        if (child->activeSelf())
            if (UiRect* r = child->GetComponent<UiRect>())
                LayoutRect(*r, &rect, canvasIndex, alpha, interactable, blocks, childClip,
                           childBox);
}

// Parents are pushed before their children and lower canvases before higher ones, so walking
// backwards returns the frontmost graphic under the point.
Graphic* UiSystem::HitTest(glm::vec2 screen) {
    EnsureLayout();
    for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it) {
        Graphic* g = it->graphic;
        const UiRect* r = it->rect;
        // Alpha and interactable are not asked: a fully transparent or non-interactable graphic
        // still takes the hit and covers what lies behind it.
        if (!g || !g->raycastTarget || !r->m_BlocksPointer || !r->m_Visible) continue;
        const Canvas* canvas = r->m_Canvas.get();
        if (!canvas) continue;
        // Rectangles and clips are in canvas units: at a scale factor of 2, pixel (600, 400) is
        // tested as (300, 200).
        const glm::vec2 p = screen / canvas->scaleFactor();
        if (r->m_HasClip && !r->m_Clip.Contains(p)) continue;
        if (r->canvasBox().Contains(p)) return g;
    }
    return nullptr;
}

bool UiSystem::IsPointerOverWidget(int pointerId) {
    InputSystem& input = Engine::instance().Service<InputSystem>();
    // Negative ids are mouse buttons, which all share one cursor position.
    if (pointerId < 0) {
        if (!input.mousePresent) return false;
        return HitTest(input.mousePosition()) != nullptr;
    }
    if (const Touch* t = input.FindTouch(pointerId)) return HitTest(t->position) != nullptr;
    return false;
}

// Returns the nearest enabled handler at or above the entity that handles any bit of the mask, or
// null when starting from null. The climb includes the root canvas entity and ends there.
PointerHandler* UiSystem::FindHandler(Entity* from, uint32_t kind) const {
    for (Entity* e = from; e; e = e->parent()) {
        for (const auto& c : e->components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h && h->isActiveAndEnabled() && (h->handles() & kind))
                return h;
        if (e->GetComponent<Canvas>() && e->GetComponent<Canvas>()->isRoot()) break;
    }
    return nullptr;
}

// Adding a pointer can move the vector's contents, so a returned reference holds only until the
// next call with a new id.
UiSystem::PointerState& UiSystem::Pointer(int id) {
    for (PointerState& p : m_Pointers)
        if (p.id == id) return p;
    m_Pointers.push_back(PointerState{});
    m_Pointers.back().id = id;
    return m_Pointers.back();
}

PointerEvent UiSystem::MakeEvent(const PointerState& p, glm::vec2 delta) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.pressPosition = p.pressPosition;
    e.delta = delta;
    e.dragging = p.dragging;
    e.pressedWidget = p.pressedWidget.get();
    return e;
}

// Press, click and drag handlers are looked up separately and fixed for the whole gesture. A
// button inside a scroll view can thus own the press while the scroll view owns the drag.
void UiSystem::Down(PointerState& p, glm::vec2 pos) {
    p.position = p.pressPosition = pos;
    p.down = true;
    p.dragging = false;
    p.eligibleForClick = true;
    Graphic* hit = HitTest(pos);
    Entity* e = hit ? &hit->entity() : nullptr;
    p.pressedWidget.Reset(e);
    p.press.Reset(FindHandler(e, static_cast<uint32_t>(PointerEventKind::Press)));
    p.click.Reset(FindHandler(e, static_cast<uint32_t>(PointerEventKind::Click)));
    p.drag.Reset(FindHandler(e, static_cast<uint32_t>(PointerEventKind::Drag) |
                                    static_cast<uint32_t>(PointerEventKind::DragStart)));
    // Called last, when the pointer state is complete, so the callback can safely lead to changes
    // in the widgets.
    if (PointerHandler* h = p.press.get()) {
        PointerEvent ev = MakeEvent(p, glm::vec2(0.0f));
        h->OnPointerPress(ev);
    }
}

void UiSystem::Move(PointerState& p, glm::vec2 pos, glm::vec2 delta) {
    p.position = pos;
    if (!p.down) return;
    PointerHandler* drag = p.drag.get();
    // Distance is measured from the press point, not per frame: with a threshold of 10, three
    // moves of 4 pixels in one direction start the drag at 12.
    if (drag && !p.dragging && glm::length(pos - p.pressPosition) >= dragThreshold) {
        p.dragging = true;
        // A drag taken by another widget (a scroll view around a button) cancels the press.
        if (p.press.get() && p.press.get() != drag) {
            PointerEvent ev = MakeEvent(p, delta);
            p.press->OnPointerRelease(ev);
            p.press.Reset();
            // Only a press handed over to another widget loses its click here; if one component
            // holds both press and drag, the click stays possible.
            p.eligibleForClick = false;
        }
        PointerEvent ev = MakeEvent(p, delta);
        drag->OnDragStart(ev);
    }
    // The frame that starts a drag can send OnDrag too, right after OnDragStart. The handler is
    // read again because that callback may have destroyed it.
    if (p.dragging && (delta.x != 0 || delta.y != 0)) {
        if (PointerHandler* d = p.drag.get()) {
            PointerEvent ev = MakeEvent(p, delta);
            d->OnDrag(ev);
        }
    }
}

// Sends release, then click, then drag end. The event is built before dragging is cleared, so all
// three calls still see whether a drag was under way.
void UiSystem::Up(PointerState& p, glm::vec2 pos) {
    p.position = pos;
    if (!p.down) return;
    p.down = false;
    PointerEvent ev = MakeEvent(p, glm::vec2(0.0f));
    if (PointerHandler* h = p.press.get()) h->OnPointerRelease(ev);
    if (p.eligibleForClick && p.click.get()) {
        // The click needs a second hit test that leads to the same handler as the press. Going
        // down on a button's image and up on a label inside it counts; letting go outside does
        // not.
        Graphic* hit = HitTest(pos);
        PointerHandler* under = FindHandler(hit ? &hit->entity() : nullptr,
                                            static_cast<uint32_t>(PointerEventKind::Click));
        if (under && under == p.click.get()) {
            ev.clickCount = 1;
            under->OnPointerClick(ev);
        }
    }
    if (p.dragging)
        if (PointerHandler* d = p.drag.get()) d->OnDragEnd(ev);
    p.dragging = false;
    p.press.Reset();
    p.click.Reset();
    p.drag.Reset();
    p.pressedWidget.Reset();
}

// Does nothing while the same handler stays under the pointer; otherwise the old one gets its exit
// before the new one gets its enter. Handlers are found by the Enter bit alone, so one that
// declares only Exit is not tracked.
void UiSystem::Hover(PointerState& p, glm::vec2 pos) {
    Graphic* hit = HitTest(pos);
    PointerHandler* h =
        FindHandler(hit ? &hit->entity() : nullptr, static_cast<uint32_t>(PointerEventKind::Enter));
    if (h == p.hover.get()) return;
    PointerEvent ev = MakeEvent(p, glm::vec2(0.0f));
    if (PointerHandler* old = p.hover.get()) old->OnPointerExit(ev);
    p.hover.Reset(h);
    if (h) h->OnPointerEnter(ev);
}

void UiSystem::PollInput() {
    probe::Scope ui(probe::Part::Ui);
    InputSystem& input = Engine::instance().Service<InputSystem>();
    input.EnsurePolled();
    Layout();
    // Marks pointers that input no longer reports, for the clean-up at the end.
    for (PointerState& p : m_Pointers) p.seen = false;

    if (input.mousePresent) {
        const glm::vec2 pos = input.mousePosition();
        for (int b = 0; b < kMouseButtons; ++b) {
            // Button 0 has id -1, button 1 has -2, and so on, which keeps them apart from finger
            // ids.
            PointerState& p = Pointer(-1 - b);
            p.seen = true;
            // Taken before Down or Move overwrites the stored position.
            const glm::vec2 delta = pos - p.position;
            // A poll that begins a press does not also end it; a button already let go is released
            // at the next poll.
            if (input.mouseButtonDown(b)) {
                Down(p, pos);
            } else if (p.down) {
                Move(p, pos, delta);
                // Runs after Move, so the last motion reaches the drag before it ends.
                if (!input.mouseButton(b)) Up(p, pos);
            } else {
                p.position = pos;
            }
            // One button's state carries the hover, otherwise each button would send its own enter
            // and exit for the same cursor.
            if (b == 0) Hover(p, pos);
        }
        if (input.wheel() != 0) {
            Graphic* hit = HitTest(pos);
            if (PointerHandler* h = FindHandler(hit ? &hit->entity() : nullptr, kPointerWheel)) {
                PointerEvent ev = MakeEvent(Pointer(-1), glm::vec2(0.0f));
                ev.wheel = input.wheel();
                h->OnWheel(ev);
            }
        }
    }
    for (const Touch& t : input.touches()) {
        PointerState& p = Pointer(t.fingerId);
        p.seen = true;
        switch (t.phase) {
            case TouchPhase::Began:
                Down(p, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                Move(p, t.position, t.deltaPosition);
                break;
            case TouchPhase::Ended:
                // The final motion counts: it can still start a drag, and so cancel the press,
                // before the release.
                Move(p, t.position, t.deltaPosition);
                Up(p, t.position);
                break;
            case TouchPhase::Canceled:
                // A cancelled touch releases without clicking.
                p.eligibleForClick = false;
                Up(p, t.position);
                break;
        }
    }
    // A finished touch goes once a poll no longer reports it. Mouse pointers stay, since their
    // last position is needed for the next delta.
    std::erase_if(m_Pointers,
                  [](const PointerState& p) { return !p.seen && !p.down && p.id >= 0; });
    Navigate();
}

Selectable* UiSystem::selected() const {
    Selectable* s = m_Selected.get();
    // A disabled selection reads as none but stays stored, so it counts again once it is
    // re-enabled.
    return s && s->isActiveAndEnabled() ? s : nullptr;
}

void UiSystem::SetSelected(Selectable* selectable) {
    Selectable* old = m_Selected.get();
    if (old == selectable) return;
    // Stored before either event, so listeners already see the new selection. If an onDeselect
    // listener selects something else, the check below drops the outdated onSelect.
    m_Selected.Reset(selectable);
    if (old) old->onDeselect.Raise();
    if (selectable && m_Selected.get() == selectable) selectable->onSelect.Raise();
}

void UiSystem::Navigate() {
    Selectable* s = selected();
    if (!s) return;
    InputSystem& input = Engine::instance().Service<InputSystem>();
    glm::vec2 d(0.0f);
    // Later tests win when several arrows go down together: down, then up, then right, then left.
    // A direction also takes precedence over Return.
    if (input.keyDown(Key::LeftArrow)) d = {-1, 0};
    if (input.keyDown(Key::RightArrow)) d = {1, 0};
    if (input.keyDown(Key::UpArrow)) d = {0, 1};
    if (input.keyDown(Key::DownArrow)) d = {0, -1};
    if (d != glm::vec2(0.0f)) {
        if (Selectable* next = s->FindSelectable(d)) SetSelected(next);
    } else if (input.keyDown(Key::Return) && s->IsInteractable()) {
        s->Submit();
    }
}

bool UiSystem::ScreenToLocal(const UiRect& rect, glm::vec2 screen, glm::vec2& local) {
    EnsureLayout();
    // On failure the output is left untouched, so callers must check the result.
    if (!rect.m_Visible || !rect.m_Canvas) return false;
    // With a scale factor of 2 and a pivot at (540, 960) unscaled, pixel (1100, 1920) becomes
    // canvas point (550, 960) and local (10, 0).
    local = rect.CanvasToLocal(screen / rect.m_Canvas->scaleFactor());
    return true;
}

glm::vec2 UiSystem::LocalToScreen(const UiRect& rect, glm::vec2 local) {
    EnsureLayout();
    const float s = rect.m_Canvas ? rect.m_Canvas->scaleFactor() : 1.0f;
    return rect.LocalToCanvas(local) * s;
}

bool UiSystem::WorldToLocal(const Camera& camera, const UiRect& rect, const glm::vec3& world,
                            glm::vec2& local) {
    const glm::vec3 s = camera.WorldToScreenPoint(world);
    // A depth of zero or less is not in front of the camera, so its x and y name no usable pixel.
    if (s.z <= 0) return false;
    return ScreenToLocal(rect, glm::vec2(s), local);
}

bool UiSystem::LocalToWorld(const Camera& camera, const UiRect& rect, glm::vec2 local,
                            const Plane& plane, glm::vec3& world) {
    // One pixel fits many depths; the plane picks the point along the ray. On a miss the output is
    // not written.
    const Ray ray = camera.ScreenPointToRay(LocalToScreen(rect, local));
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return false;
    world = ray.GetPoint(enter);
    return true;
}

namespace Ui {
UiSystem& system() {
    return Engine::instance().Service<UiSystem>();
}
}  // namespace Ui

namespace UiBuild {
Entity* Canvas(const std::string& name, int sortOrder) {
    Entity* e = Engine::instance().CreateEntity(name);
    if (!e->GetComponent<UiRect>()) e->AddComponent<UiRect>();
    // Qualified because the function's own name hides the class here.
    e->AddComponent<engine::Canvas>()->sortOrder = sortOrder;
    // Called for its effect, not its result: the service has to exist for the canvas to be laid
    // out.
    Ui::system();
    return e;
}
Entity* Rect(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
             glm::vec2 size) {
    Entity* e = parent.CreateChild(name);
    // The anchor doubles as the pivot: anchor (1, 1) with offset (-10, -10) sets the widget's
    // upper-right corner 10 units in from the parent's.
    e->AddComponent<UiRect>()->Anchor(anchor, offset, size);
    return e;
}
Image* AddImage(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                glm::vec2 size, Color color, const std::string& sprite) {
    Image* img = Rect(parent, name, anchor, offset, size)->AddComponent<Image>();
    img->color = color;
    // An empty name leaves the sprite null, which draws a plain rectangle of the colour.
    if (!sprite.empty()) img->SetSprite(sprite);
    return img;
}
Label* AddLabel(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                glm::vec2 size, const std::string& text, float fontSize, Color color) {
    Label* l = Rect(parent, name, anchor, offset, size)->AddComponent<Label>();
    l->text = text;
    l->fontSize = fontSize;
    l->color = color;
    return l;
}
}  // namespace UiBuild

}  // namespace engine
