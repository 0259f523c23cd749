/*
 * Keeps a list of the attacking agents inside the base's trigger and ties the charge particles to
 * it. Entering adds an entry and plays the charge effects; leaving the trigger and being removed
 * both end in RemoveTarget, which stops the particles when the list runs empty. Hits are shown
 * separately, through the damaged event.
 */
#include "level/PlayerHomeBase.h"

#include <algorithm>

#include "agents/Agent.h"
#include "agents/HomeBaseAttacker.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "towers/RandomAudioSource.h"

namespace TowerDefense::Level {

using TowerDefense::Agents::Agent;
using TowerDefense::Agents::HomeBaseAttacker;

void PlayerHomeBase::OnBeforeFirstTick() {
    m_DamagedSub = configuration.damaged.Subscribe(this, &PlayerHomeBase::OnDamaged);
}

void PlayerHomeBase::OnDestroy() {
    m_CurrentAgentsInside.clear();
    DamageableBehaviour::OnDestroy();
}

void PlayerHomeBase::OnDamaged(Core::Health::HealthChangeInfo info) {
    if (attackPfx) attackPfx->Play();
    if (attackSound) attackSound->PlayRandomClip();
}

void PlayerHomeBase::OnTriggerEnter(engine::Collider& other) {
    auto* attacker = other.entity().GetComponent<HomeBaseAttacker>();
    if (!attacker || !attacker->agent) return;
    Agent* agent = attacker->agent.get();
    // An agent can be removed while it is still inside, so its removed event is heard as well as
    // the trigger exit.
    m_CurrentAgentsInside.push_back(
        {agent, agent->removed.Subscribe(this, &PlayerHomeBase::OnAgentRemoved)});
    if (chargePfx) chargePfx->Play();
    if (chargeSound) chargeSound->PlayRandomClip();
}

void PlayerHomeBase::OnTriggerExit(engine::Collider& other) {
    auto* attacker = other.entity().GetComponent<HomeBaseAttacker>();
    if (attacker) RemoveTarget(attacker->agent.get());
}

void PlayerHomeBase::RemoveTarget(Agent* agent) {
    if (!agent) return;
    auto it = std::find_if(m_CurrentAgentsInside.begin(), m_CurrentAgentsInside.end(),
                           [agent](const AgentInside& a) { return a.agent.get() == agent; });
    if (it != m_CurrentAgentsInside.end()) m_CurrentAgentsInside.erase(it);
    // Entries of agents destroyed meanwhile count as gone.
    std::erase_if(m_CurrentAgentsInside, [](const AgentInside& a) { return !a.agent; });
    // With two agents inside, the first to leave changes nothing here; the particles stop with the
    // second.
    if (m_CurrentAgentsInside.empty() && chargePfx) chargePfx->Stop();
}

void PlayerHomeBase::OnAgentRemoved(Core::Health::DamageableBehaviour* targetable) {
    if (!targetable) return;
    // The cast gives null for a damageable that is not an Agent, and RemoveTarget ignores null.
    RemoveTarget(dynamic_cast<Agent*>(targetable));
}

}  // namespace TowerDefense::Level
