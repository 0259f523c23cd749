#pragma once
#include <glm/glm.hpp>

namespace Core::Input {

// The pointer records the input controller owns and hands to the schemes by reference.
// Positions are screen pixels, origin bottom-left.
struct PointerInfo {
    glm::vec2 currentPosition{0.0f};
    glm::vec2 previousPosition{0.0f};
    glm::vec2 delta{0.0f};
    // The pointer was over an interface widget when it went down.
    bool startedOverUI = false;

    virtual ~PointerInfo() = default;
};

struct PointerActionInfo : PointerInfo {
    glm::vec2 startPosition{0.0f};
    glm::vec2 flickVelocity{0.0f};  // pixels per frame
    float totalMovement = 0;        // pixels travelled since the press
    float startTime = 0;            // real-time seconds at the press
    bool isDrag = false;
    bool isHold = false;
    bool wasHold = false;
};

struct TouchInfo : PointerActionInfo {
    int touchId = 0;
};

struct MouseButtonInfo : PointerActionInfo {
    bool isDown = false;
    int mouseButtonId = 0;  // 0 left, 1 right, 2 middle
};

// The cursor itself, whatever its buttons do.
struct MouseCursorInfo : PointerInfo {};

struct PinchInfo {
    TouchInfo& touch1;
    TouchInfo& touch2;
};

struct WheelInfo {
    float zoomAmount = 0;
};

}  // namespace Core::Input
