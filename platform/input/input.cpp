#include "platform/input/input.h"

#include <algorithm>

namespace engine {

InputSystem::InputSystem() {
    m_Touches.reserve(16);
    m_TouchesChanged.reserve(16);
}

void InputSystem::PushMouseMove(glm::vec2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.position = position;
    Push(e);
}
void InputSystem::PushMouseButton(int button, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    e.id = button;
    e.down = down;
    Push(e);
}
void InputSystem::PushWheel(float amount) {
    InputEvent e;
    e.kind = InputEvent::Kind::Wheel;
    e.amount = amount;
    Push(e);
}
void InputSystem::PushKey(Key key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyChange;
    e.id = static_cast<int>(key);
    e.down = down;
    Push(e);
}
void InputSystem::PushTouchDown(int fingerId, glm::vec2 position) {
    Push(InputEvent{InputEvent::Kind::TouchDown, fingerId, true, position, 0});
}
void InputSystem::PushTouchMove(int fingerId, glm::vec2 position) {
    Push(InputEvent{InputEvent::Kind::TouchMove, fingerId, true, position, 0});
}
void InputSystem::PushTouchUp(int fingerId, glm::vec2 position) {
    Push(InputEvent{InputEvent::Kind::TouchUp, fingerId, false, position, 0});
}
void InputSystem::PushTouchCancel(int fingerId) {
    InputEvent e;
    e.kind = InputEvent::Kind::TouchCancel;
    e.id = fingerId;
    if (const Touch* t = FindTouch(fingerId)) e.position = t->position;
    Push(e);
}

const Touch* InputSystem::FindTouch(int fingerId) const {
    for (const Touch& t : m_Touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void InputSystem::EnsurePolled() {
    const int frame = Engine::exists() ? Engine::instance().frameCount() : m_PolledFrame + 1;
    if (frame == m_PolledFrame) return;
    m_PolledFrame = frame;

    // Fingers lifted last frame are gone; the rest stand still until an event moves them.
    std::erase_if(m_Touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : m_Touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    m_TouchesChanged.clear();
    for (int b = 0; b < kMouseButtons; ++b) m_Pressed[b] = m_Released[b] = false;
    for (uint8_t& k : m_Keys) k &= kHeld;
    m_AnyKeyDown = false;
    m_Wheel = 0;

    // An event that must wait holds back the later events of the same finger, button or key
    // (so their order holds); everything else still arrives this frame.
    // The mouse has one position for all its buttons: once a button has gone down or up this
    // frame, later mouse events wait, so the frame sees the press where it happened even when
    // the pointer moved on before the frame came (a slow frame, a quick flick).
    m_Blocked.clear();
    m_Deferred.clear();
    bool mouseSettled = false;
    for (const InputEvent& e : m_Queue) {
        const bool mouse =
            e.kind == InputEvent::Kind::MouseMove || e.kind == InputEvent::Kind::MouseButton;
        const int channel = Channel(e);
        const bool blocked = (mouse && mouseSettled) ||
                             (channel != 0 && std::find(m_Blocked.begin(), m_Blocked.end(),
                                                        channel) != m_Blocked.end());
        if (blocked || !Apply(e)) {
            if (channel != 0 && !blocked) m_Blocked.push_back(channel);
            if (mouse) mouseSettled = true;
            m_Deferred.push_back(e);
        } else if (e.kind == InputEvent::Kind::MouseButton) {
            mouseSettled = true;
        }
    }
    m_Queue.swap(m_Deferred);
    m_Deferred.clear();
}

int InputSystem::Channel(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::MouseButton:
            return 1 + e.id;
        case K::KeyChange:
            return 100 + e.id;
        case K::TouchDown:
        case K::TouchMove:
        case K::TouchUp:
        case K::TouchCancel:
            return 1000 + e.id;
        default:
            return 0;
    }
}

bool InputSystem::Apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::MouseMove:
            m_MousePosition = e.position;
            mousePresent = true;
            return true;
        case K::MouseButton: {
            if (e.id < 0 || e.id >= kMouseButtons) return true;
            const int b = e.id;
            if (e.down == m_Held[b]) return true;
            if (m_Pressed[b] || m_Released[b]) return false;
            m_Held[b] = e.down;
            (e.down ? m_Pressed : m_Released)[b] = true;
            mousePresent = true;
            return true;
        }
        case K::Wheel:
            m_Wheel += e.amount;
            return true;
        case K::KeyChange: {
            const size_t i = Index(static_cast<Key>(e.id));
            if (i == 0) return true;
            const bool held = m_Keys[i] & kHeld;
            if (held == e.down) return true;
            if (m_Keys[i] & (kDownNow | kUpNow)) return false;
            m_Keys[i] = e.down ? (kHeld | kDownNow) : kUpNow;
            m_HeldKeyCount += e.down ? 1 : -1;
            if (e.down) m_AnyKeyDown = true;
            return true;
        }
        case K::TouchDown: {
            // The same finger down again before its last touch is gone: a new touch once that
            // one has shown its end.
            if (const Touch* old = FindTouch(e.id))
                return old->phase != TouchPhase::Ended && old->phase != TouchPhase::Canceled;
            Touch t;
            t.fingerId = e.id;
            t.position = e.position;
            t.phase = TouchPhase::Began;
            m_Touches.push_back(t);
            m_TouchesChanged.push_back(e.id);
            return true;
        }
        case K::TouchMove: {
            for (Touch& t : m_Touches) {
                if (t.fingerId != e.id) continue;
                if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return false;
                t.deltaPosition += e.position - t.position;
                t.position = e.position;
                if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
            }
            return true;
        }
        case K::TouchUp:
        case K::TouchCancel: {
            for (Touch& t : m_Touches) {
                if (t.fingerId != e.id) continue;
                // A finger that touched down this frame keeps its Began for one frame.
                if (std::find(m_TouchesChanged.begin(), m_TouchesChanged.end(), e.id) !=
                    m_TouchesChanged.end())
                    return false;
                t.deltaPosition += e.position - t.position;
                t.position = e.position;
                t.phase = e.kind == K::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
                m_TouchesChanged.push_back(e.id);
            }
            return true;
        }
    }
    return true;
}

namespace Input {
InputSystem& system() {
    InputSystem& s = Engine::instance().Service<InputSystem>();
    s.EnsurePolled();
    return s;
}
}  // namespace Input

}  // namespace engine
