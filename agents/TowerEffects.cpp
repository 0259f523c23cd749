/*
 * Applies timed boosts to a tower and undoes them. Each Initialize changes the tower's numbers
 * first and then calls Begin, which starts the timer, borrows a pooled visual and subscribes to
 * the host's removal. The timer running out and the host being removed both lead to ResetAgent,
 * which restores the tower, gives the visual back and destroys the effect.
 */
#include "agents/TowerEffects.h"

#include "foundations/Poolable.h"
#include "health/DamageableBehaviour.h"
#include "towers/Tower.h"
#include "towers/TowerLevel.h"

namespace TowerDefense::Agents {

void TowerEffect::Begin(float ResetTim, Towers::Tower* tower,
                        Core::Health::DamageableBehaviour* host,
                        const engine::Template* fxTemplate, const glm::vec3& position,
                        float scale) {
    m_tower = tower;
    m_damageableBehaviour = host;
    // The timer is built once, so a repeated Begin restarts it with the first duration.
    if (!m_Timer)
        m_Timer.emplace(ResetTim, [this] { ResetAgent(); });
    m_Timer->Reset();
    // A visual still held is kept, so a restart does not borrow a second one.
    if (!m_SlowFx.get() && fxTemplate && tower) {
        if (engine::Entity* fx = Core::Utilities::Poolable::TryGetPoolable(*fxTemplate)) {
            fx->transform().SetParent(&tower->transform(), false);
            fx->transform().SetLocalPosition(position);
            fx->transform().SetLocalScale(fx->transform().localScale() * scale);
            m_SlowFx = fx;
        }
    }
    if (host && !m_RemovedSub.Connected())
        m_RemovedSub = host->removed.Subscribe(this, &TowerEffect::OnRemoved);
}

void TowerEffect::OnRemoved(Core::Health::DamageableBehaviour*) {
    ResetAgent();
}

void TowerEffect::ResetAgent() {
    // Timer and removal can both get here; the flag keeps the boost from being undone twice.
    if (m_Ended) return;
    m_Ended = true;
    m_RemovedSub.Reset();
    if (Towers::Tower* tower = m_tower.get(); tower && !tower->isRemoved()) Restore(*tower);
    if (engine::Entity* fx = m_SlowFx.get()) {
        Core::Utilities::Poolable::TryPool(fx);
        // Begin multiplies the visual's scale, so without this a reused visual would grow or
        // shrink with each use.
        fx->transform().SetLocalScale(glm::vec3(1.0f));
    }
    m_SlowFx.Reset();
    engine::Engine::instance().Destroy(this);
}

void TowerEffect::OnTick() {
    if (m_Timer && !m_Ended) m_Timer->Tick(engine::Time::deltaTime());
}

void AgentFiringSpeed::Initialize(float Promote, float ResetTim, Towers::Tower* tower,
                                  Core::Health::DamageableBehaviour* damageableBehaviour,
                                  const engine::Template* slowfxTemplate,
                                  const glm::vec3& position, float scale) {
    // Promote is a percentage: 25 passes a factor of (25 + 100) / 100 = 1.25.
    if (tower)
        if (Towers::TowerLevel* level = tower->currentTowerLevel.get())
            level->PromoteTowerFireRate((Promote + 100) / 100);
    Begin(ResetTim, tower, damageableBehaviour, slowfxTemplate, position, scale);
}

void AgentFiringSpeed::Restore(Towers::Tower& tower) {
    if (Towers::TowerLevel* level = tower.currentTowerLevel.get()) level->RecoveryTowerFireRate();
}

void AgentUplift::Initialize(float Promote, float ResetTim, Towers::Tower* tower,
                             Core::Health::DamageableBehaviour* damageableBehaviour,
                             const engine::Template* slowfxTemplate, const glm::vec3& position,
                             float scale) {
    if (tower) {
        // Starting from the saved copy, a damage of 10 with Promote 50 gives 150 * 10 / 100 = 15,
        // however often it is applied.
        tower->SimplifyDamage = tower->SimplifyDamageTemp;
        tower->SimplifyMagnitude = tower->SimplifyMagnitudeTemp;
        tower->SimplifyDamage = (Promote + 100) * tower->SimplifyDamage / 100;
    }
    Begin(ResetTim, tower, damageableBehaviour, slowfxTemplate, position, scale);
}

void AgentUplift::Restore(Towers::Tower& tower) {
    tower.SimplifyDamage = tower.SimplifyDamageTemp;
    tower.SimplifyMagnitude = tower.SimplifyMagnitudeTemp;
}

}  // namespace TowerDefense::Agents
