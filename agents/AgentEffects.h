#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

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

// A timed effect on an agent: added when first applied, destroyed when it ends (its timer
// elapses or the agent is removed), with an optional pooled visual on the agent.
class AgentEffect : public engine::Component {
public:
    engine::Ref<Agent> m_Agent;

    void OnCreate() override;
    virtual void LazyLoad();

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
class AgentSlower final : public AgentEffect {
public:
    std::vector<float> m_CurrentEffects;
    std::unique_ptr<Core::Utilities::Timer> m_Timer;

    void Initialize(float slowFactor, float ResetTim, const engine::Template* slowfxTemplate,
                    const glm::vec3& position, float scale);
    void RemoveSlow(float slowFactor);
    void ResetAgent() override;
    void OnTick() override;
};

// Damages the agent every DotTime seconds until the duration elapses.
class AgentPoisoning final : public AgentEffect {
public:
    std::unique_ptr<Core::Utilities::Timer> m_Timer;
    std::unique_ptr<Core::Utilities::Timer> m_DotTimer;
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
T* GetOrAddEffect(engine::Entity& host) {
    std::vector<T*> found;
    host.GetComponents(found);
    for (T* t : found)
        if (!t->IsDestroyRequested()) return t;
    return host.AddComponent<T>();
}

// What a shot's slow and poison components do to an agent it hit and that survived.
void ApplyShotSlow(const SlowDamager& slow, Agent& agent);
void ApplyShotPoison(const PoisoningDamager& poison, float hitDamage, int hitMagnitude,
                     const Core::Health::IAlignmentProvider* alignment, Agent& agent);

}  // namespace TowerDefense::Agents
