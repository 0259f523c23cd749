/*
 * Hides a small canvas at creation, switches it on request and places it so that its content stays
 * on the screen: it measures the content in pixels, clamps its centre, then converts back to
 * canvas units.
 */
#include "effects/MovingCanvas.h"

#include <algorithm>

#include "platform/render/screen.h"

namespace TowerDefense::Effects {

engine::Canvas* MovingCanvas::TheCanvas() {
    if (!m_Canvas) m_Canvas = GetComponent<engine::Canvas>();
    return m_Canvas.get();
}

void MovingCanvas::OnCreate() {
    SetCanvasEnabled(false);
}

bool MovingCanvas::canvasEnabled() {
    engine::Canvas* c = TheCanvas();
    return c && c->enabled();
}

void MovingCanvas::SetCanvasEnabled(bool enabled) {
    if (engine::Canvas* c = TheCanvas()) c->SetEnabled(enabled);
}

void MovingCanvas::TryMove(const glm::vec3& position) {
    engine::UiRect* rect = content.get();
    engine::UiRect* own = GetComponent<engine::UiRect>();
    if (!rect || !own) return;
    // Sizes in screen pixels: the content's rectangle through its canvas's scale.
    const engine::Canvas* canvas = rect->canvas();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const float w = rect->rect().width * std::abs(rect->canvasScale().x) * scale;
    const float h = rect->rect().height * std::abs(rect->canvasScale().y) * scale;
    const float sw = static_cast<float>(engine::Screen::width());
    const float sh = static_cast<float>(engine::Screen::height());
    float x = position.x + offset.x, y = position.y + offset.y;
    // The edges are tested in turn: with w 200 on a screen 1000 wide, x 950 becomes 900. Content
    // wider than the screen ends flush with the right edge, as that test comes last.
    if (x - w * 0.5f < 0) x = w * 0.5f;
    if (x + w * 0.5f > sw) x = sw - w * 0.5f;
    if (y - h * 0.5f < 0) y = h * 0.5f;
    if (y + h * 0.5f > sh) y = sh - h * 0.5f;
    // Placed from the lower-left corner of its parent, which spans the screen.
    own->anchorMin = own->anchorMax = {0, 0};
    // Pixels become canvas units here: at scale 2, x 900 is stored as 450.
    own->position = glm::vec2(x, y) / (scale > 0 ? scale : 1.0f);
}

}  // namespace TowerDefense::Effects
