/*
 * Links a targetter's range events to the slow effect on agents: entering applies a slow with this
 * affector's factor, leaving takes the same factor off again. The events are subscribed to on
 * creation, so the targetter must be set by then.
 */
#include "towers/SlowAffector.h"

#include "agents/Agent.h"
#include "agents/AgentEffects.h"

namespace TowerDefense::Affectors {

void SlowAffector::OnCreate() {
    if (Targetting::Targetter* t = towerTargetter.get()) {
        m_EntersSub = t->targetEntersRange.Subscribe(this, &SlowAffector::OnTargetEntersRange);
        m_ExitsSub = t->targetExitsRange.Subscribe(this, &SlowAffector::OnTargetExitsRange);
    }
}

void SlowAffector::OnTargetEntersRange(Core::Health::Targetable* other) {
    auto* agent = dynamic_cast<Agents::Agent*>(other);
    if (!agent) return;
    Agents::GetOrAddEffect<Agents::AgentSlower>(agent->entity())
        ->Initialize(slowFactor, 1.0f, slowFxTemplate, agent->appliedEffectOffset,
                     agent->appliedEffectScale);
    if (engine::ParticleSystem* fx = enterParticleSystem.get()) fx->Play();
    if (engine::AudioSource* sound = audioSource.get()) sound->Play();
}

void SlowAffector::OnTargetExitsRange(Core::Health::Targetable* other) {
    auto* agent = dynamic_cast<Agents::Agent*>(other);
    if (!agent) return;
    // A lookup that adds nothing: an agent without the effect needs no new one just to have a slow
    // removed.
    if (Agents::AgentSlower* s = Agents::FindEffect<Agents::AgentSlower>(agent->entity()))
        s->RemoveSlow(slowFactor);
}

}  // namespace TowerDefense::Affectors
