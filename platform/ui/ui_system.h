#pragma once
#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/render_types.h"
#include "platform/ui/ui.h"

namespace engine {

class Camera;
class Selectable;

// Lays the canvases out for the current screen size, hit-tests pointers against the widgets
// and dispatches press, release, click, drag, hover and wheel events. Runs right after the
// input poll, so that game code ticking later in the frame sees which pointers are over a
// widget. The same code runs with every backend.
class UiSystem final : public System {
public:
    UiSystem();

    // Pixels a pressed pointer travels before it becomes a drag.
    float dragThreshold = 10.0f;

    void PollInput() override;
    void OnEntityDestroyed(Entity& entity) override;

    // Lays every canvas out now (normally done on demand, once per frame).
    void Layout();
    void EnsureLayout();
    void Invalidate() { m_LayoutFrame = ~0ull; }

    // The topmost graphic under a screen point that takes pointer hits, or null.
    Graphic* HitTest(glm::vec2 screen);
    // Whether the pointer (-1 - b for mouse button b, a finger id for touches) is over a
    // widget that takes pointer hits. Mouse ids answer for the cursor, pressed or not.
    bool IsPointerOverWidget(int pointerId = -1);

    // The selected widget (keyboard focus), or null. Selecting raises onDeselect on the old
    // one, then onSelect on the new one. The arrow keys move it along its navigation and
    // Return submits it, polled with the pointers.
    Selectable* selected() const;
    void SetSelected(Selectable* selectable);

    // Widgets in draw order (back to front) after the last layout; the renderer walks them.
    struct Node {
        UiRect* rect;
        Graphic* graphic;  // may be null (a rectangle without drawing)
        int canvasIndex;
    };
    const std::vector<Node>& drawOrder() { return m_Nodes; }
    const std::vector<Canvas*>& canvases() const { return m_Canvases; }

    // --- conversions ---
    // A screen point in the local units of a widget (relative to its pivot); false when the
    // widget is not laid out on a visible canvas.
    bool ScreenToLocal(const UiRect& rect, glm::vec2 screen, glm::vec2& local);
    glm::vec2 LocalToScreen(const UiRect& rect, glm::vec2 local);
    // World point -> screen through the camera -> local units of the widget. False when the
    // point is behind the camera.
    bool WorldToLocal(const Camera& camera, const UiRect& rect, const glm::vec3& world,
                      glm::vec2& local);
    // A point in a widget's local units -> the world point on a plane seen through the camera.
    bool LocalToWorld(const Camera& camera, const UiRect& rect, glm::vec2 local, const Plane& plane,
                      glm::vec3& world);

private:
    struct PointerState {
        int id = 0;
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        glm::vec2 position{0.0f}, pressPosition{0.0f};
        Ref<Entity> pressedWidget;
        Ref<PointerHandler> press, drag, click, hover;
        bool seen = false;
    };
    void LayoutCanvas(Canvas& canvas, int canvasIndex);
    // The enabled graphics of an entity, in component order, as nodes of its rectangle.
    void PushGraphics(Entity& e, UiRect* rect, int canvasIndex);
    // The component as a graphic, or null. Whether a class is one is asked of the run-time
    // type information once per class and then remembered: every layout visits every
    // component of every widget, and most are of a handful of classes.
    Graphic* AsGraphic(Component& c);
    void LayoutRect(UiRect& rect, const UiRect* parent, int canvasIndex, float alpha,
                    bool interactable, bool blocks, bool hasClip, const UiBox& clip);
    PointerState& Pointer(int id);
    void Down(PointerState& p, glm::vec2 pos);
    void Move(PointerState& p, glm::vec2 pos, glm::vec2 delta);
    void Up(PointerState& p, glm::vec2 pos);
    void Hover(PointerState& p, glm::vec2 pos);
    // The first handler of that kind at or above the entity (within its canvas), or null.
    PointerHandler* FindHandler(Entity* from, uint32_t kind) const;
    bool HandlerUsable(PointerHandler* h) const;
    PointerEvent MakeEvent(const PointerState& p, glm::vec2 delta) const;

    std::vector<Canvas*> m_Canvases;
    std::vector<Node> m_Nodes;
    struct GraphicClass {
        const void* type = nullptr;
        bool isGraphic = false;
    };
    static constexpr size_t kGraphicClassSlots = 251;
    std::array<GraphicClass, kGraphicClassSlots> m_GraphicClasses{};
    std::vector<PointerState> m_Pointers;
    Ref<Selectable> m_Selected;
    void Navigate();
    uint64_t m_LayoutFrame = ~0ull;
    uint64_t m_Generation = 0;
};

namespace Ui {
UiSystem& system();
inline bool IsPointerOverWidget(int pointerId = -1) {
    return system().IsPointerOverWidget(pointerId);
}
}  // namespace Ui

// Builds widgets in code: an entity with a UiRect under a parent widget (or a canvas).
namespace UiBuild {
Entity* Canvas(const std::string& name, int sortOrder = 0);
Entity* Rect(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
             glm::vec2 size);
Image* AddImage(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                glm::vec2 size, Color color, const std::string& sprite = "");
Label* AddLabel(Entity& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                glm::vec2 size, const std::string& text, float fontSize,
                Color color = Color{1, 1, 1, 1});
}  // namespace UiBuild

}  // namespace engine
