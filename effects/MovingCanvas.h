#pragma once
#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace TowerDefense::Effects {

// A small canvas of buttons that floats next to a screen position (the confirm and refuse
// buttons beside a carried tower) and stays whole on the screen.
class MovingCanvas : public engine::Component {
public:
    engine::Ref<engine::UiRect> content;  // the rectangle kept on screen
    glm::vec2 offset{0.0f};               // from the position, in screen pixels

    void OnCreate() override;
    bool canvasEnabled();
    void SetCanvasEnabled(bool enabled);
    // Centres the content at `position` (screen pixels) + offset, pushed back inside the
    // screen where it would stick out.
    void TryMove(const glm::vec3& position);

    engine::Ref<engine::Canvas> m_Canvas;

private:
    engine::Canvas* TheCanvas();
};

}  // namespace TowerDefense::Effects
