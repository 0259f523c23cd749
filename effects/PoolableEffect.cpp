/*
 * Gathers the particle systems and trails beneath an entity at creation, then switches them as one
 * group. A flag records the group's state, so switching to the state it already has does nothing.
 */
#include "effects/PoolableEffect.h"

namespace TowerDefense::Effects {

void PoolableEffect::OnCreate() {
    // Set before the switch-off at the end, which would otherwise return at its guard if the flag
    // were false and leave the parts running.
    m_EffectsEnabled = true;
    m_Systems.clear();
    m_Trails.clear();
    // Only what is switched on as authored: a part left off stays off.
    std::vector<engine::ParticleSystem*> systems;
    entity().GetComponentsInChildren(systems, true);
    for (engine::ParticleSystem* s : systems)
        if (s->emissionEnabled && s->entity().activeInHierarchy()) m_Systems.emplace_back(s);
    std::vector<engine::TrailRenderer*> trails;
    entity().GetComponentsInChildren(trails, true);
    for (engine::TrailRenderer* t : trails)
        if (t->enabled() && t->entity().activeInHierarchy()) m_Trails.emplace_back(t);
    TurnOffAllSystems();
}

void PoolableEffect::TurnOffAllSystems() {
    if (!m_EffectsEnabled) return;
    for (auto& s : m_Systems)
        if (s) {
            s->Clear();
            s->emissionEnabled = false;
        }
    for (auto& t : m_Trails)
        if (t) {
            t->Clear();
            t->SetEnabled(false);
        }
    m_EffectsEnabled = false;
}

void PoolableEffect::TurnOnAllSystems() {
    if (m_EffectsEnabled) return;
    for (auto& s : m_Systems)
        if (s) {
            // Clearing first keeps particles of the previous use from showing up in the new one.
            s->Clear();
            s->emissionEnabled = true;
            // A system whose run ended while it waited starts again.
            if (!s->isPlaying()) s->Play();
        }
    for (auto& t : m_Trails)
        if (t) {
            t->Clear();
            t->SetEnabled(true);
        }
    m_EffectsEnabled = true;
}

// Leaves the flag and the trails as they are, so a later TurnOffAllSystems still clears and
// switches off the whole group.
void PoolableEffect::StopAll() {
    for (auto& s : m_Systems)
        if (s) s->Stop();
}

void PoolableEffect::Repool() {
    Poolable::Repool();
    TurnOffAllSystems();
}

}  // namespace TowerDefense::Effects
