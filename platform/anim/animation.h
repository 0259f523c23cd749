#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace engine {

// A named piece of simple motion: keyframed offsets of position, scale factors, rotation
// (Euler degrees) and an alpha, plus named events at given times. Empty tracks leave that
// part of the pose alone.
struct AnimationClip {
    struct Key3 {
        float time;
        glm::vec3 value;
    };
    struct Key1 {
        float time;
        float value;
    };
    struct Marker {
        float time;
        std::string name;
    };
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<Key3> position;  // added to the rest position
    std::vector<Key3> scale;     // multiplies the rest scale
    std::vector<Key3> rotation;  // applied after the rest rotation
    std::vector<Key1> alpha;     // for a UiGroup on the same entity
    std::vector<Marker> events;

    bool hasMotion() const {
        return !position.empty() || !scale.empty() || !rotation.empty() || !alpha.empty();
    }
};

// Drives the pose of an entity from a clip; remembers the rest pose it started from.
class ClipPose {
public:
    void Apply(Entity& entity, const AnimationClip& clip, float time);
    void Reset() { m_Captured = false; }

private:
    bool m_Captured = false;
    glm::vec3 m_Position{0.0f}, m_Scale{1.0f};
    glm::quat m_Rotation{1, 0, 0, 0};
};

// A state machine of named clips switched by parameters (triggers, bools, floats, ints).
struct AnimatorController {
    enum class ParamType { Trigger, Bool, Float, Int };
    struct Parameter {
        std::string name;
        ParamType type = ParamType::Bool;
        float defaultValue = 0;
    };
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // may be empty (a state that only waits)
        float speed = 1.0f;
    };
    struct Condition {
        enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
        std::string parameter;
        Mode mode = Mode::If;
        float threshold = 0;
    };
    struct Transition {
        std::string from;  // empty: from any state
        std::string to;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1.0f;  // normalised time of the source state
    };
    std::string name;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string defaultState;  // the first state when empty
};

class Animator final : public Component {
public:
    std::shared_ptr<const AnimatorController> controller;
    float speed = 1.0f;
    bool useUnscaledTime = false;
    // Raised with the name of each clip event the playback passes.
    Event<const std::string&> onAnimationEvent;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;

    // Jumps to a state (normalised time 0..1 into it). False for an unknown state.
    bool Play(const std::string& state, float normalizedTime = 0);
    const std::string& currentStateName() const;
    bool IsInState(const std::string& state) const { return currentStateName() == state; }
    // Seconds into the current state, and that as a fraction of its clip (may exceed 1 for
    // clips that do not loop and have ended, counting loops for looping ones).
    float playbackTime() const { return m_Time; }
    void SetPlaybackTime(float seconds);
    float normalizedTime() const;

    void Update(float dt);
    void OnCreate() override;
    void OnActivate() override;

private:
    friend class PresentationSystem;
    struct Value {
        AnimatorController::ParamType type;
        float f = 0;
    };
    Value* Param(const std::string& name, AnimatorController::ParamType type);
    const Value* Param(const std::string& name) const;
    void Init();
    void Enter(int state, float time);
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    void ConsumeTriggers(const AnimatorController::Transition& t);
    const AnimatorController::State* current() const;

    bool m_Listed = false;
    const AnimatorController* m_Initialised = nullptr;
    std::map<std::string, Value> m_Params;
    int m_State = -1;
    float m_Time = 0;
    ClipPose m_Pose;
};

// A player of named clips without a state machine.
class AnimationPlayer final : public Component {
public:
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
    std::string defaultClip;
    bool playAutomatically = true;
    bool useUnscaledTime = false;
    Event<const std::string&> onAnimationEvent;

    void AddClip(std::shared_ptr<const AnimationClip> clip);
    // False (and logged) for an unknown clip.
    bool Play(const std::string& name);
    bool Play() { return Play(defaultClip); }
    void Stop();
    bool isPlaying() const { return m_Playing; }
    bool IsPlaying(const std::string& name) const { return m_Playing && m_Current == name; }
    float time() const { return m_Time; }
    const std::string& currentClip() const { return m_Current; }

    void Update(float dt);
    void OnActivate() override;

private:
    friend class PresentationSystem;
    bool m_Listed = false;
    bool m_Playing = false;
    std::string m_Current;
    float m_Time = 0;
    ClipPose m_Pose;
};

}  // namespace engine
