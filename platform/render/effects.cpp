/*
 * Advances the visual effects once per presentation frame: particles are moved, aged out and
 * spawned, trails gain and lose points, and animators are updated. An emitter or trail joins a
 * PresentationSystem list when it is activated. The m_Listed flag, set by Add and cleared when
 * StepList drops an inactive member, keeps it from being listed twice. Simulate draws nothing; it
 * leaves its results in the particle and point lists for a renderer to read.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation.h"

namespace engine {

// --- ParticleSystem ---

float ParticleSystem::Rand01() {
    // A private generator: effects must not move the game's seeded random stream.
    m_Rng ^= m_Rng << 13;
    m_Rng ^= m_Rng >> 17;
    m_Rng ^= m_Rng << 5;
    // The low 24 bits over 2^24 fit a float exactly, so the result is at least 0 and stays below
    // 1.
    return static_cast<float>(m_Rng & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void ParticleSystem::OnCreate() {
    m_Rng ^= static_cast<uint32_t>(GetInstanceID()) * 2654435761u;
    // Xorshift maps zero to zero, so a zero state would make Rand01 return 0 for ever.
    if (m_Rng == 0) m_Rng = 1;
    Reserve();
    if (playOnAwake) Play();
}

void ParticleSystem::OnActivate() {
    if (!m_Listed && Engine::exists()) Engine::instance().Service<PresentationSystem>().Add(this);
}

void ParticleSystem::Play() {
    // Playing again while still emitting changes nothing. After a stop, the clock restarts at 0
    // and bursts can fire again, but particles still alive are kept.
    if (m_Playing && !m_Stopped) return;
    m_Playing = true;
    m_Stopped = false;
    m_Time = 0;
    m_EmitCarry = 0;
}

void ParticleSystem::Stop(bool clear) {
    m_Stopped = true;
    if (clear) Clear();
    if (m_Particles.empty()) m_Playing = false;
}

void ParticleSystem::Clear() {
    m_Particles.clear();
}

bool ParticleSystem::isEmitting() const {
    return m_Playing && !m_Stopped && emissionEnabled && (loop || m_Time < duration);
}

void ParticleSystem::Emit(int count) {
    const glm::vec3 origin = transform().position();
    const glm::quat rot = transform().rotation();
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(m_Particles.size()) >= maxParticles) return;
        Particle p;
        glm::vec3 dir;
        glm::vec3 offset(0.0f);
        const float a = Rand01() * 6.2831853f;
        switch (shape) {
            case ShapeKind::Point:
                dir = glm::vec3(0, 1, 0);
                break;
            case ShapeKind::Sphere: {
                // A uniform height with a uniform angle gives directions spread evenly over the
                // sphere, without crowding at the poles.
                const float z = Rand01() * 2 - 1;
                const float r = std::sqrt(std::max(0.0f, 1 - z * z));
                dir = glm::vec3(r * std::cos(a), z, r * std::sin(a));
                offset = dir * shapeRadius * Rand01();
                break;
            }
            case ShapeKind::Cone:
            default: {
                // The square root spreads directions evenly over the cone's cross-section; a plain
                // random factor would crowd them around the axis.
                const float spread = std::tan(glm::radians(coneAngle)) * std::sqrt(Rand01());
                dir = glm::normalize(glm::vec3(spread * std::cos(a), 1, spread * std::sin(a)));
                offset = glm::vec3(std::cos(a), 0, std::sin(a)) * shapeRadius * Rand01();
                break;
            }
        }
        p.position = origin + rot * offset;
        p.velocity = rot * dir * startSpeed * (0.75f + 0.5f * Rand01());
        p.lifetime = std::max(0.01f, startLifetime * (0.8f + 0.4f * Rand01()));
        p.size = startSize;
        m_Particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    const glm::vec3 g(0, -9.81f * gravity, 0);
    // Live particles move before new ones are spawned, so a fresh particle starts at age 0 and
    // first moves in the next step.
    for (Particle& p : m_Particles) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(m_Particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (m_Playing && !m_Stopped) {
        float prev = m_Time, now = m_Time + dt;
        // The window includes its start and excludes its end, so a burst on the boundary between
        // two steps fires once.
        auto fire = [&](float from, float to) {
            if (!emissionEnabled) return;
            for (const Burst& b : bursts)
                if (b.time >= from && b.time < to) Emit(b.count);
        };
        float active;
        if (loop && duration > 1e-3f) {
            // A step may cross the end of the loop. With duration 1, a time of 0.9 and dt 0.3,
            // bursts in 0.9 to 1.0 fire, then those in 0 to 0.2. The duration test above keeps
            // this loop from running endlessly.
            while (now >= duration) {
                fire(prev, duration);
                now -= duration;
                prev = 0;
            }
            fire(prev, now);
            active = dt;
        } else {
            const float end = std::min(now, duration);
            fire(prev, now >= duration ? duration + 1e-6f : end);
            active = std::max(0.0f, end - prev);
        }
        m_Time = now;
        if (emissionEnabled) {
            m_EmitCarry += rateOverTime * active;
            // Whole particles are emitted and the fraction is kept: rate 10 with dt 0.25 gives
            // 2.5, so two now and 0.5 carried over.
            const int n = static_cast<int>(m_EmitCarry);
            if (n > 0) {
                Emit(n);
                m_EmitCarry -= static_cast<float>(n);
            }
        }
        if (!loop && now >= duration) m_Stopped = true;
    }
    if (m_Stopped && m_Particles.empty()) m_Playing = false;
}

// --- TrailRenderer ---

void TrailRenderer::OnCreate() {
    // At most a point a frame lives `time` seconds: room for that at up to 120 frames a second,
    // so a pooled trail's first flight does not grow its list point by point.
    const float frames = std::max(0.0f, time) * 120.0f;
    // For time 0.4 this reserves 48 + 4 points. The inner clamp is done in float so that a huge
    // time still converts to an integer.
    m_Points.reserve(std::min<size_t>(256, static_cast<size_t>(std::min(frames, 256.0f)) + 4));
}

void TrailRenderer::OnActivate() {
    if (!m_Listed && Engine::exists()) Engine::instance().Service<PresentationSystem>().Add(this);
}

void TrailRenderer::Simulate(float dt) {
    // The clock runs even when not emitting, so the remaining points still age and drop off.
    m_Now += dt;
    std::erase_if(m_Points, [this](const Point& p) { return m_Now - p.time > time; });
    if (!emitting) return;
    const glm::vec3 pos = transform().position();
    if (m_Points.empty() || glm::distance(m_Points.back().position, pos) >= minVertexDistance) {
        if (m_Points.size() >= 256) m_Points.erase(m_Points.begin());
        m_Points.push_back(Point{pos, m_Now});
    }
}

// --- PresentationSystem ---

void PresentationSystem::Add(ParticleSystem* p) {
    p->m_Listed = true;
    m_Particles.emplace_back(p);
}
void PresentationSystem::Add(TrailRenderer* t) {
    t->m_Listed = true;
    m_Trails.emplace_back(t);
}
void PresentationSystem::Add(Animator* a) {
    a->m_Listed = true;
    m_Animators.emplace_back(a);
}
void PresentationSystem::Add(AnimationPlayer* a) {
    a->m_Listed = true;
    m_Players.emplace_back(a);
}

// Steps the live members of a list and drops the ones that are gone or inactive (they join
// again when reactivated).
template <typename T, typename F>
void PresentationSystem::StepList(std::vector<Ref<T>>& list, F&& step) {
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        T* c = list[i].get();
        if (!c) continue;
        if (!c->isActiveAndEnabled()) {
            c->m_Listed = false;
            continue;
        }
        list[out++] = list[i];
    }
    // The list is compacted before stepping, so a member added by a step lands behind the live
    // ones and waits for the next frame.
    list.resize(out);
    // Stepping may add members (effects spawned by events); index, do not iterate.
    for (size_t i = 0; i < out && i < list.size(); ++i)
        if (T* c = list[i].get()) step(*c);
}

void PresentationSystem::PresentationUpdate(float dt, float unscaledDt) {
    StepList(m_Particles,
             [&](ParticleSystem& p) { p.Simulate(p.useUnscaledTime ? unscaledDt : dt); });
    StepList(m_Trails, [&](TrailRenderer& t) { t.Simulate(dt); });
    StepList(m_Animators, [&](Animator& a) { a.Update(a.useUnscaledTime ? unscaledDt : dt); });
    StepList(m_Players, [&](AnimationPlayer& a) { a.Update(a.useUnscaledTime ? unscaledDt : dt); });
}

}  // namespace engine
