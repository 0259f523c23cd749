#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/render_types.h"

namespace engine {

struct Particle {
    glm::vec3 position{0.0f}, velocity{0.0f};
    float age = 0, lifetime = 1, size = 0.2f;
};

// A CPU particle emitter. Playing: emits (while emission is on) for `duration` seconds, or
// for ever when looping. Stop ends emitting and lets the live particles run out; isPlaying
// stays true until they have. Clear removes the live particles at once.
class ParticleSystem final : public Component {
public:
    enum class ShapeKind { Point, Sphere, Cone };
    struct Burst {
        float time = 0;
        int count = 10;
    };

    float duration = 1.0f;
    bool loop = true;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    float startLifetime = 1.0f;
    float startSpeed = 2.0f;
    float startSize = 0.2f;
    float endSizeFactor = 0.3f;  // size at the end of a particle's life, relative to its start
    Color startColor{1, 0.8f, 0.3f, 1};
    Color endColor{1, 0.3f, 0.1f, 0};
    float gravity = 0;  // multiples of 9.81 downwards
    int maxParticles = 200;
    bool emissionEnabled = true;
    float rateOverTime = 10;
    std::vector<Burst> bursts;
    ShapeKind shape = ShapeKind::Cone;
    float shapeRadius = 0.1f;
    float coneAngle = 25;  // degrees around the entity's up direction

    void Play();
    // Stops emitting; with clear the live particles vanish too.
    void Stop(bool clear = false);
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return m_Playing; }
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(m_Particles.size()); }
    const std::vector<Particle>& particles() const { return m_Particles; }
    float time() const { return m_Time; }

    void Simulate(float dt);
    // Room for maxParticles live particles now. Creation does it; a system built inactive in a
    // pooled copy (shown later, in play) calls it when its copy is made, so that its first
    // showing does not allocate in the middle of a frame.
    void Reserve() { m_Particles.reserve(static_cast<size_t>(std::max(0, maxParticles))); }
    void OnCreate() override;
    void OnActivate() override;

private:
    float Rand01();
    friend class PresentationSystem;
    bool m_Listed = false;
    std::vector<Particle> m_Particles;
    bool m_Playing = false, m_Stopped = false;
    float m_Time = 0, m_EmitCarry = 0;
    uint32_t m_Rng = 0x9E3779B9u;
};

// A ribbon behind a moving entity: points older than `time` fall off the end.
class TrailRenderer final : public Component {
public:
    float time = 0.4f;
    float startWidth = 0.15f, endWidth = 0.0f;
    Color startColor{1, 1, 1, 0.8f};
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.05f;
    bool emitting = true;

    struct Point {
        glm::vec3 position;
        float time;
    };
    void Clear() { m_Points.clear(); }
    const std::vector<Point>& points() const { return m_Points; }
    float now() const { return m_Now; }
    void Simulate(float dt);
    void OnCreate() override;
    void OnActivate() override;

private:
    friend class PresentationSystem;
    bool m_Listed = false;
    std::vector<Point> m_Points;  // at most 256
    float m_Now = 0;
};

// A bar drawn above an entity on screen (health bars): `fill` of 0..1.
class WorldBar final : public Component {
public:
    float fill = 1;
    glm::vec3 offset{0.0f, 1.4f, 0.0f};
    float width = 60, height = 8;  // pixels at a 960-pixel-high screen
    Color fillColor{0.2f, 0.85f, 0.3f, 1};
    Color backColor{0.1f, 0.1f, 0.1f, 0.7f};
    bool hideWhenFull = false;
};

// Steps particles, trails and animators in the presentation phase of the frame.
class PresentationSystem final : public System {
public:
    void Add(ParticleSystem* p);
    void Add(TrailRenderer* t);
    void Add(class Animator* a);
    void Add(class AnimationPlayer* a);
    void PresentationUpdate(float deltaTime, float unscaledDeltaTime) override;

private:
    template <typename T, typename F>
    static void StepList(std::vector<Ref<T>>& list, F&& step);
    std::vector<Ref<ParticleSystem>> m_Particles;
    std::vector<Ref<TrailRenderer>> m_Trails;
    std::vector<Ref<Animator>> m_Animators;
    std::vector<Ref<AnimationPlayer>> m_Players;
};

}  // namespace engine
