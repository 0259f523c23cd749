/*
 * Lands a delayed hit on one chosen enemy without any flying body. AttackEnemy stores the enemy
 * and the tower's id and restarts the timer, OnTick runs that timer, and its callback DealDamage
 * does the rest. The enemy is held by reference and looked up again at impact, so one that has
 * gone by then takes no hit.
 */
#include "health/HitscanAttack.h"

#include "agents/Agent.h"
#include "agents/AgentEffects.h"
#include "agents/EffectDamagers.h"
#include "foundations/Poolable.h"
#include "health/TowerHits.h"

namespace TowerDefense::Towers::Projectiles {

using Core::Health::Targetable;

void HitscanAttack::OnCreate() {
    m_Timer = std::make_unique<Core::Utilities::Timer>(delay, [this] { DealDamage(); });
    m_Damager = GetComponent<Core::Health::Damager>();
    m_SlowDamager = GetComponent<Agents::SlowDamager>();
    m_PoisoningDamager = GetComponent<Agents::PoisoningDamager>();
}

void HitscanAttack::AttackEnemy(const glm::vec3& origin, Targetable* enemy, int id) {
    m_Enemy = enemy;
    m_Origin = origin;
    if (m_Timer) {
        // delay is public and may have changed since OnCreate built the timer, so it is passed on
        // again at each launch.
        m_Timer->SetTime(delay);
        m_Timer->Reset();
    }
    m_PauseTimer = false;
    m_TowerInstanceID = id;
}

void HitscanAttack::OnTick() {
    if (!m_PauseTimer && m_Timer) m_Timer->Tick(engine::Time::deltaTime());
}

void HitscanAttack::DealDamage() {
    // Pooling comes before the enemy check, so the shot goes back even when there is nobody left
    // to hit.
    Core::Utilities::Poolable::TryPool(&entity());
    Targetable* enemy = m_Enemy.get();
    if (!enemy) return;
    const glm::vec3 point = enemy->position();
    if (m_Damager)
        Core::Health::SpawnPooledEffect(m_Damager->collisionParticles, point);
    const Core::Health::IAlignmentProvider* alignment =
        m_Damager ? m_Damager->alignmentProvider() : nullptr;
    const Core::Health::TowerHit hit =
        Core::Health::ProfileTowerDamage(m_TowerInstanceID, *enemy);
    enemy->TakeDamage(hit.amount, hit.magnitude, hit.typeLevel, point, alignment, hit.isCrit);
    m_PauseTimer = true;
    // Slow and poison apply only to agents that survived the hit; other targetables skip them.
    if (auto* agent = dynamic_cast<Agents::Agent*>(enemy); agent && !agent->isDead()) {
        if (m_SlowDamager) Agents::ApplyShotSlow(*m_SlowDamager, *agent);
        if (m_PoisoningDamager)
            Agents::ApplyShotPoison(*m_PoisoningDamager, hit.amount, hit.magnitude, alignment,
                                    *agent);
    }
    Core::Health::BadgeFollowUpHit(m_TowerInstanceID, *enemy, point, alignment);
}

}  // namespace TowerDefense::Towers::Projectiles
