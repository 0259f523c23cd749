#pragma once
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "tests/support/fixture.h"

namespace mergetd::test {

// A headless engine with a 540x960 screen, builtin font metrics and helpers that press the
// mouse or a finger at screen positions (origin bottom-left) through the input state.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(540, 960);
        engine::Fonts::SetCurrent(nullptr);
        canvas = engine::UiBuild::Canvas("Canvas");
    }
    engine::InputSystem& input() { return engine->Service<engine::InputSystem>(); }
    engine::UiSystem& ui() { return engine->Service<engine::UiSystem>(); }

    void MouseDown(glm::vec2 p) {
        input().PushMouseMove(p);
        input().PushMouseButton(0, true);
        RunFrames(1);
    }
    void MouseMove(glm::vec2 p) {
        input().PushMouseMove(p);
        RunFrames(1);
    }
    void MouseUp(glm::vec2 p) {
        input().PushMouseMove(p);
        input().PushMouseButton(0, false);
        RunFrames(1);
    }
    void Click(glm::vec2 p) {
        MouseDown(p);
        MouseUp(p);
    }
    // A widget centred in a box given in canvas units from the canvas's lower-left corner.
    engine::Entity* Box(engine::Entity& parent, const char* name, float x, float y, float w,
                        float h) {
        return engine::UiBuild::Rect(parent, name, {0, 0}, {x, y}, {w, h});
    }

    engine::Entity* canvas = nullptr;
};

}  // namespace mergetd::test
