#pragma once
#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <new>
#include <optional>

#include "foundations/Timer.h"
#include "health/Alignment.h"
#include "platform/core/engine.h"

namespace Core::Health {
class DamageableBehaviour;
}

namespace TowerDefense::Agents {

class Agent;
class SlowDamager;
class PoisoningDamager;

// Effects are components added at every hit and destroyed when they end, many a second in a
// battle: each kind keeps the memory of ended ones for the next (the main thread only). Blocks
// come from the heap a batch at a time, so a battle that reaches more effects at once than ever
// before allocates once per batch instead of once per effect.
template <typename T>
class RecycledMemory {
public:
    static void* operator new(std::size_t size) {
        if (size != sizeof(T)) return ::operator new(size);
        if (!s_Free) {
            // Blocks are never given back, so the batch is never freed either.
            static_assert(sizeof(T) % alignof(T) == 0 && sizeof(T) >= sizeof(FreeBlock));
            auto* batch = static_cast<unsigned char*>(::operator new(sizeof(T) * kBatch));
            for (std::size_t i = kBatch; i-- > 0;) {
                auto* b = reinterpret_cast<FreeBlock*>(batch + i * sizeof(T));
                b->next = s_Free;
                s_Free = b;
            }
        }
        FreeBlock* b = s_Free;
        s_Free = b->next;
        return b;
    }
    static void operator delete(void* p, std::size_t size) {
        if (!p) return;
        if (size == sizeof(T)) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = s_Free;
            s_Free = b;
            return;
        }
        ::operator delete(p);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kBatch = 32;
    static inline FreeBlock* s_Free = nullptr;
};

// The slow factors present on an agent, as (factor, how many times) pairs: a shot that slows on
// every hit adds to a count instead of growing a list. Distinct factors are few; more than
// eight spill over.
class SlowFactors {
public:
    void push_back(float f);
    // Removes one occurrence; false when there is none.
    bool erase_one(float f);
    bool empty() const { return size() == 0; }
    size_t size() const;
    // The smallest factor present, or f when smaller.
    float min_or(float f) const;

private:
    struct Entry {
        float factor = 1;
        int count = 0;
    };
    std::array<Entry, 8> m_Inline{};
    std::vector<Entry> m_Spill;
};

// A timed effect on an agent: added when first applied, destroyed when it ends (its timer
// elapses or the agent is removed), with an optional pooled visual on the agent.
class AgentEffect : public engine::Component {
public:
    engine::Ref<Agent> m_Agent;

    void OnCreate() override;
    virtual void LazyLoad();
    // The pooled visual this effect shows on its agent, or null.
    const engine::Entity* visual() const { return m_SlowFx.get(); }

protected:
    void ShowVisual(const engine::Template* fxTemplate, const glm::vec3& position, float scale);
    void ReturnVisual();
    void SubscribeRemoved();
    void UnsubscribeRemovedOnce();
    // Every listening of this effect on its agent ends with it.
    void StopListening();
    void OnRemoved(Core::Health::DamageableBehaviour* targetable);
    virtual void ResetAgent() = 0;

    engine::Ref<engine::Entity> m_SlowFx;
};

// Lowers the agent's speed: the strongest slow present wins; all end together.
class AgentSlower final : public AgentEffect, public RecycledMemory<AgentSlower> {
public:
    using RecycledMemory<AgentSlower>::operator new;
    using RecycledMemory<AgentSlower>::operator delete;
    SlowFactors m_CurrentEffects;
    std::optional<Core::Utilities::Timer> m_Timer;

    void Initialize(float slowFactor, float ResetTim, const engine::Template* slowfxTemplate,
                    const glm::vec3& position, float scale);
    void RemoveSlow(float slowFactor);
    void ResetAgent() override;
    void OnTick() override;
};

// Damages the agent every DotTime seconds until the duration elapses.
class AgentPoisoning final : public AgentEffect, public RecycledMemory<AgentPoisoning> {
public:
    using RecycledMemory<AgentPoisoning>::operator new;
    using RecycledMemory<AgentPoisoning>::operator delete;
    std::optional<Core::Utilities::Timer> m_Timer;
    std::optional<Core::Utilities::Timer> m_DotTimer;
    float mHurt = 0;
    int mDamageMultiple = 0;  // the magnitude of each tick's damage
    const Core::Health::IAlignmentProvider* m_alignment = nullptr;

    void Initialize(float Hurt, int DamageMultiple, float ResetTim, float DotTime,
                    const Core::Health::IAlignmentProvider* alignment,
                    const engine::Template* slowfxTemplate, const glm::vec3& position, float scale);
    void Dot();
    void RemoveSlow(float) { ResetAgent(); }
    void ResetAgent() override;
    void OnTick() override;

private:
    void OnDotElapsed();
    void Hurt();
};

// The host's effect of that kind, added when it has none (one that is ending does not count).
template <typename T>
T* FindEffect(engine::Entity& host) {
    for (const auto& c : host.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyRequested()) return t;
    return nullptr;
}
template <typename T>
T* GetOrAddEffect(engine::Entity& host) {
    if (T* t = FindEffect<T>(host)) return t;
    return host.AddComponent<T>();
}

// What a shot's slow and poison components do to an agent it hit and that survived.
void ApplyShotSlow(const SlowDamager& slow, Agent& agent);
void ApplyShotPoison(const PoisoningDamager& poison, float hitDamage, int hitMagnitude,
                     const Core::Health::IAlignmentProvider* alignment, Agent& agent);

}  // namespace TowerDefense::Agents
