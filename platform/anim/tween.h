#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class UiRect;

// Easing curves (from the tweeny library).
enum class Ease {
    Linear,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuartIn,
    QuartOut,
    QuartInOut,
    SineIn,
    SineOut,
    SineInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    CircIn,
    CircOut,
    CircInOut,
    BackIn,
    BackOut,
    BackInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};
// The eased fraction for t in 0..1 (0 -> 0, 1 -> 1; overshooting curves leave the range).
float EaseValue(Ease ease, float t);

class TweenSystem;

// A running tween, addressed by id; stale handles do nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    bool IsActive() const;
    // Stops it where it is; with complete = true it jumps to the end value and runs the
    // completion callback.
    void Kill(bool complete = false);
    TweenHandle& OnComplete(std::function<void()> fn);
    TweenHandle& SetEase(Ease ease);
    // Unscaled tweens run on real time and so keep moving while the game is paused.
    TweenHandle& SetUnscaled(bool unscaled = true);
    TweenHandle& SetDelay(float seconds);
    uint32_t id() const { return m_Id; }

private:
    friend class TweenSystem;
    explicit TweenHandle(uint32_t id) : m_Id(id) {}
    uint32_t m_Id = 0;
};

// Runs every tween in the presentation phase of the frame. A tween whose target is destroyed
// is dropped without its callback; a finished one lands exactly on its end value and then
// runs its callback once.
class TweenSystem final : public System {
public:
    enum class Kind { Position, LocalPosition, LocalScale, RectPosition, RectSize, Value };

    // Room for a battle's coin flights and pop-ups at once, so starting one does not allocate.
    TweenSystem() {
        m_Tweens.reserve(64);
        m_Added.reserve(64);
    }

    TweenHandle Start(Kind kind, Object* target, glm::vec3 to, float seconds, Ease ease,
                      std::function<void(float)> onValue = nullptr, float from = 0);
    void PresentationUpdate(float deltaTime, float unscaledDeltaTime) override;
    // Kills every tween of a target (optionally completing them).
    int KillTweensOf(const Object* target, bool complete = false);
    size_t activeCount() const;

private:
    friend class TweenHandle;
    struct Tween {
        uint32_t id = 0;
        Kind kind = Kind::Value;
        Ref<Object> target;
        bool hasTarget = false;
        glm::vec3 from{0.0f}, to{0.0f};
        float duration = 0, elapsed = 0, delay = 0;
        Ease ease = Ease::QuadOut;
        bool unscaled = false, started = false, dead = false;
        std::function<void()> onComplete;
        std::function<void(float)> onValue;
    };
    Tween* Find(uint32_t id);
    void Apply(Tween& t, float eased);
    glm::vec3 Read(const Tween& t) const;
    void Finish(Tween& t, bool runCallback);

    std::vector<Tween> m_Tweens, m_Added;
    uint32_t m_NextId = 1;
    bool m_Updating = false;
};

// Shorthands.
namespace Tweens {
TweenSystem& system();
TweenHandle Move(Transform& t, glm::vec3 to, float seconds, Ease ease = Ease::QuadOut);
TweenHandle MoveLocal(Transform& t, glm::vec3 to, float seconds, Ease ease = Ease::QuadOut);
TweenHandle Scale(Transform& t, glm::vec3 to, float seconds, Ease ease = Ease::QuadOut);
// A widget's position (its `position` field, canvas units).
TweenHandle MoveWidget(UiRect& rect, glm::vec2 to, float seconds, Ease ease = Ease::QuadOut);
TweenHandle SizeWidget(UiRect& rect, glm::vec2 to, float seconds, Ease ease = Ease::QuadOut);
// A float from one value to another, handed to the callback each frame (owner: dropped when
// that object is destroyed; may be null).
TweenHandle Value(Object* owner, float from, float to, float seconds, std::function<void(float)> fn,
                  Ease ease = Ease::Linear);
}  // namespace Tweens

}  // namespace engine
