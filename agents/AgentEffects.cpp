/*
 * Slows and poisons agents through components placed on the agent's own entity. A shot enters
 * through one of the two Apply functions, which find or add the effect and hand it the shot's
 * figures, so a further hit feeds the same component. From then on the frame tick drives the
 * effect's timers. Either the elapsed duration or the agent's removal leads to ResetAgent, which
 * undoes what the effect did and requests its destruction.
 */
#include "agents/AgentEffects.h"

#include <algorithm>

#include "agents/Agent.h"
#include "agents/EffectDamagers.h"
#include "foundations/Poolable.h"

namespace TowerDefense::Agents {

// ---------------------------------------------------------------- SlowFactors

void SlowFactors::push_back(float f) {
    // Matches are looked for before free slots, so a factor already held keeps a single entry:
    // adding 0.5, 0.5 and 0.7 leaves (0.5, 2) and (0.7, 1). The comparison is exact, so only the
    // identical value joins an entry.
    for (Entry& e : m_Inline)
        if (e.count > 0 && e.factor == f) {
            ++e.count;
            return;
        }
    for (Entry& e : m_Spill)
        if (e.count > 0 && e.factor == f) {
            ++e.count;
            return;
        }
    // A count of 0 marks a free slot; the factor still in it is stale and gets overwritten.
    for (Entry& e : m_Inline)
        if (e.count == 0) {
            e = Entry{f, 1};
            return;
        }
    m_Spill.push_back(Entry{f, 1});
}

// An entry that reaches count 0 stays where it is, and the other loops pass over it by its count.
bool SlowFactors::erase_one(float f) {
    for (Entry& e : m_Inline)
        if (e.count > 0 && e.factor == f) {
            --e.count;
            return true;
        }
    for (Entry& e : m_Spill)
        if (e.count > 0 && e.factor == f) {
            --e.count;
            return true;
        }
    return false;
}

// Counts occurrences, not distinct factors: (0.5, 2) and (0.7, 1) give 3.
size_t SlowFactors::size() const {
    size_t n = 0;
    for (const Entry& e : m_Inline) n += static_cast<size_t>(e.count);
    for (const Entry& e : m_Spill) n += static_cast<size_t>(e.count);
    return n;
}

// The search starts from f, so with nothing present the caller gets f back.
float SlowFactors::min_or(float f) const {
    for (const Entry& e : m_Inline)
        if (e.count > 0) f = std::min(f, e.factor);
    for (const Entry& e : m_Spill)
        if (e.count > 0) f = std::min(f, e.factor);
    return f;
}

// ---------------------------------------------------------------- AgentEffect

void AgentEffect::OnCreate() {
    LazyLoad();
}

void AgentEffect::LazyLoad() {
    if (!m_Agent) m_Agent = GetComponent<Agent>();
}

void AgentEffect::ShowVisual(const engine::Template* fxTemplate, const glm::vec3& position,
                             float scale) {
    // One visual per effect: later hits find m_SlowFx set and leave it as it is.
    if (m_SlowFx || !fxTemplate) return;
    engine::Entity* fx = Core::Utilities::Poolable::TryGetPoolable(*fxTemplate);
    if (!fx) return;
    fx->transform().SetParent(&transform(), false);
    fx->transform().SetLocalPosition(position);
    // Multiplies the scale the visual already has, which is why ReturnVisual puts it back to 1: a
    // copy reused at 1.5 would otherwise come out at 2.25.
    fx->transform().SetLocalScale(fx->transform().localScale() * scale);
    m_SlowFx = fx;
}

void AgentEffect::ReturnVisual() {
    if (engine::Entity* fx = m_SlowFx.get()) {
        Core::Utilities::Poolable::TryPool(fx);
        fx->transform().SetLocalScale(glm::vec3(1.0f));
    }
    m_SlowFx = nullptr;
}

// Called at the end of an Initialize, hence again for a further hit; UnsubscribeRemovedOnce is the
// counterpart for a single hit, StopListening for the whole effect.
void AgentEffect::SubscribeRemoved() {
    if (Agent* a = m_Agent.get()) a->removed.AddHandler(this, &AgentEffect::OnRemoved);
}

void AgentEffect::UnsubscribeRemovedOnce() {
    if (Agent* a = m_Agent.get()) a->removed.RemoveHandler(this, &AgentEffect::OnRemoved);
}

void AgentEffect::StopListening() {
    if (Agent* a = m_Agent.get()) a->removed.UnsubscribeAll(this);
}

void AgentEffect::OnRemoved(Core::Health::DamageableBehaviour* targetable) {
    if (targetable) targetable->removed.RemoveHandler(this, &AgentEffect::OnRemoved);
    ResetAgent();
}

// ---------------------------------------------------------------- AgentSlower

void AgentSlower::Initialize(float slowFactor, float ResetTim,
                             const engine::Template* slowfxTemplate, const glm::vec3& position,
                             float scale) {
    LazyLoad();
    m_CurrentEffects.push_back(slowFactor);
    if (!m_Timer) {
        m_Timer.emplace(ResetTim, [this] { ResetAgent(); });
    } else {
        m_Timer->Reset();
    }
    // The smallest factor applies to the original speed, not the current one, so hits do not
    // multiply: with an original speed of 4, a 0.5 followed by a 0.7 keeps the agent at 2.
    const float factor = m_CurrentEffects.min_or(slowFactor);
    if (Agent* a = m_Agent.get())
        if (engine::NavMeshAgent* nav = a->navigationAgent())
            nav->speed = factor * a->originalMovementSpeed;
    ShowVisual(slowfxTemplate, position, scale);
    SubscribeRemoved();
}

void AgentSlower::RemoveSlow(float slowFactor) {
    UnsubscribeRemovedOnce();
    m_CurrentEffects.erase_one(slowFactor);
    if (m_CurrentEffects.empty()) ResetAgent();
}

void AgentSlower::ResetAgent() {
    // An effect that is ending must not run this twice: a new slower may already have been added
    // beside it, and its speed would be overwritten with the original one.
    if (IsDestroyRequested()) return;
    if (Agent* a = m_Agent.get())
        if (engine::NavMeshAgent* nav = a->navigationAgent()) nav->speed = a->originalMovementSpeed;
    ReturnVisual();
    StopListening();
    engine::Destroy(this);
}

void AgentSlower::OnTick() {
    if (m_Timer) m_Timer->Tick(engine::Time::deltaTime());
}

// ---------------------------------------------------------------- AgentPoisoning

void AgentPoisoning::Initialize(float Hurt, int DamageMultiple, float ResetTim, float DotTime,
                                const Core::Health::IAlignmentProvider* alignment,
                                const engine::Template* slowfxTemplate, const glm::vec3& position,
                                float scale) {
    // Stored before the call to Dot below, so the immediate bite of a new dose already uses that
    // dose's figures.
    mHurt = Hurt;
    mDamageMultiple = DamageMultiple;
    m_alignment = alignment;
    LazyLoad();
    if (!m_Timer) {
        m_Timer.emplace(ResetTim, [this] { ResetAgent(); });
    } else {
        m_Timer->Reset();
    }
    if (m_DotTimer) {
        Dot();  // a new dose bites at once
        // A bite that kills has already ended the effect through the agent's removal: showing
        // a visual or listening now would leave both behind on the dead agent.
        if (IsDestroyRequested()) return;
    } else {
        // The first dose does not bite at once: its damage starts after one DotTime.
        m_DotTimer.emplace(DotTime, [this] { OnDotElapsed(); });
    }
    ShowVisual(slowfxTemplate, position, scale);
    SubscribeRemoved();
}

// Restarts the interval as well, so the next timed bite is counted from this one.
void AgentPoisoning::Dot() {
    if (m_DotTimer) m_DotTimer->Reset();
    Hurt();
}

// With a DotTime of 0.5 and a clock at 0.53, 0.03 is kept and the next bite is due 0.47 later.
void AgentPoisoning::OnDotElapsed() {
    // The interval carries what it ran over, so ticks stay DotTime apart (and the last one still
    // falls in the frame where the duration ends) instead of drifting a frame late each time.
    if (m_DotTimer) m_DotTimer->m_CurrentTime -= m_DotTimer->m_Time;
    Hurt();
}

void AgentPoisoning::Hurt() {
    Agent* a = m_Agent.get();
    if (!a) return;
    a->TakeDamage(mHurt, mDamageMultiple, 1, a->position(), m_alignment, false);
}

void AgentPoisoning::ResetAgent() {
    if (IsDestroyRequested()) return;
    ReturnVisual();
    StopListening();
    engine::Destroy(this);
}

void AgentPoisoning::OnTick() {
    const float dt = engine::Time::deltaTime();
    // The duration first: in its last frame the tick still comes.
    if (m_Timer) m_Timer->Tick(dt);
    // If the duration has just ended, ResetAgent has dropped the listeners but left m_Agent set,
    // so a bite that is due still finds its agent.
    if (m_DotTimer) m_DotTimer->Tick(dt);
}

// ---------------------------------------------------------------- from shots

void ApplyShotSlow(const SlowDamager& slow, Agent& agent) {
    GetOrAddEffect<AgentSlower>(agent.entity())
        ->Initialize(slow.slowFactor, slow.ContinuedTime, slow.slowFxTemplate,
                     agent.appliedEffectOffset, agent.appliedEffectScale);
}

void ApplyShotPoison(const PoisoningDamager& poison, float hitDamage, int hitMagnitude,
                     const Core::Health::IAlignmentProvider* alignment, Agent& agent) {
    // The two multiples differ: the shot's DamageMultiple scales the damage of each bite (a hit of
    // 20 with a multiple of 2 bites for 40), while the parameter of that name in Initialize
    // receives the hit's magnitude.
    GetOrAddEffect<AgentPoisoning>(agent.entity())
        ->Initialize(hitDamage * poison.DamageMultiple, hitMagnitude, poison.ContinuedTime,
                     poison.DotTime, alignment, poison.slowFxTemplate, agent.appliedEffectOffset,
                     agent.appliedEffectScale);
}

}  // namespace TowerDefense::Agents
