#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

// Screen coordinates everywhere in the platform are pixels with the origin at the bottom-left
// corner of the window and y growing upwards; backends convert their own conventions once.

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Keys the game and the platform read. Letters and digits are contiguous so that code can
// offset from A or Alpha0.
enum class Key : uint16_t {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

// Raw input as a backend (or a test) reports it; applied in order at the next frame's input
// poll.
struct InputEvent {
    enum class Kind : uint8_t {
        MouseMove,
        MouseButton,
        Wheel,
        KeyChange,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel
    };
    Kind kind = Kind::MouseMove;
    int id = 0;  // mouse button, key or finger id
    bool down = false;
    glm::vec2 position{0.0f};
    float amount = 0;
};

// This frame's input, built from the raw events at the start of the frame: touches with
// phases, the mouse, the wheel and the keyboard. Read through Input:: in game code.
class InputSystem final : public System {
public:
    InputSystem();

    // --- backend / test side ---
    void Push(const InputEvent& e) {
        if (!acceptPushes) return;
        if (pushObserver) pushObserver(e);
        m_Queue.push_back(e);
    }
    // Sees every event as it is pushed (a session recorder writes them down).
    std::function<void(const InputEvent&)> pushObserver;
    // Off while a replay feeds the input: what the backend pushes is dropped, and the replay
    // queues its own events through Inject.
    bool acceptPushes = true;
    void Inject(const InputEvent& e) { m_Queue.push_back(e); }
    void PushMouseMove(glm::vec2 position);
    void PushMouseButton(int button, bool down);
    void PushWheel(float amount);
    void PushKey(Key key, bool down);
    void PushTouchDown(int fingerId, glm::vec2 position);
    void PushTouchMove(int fingerId, glm::vec2 position);
    void PushTouchUp(int fingerId, glm::vec2 position);
    void PushTouchCancel(int fingerId);
    // Whether a mouse is attached (the window backend says yes; headless says no until a test
    // moves it).
    bool mousePresent = false;
    // When on, the backend turns touches into left-button mouse input as well.
    bool simulateMouseWithTouches = true;

    // Builds this frame's state once per frame (idempotent within a frame).
    void EnsurePolled();
    void PollInput() override { EnsurePolled(); }

    // --- frame state ---
    const std::vector<Touch>& touches() const { return m_Touches; }
    glm::vec2 mousePosition() const { return m_MousePosition; }
    bool mouseButton(int b) const { return b >= 0 && b < kMouseButtons && m_Held[b]; }
    bool mouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && m_Pressed[b]; }
    bool mouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && m_Released[b]; }
    float wheel() const { return m_Wheel; }
    bool key(Key k) const { return m_Keys[Index(k)] & kHeld; }
    bool keyDown(Key k) const { return m_Keys[Index(k)] & kDownNow; }
    bool keyUp(Key k) const { return m_Keys[Index(k)] & kUpNow; }
    bool anyKey() const { return m_HeldKeyCount > 0; }
    bool anyKeyDown() const { return m_AnyKeyDown; }
    const Touch* FindTouch(int fingerId) const;

private:
    static constexpr uint8_t kHeld = 1, kDownNow = 2, kUpNow = 4;
    static size_t Index(Key k) {
        size_t i = static_cast<size_t>(k);
        return i < static_cast<size_t>(Key::Count) ? i : 0;
    }
    // False when the event must wait for the next frame (a finger or button that already
    // changed this frame would otherwise lose its press or release).
    bool Apply(const InputEvent& e);

    // 0 for events that never wait (moves of the mouse, the wheel), else one id per finger,
    // button or key.
    static int Channel(const InputEvent& e);
    std::vector<InputEvent> m_Queue, m_Deferred;
    std::vector<int> m_Blocked;
    std::vector<Touch> m_Touches;
    std::vector<int> m_TouchesChanged;  // fingers that began or ended this frame
    glm::vec2 m_MousePosition{0.0f};
    bool m_Held[kMouseButtons] = {}, m_Pressed[kMouseButtons] = {}, m_Released[kMouseButtons] = {};
    float m_Wheel = 0;
    uint8_t m_Keys[static_cast<size_t>(Key::Count)] = {};
    int m_HeldKeyCount = 0;
    bool m_AnyKeyDown = false;
    int m_PolledFrame = -1;
};

// Game-side reading of this frame's input (the engine's input service).
namespace Input {
InputSystem& system();
inline const std::vector<Touch>& touches() {
    return system().touches();
}
inline int touchCount() {
    return static_cast<int>(system().touches().size());
}
inline const Touch& GetTouch(int i) {
    return system().touches()[static_cast<size_t>(i)];
}
inline glm::vec2 mousePosition() {
    return system().mousePosition();
}
inline bool mousePresent() {
    return system().mousePresent;
}
inline bool GetMouseButton(int b) {
    return system().mouseButton(b);
}
inline bool GetMouseButtonDown(int b) {
    return system().mouseButtonDown(b);
}
inline bool GetMouseButtonUp(int b) {
    return system().mouseButtonUp(b);
}
// The wheel axis of this frame (positive away from the user).
inline float mouseScrollDelta() {
    return system().wheel();
}
inline bool GetKey(Key k) {
    return system().key(k);
}
inline bool GetKeyDown(Key k) {
    return system().keyDown(k);
}
inline bool GetKeyUp(Key k) {
    return system().keyUp(k);
}
inline bool anyKey() {
    return system().anyKey();
}
inline bool anyKeyDown() {
    return system().anyKeyDown();
}
}  // namespace Input

}  // namespace engine
