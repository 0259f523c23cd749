/*
 * Turns the death of a damageable into coins. While active, the component listens for the death
 * event, checks that the killing side may harm the victim, and pays the first wave's loot times
 * the profile's profit factor into the level's purse.
 */
#include "economy/LootDrop.h"

#include <algorithm>
#include <climits>

#include "level/LevelManager.h"
#include "level/WaveManager.h"
#include "progression/GameManager.h"

namespace TowerDefense::Economy {

void LootDrop::OnActivate() {
    if (!m_DamageableBehaviour)
        m_DamageableBehaviour = GetComponent<Core::Health::DamageableBehaviour>();
    // The connection test keeps a repeated activation from subscribing twice, which would run
    // OnDeath twice for one death.
    if (m_DamageableBehaviour && !m_DiedSub.Connected())
        m_DiedSub = m_DamageableBehaviour->configuration.died.Subscribe(this, &LootDrop::OnDeath);
}

void LootDrop::OnDeactivate() {
    m_DiedSub.Reset();
}

void LootDrop::OnDeath(Core::Health::HealthChangeInfo info) {
    // Dropped first, so one activation pays at most once, even when a check below refuses the
    // payment.
    m_DiedSub.Reset();
    if (!info.damageAlignment || !m_DamageableBehaviour) return;
    if (!info.damageAlignment->CanHarm(m_DamageableBehaviour->configuration.alignmentProvider()))
        return;
    if (!Level::LevelManager::instanceExists()) return;
    Level::LevelManager& level = *Level::LevelManager::instance;
    Level::WaveManager* waves = level.waveManager.get();
    if (!waves || waves->waves.empty() || !waves->waves[0]) return;
    // Without a game manager the factor is 1, so the wave's plain loot is paid.
    const int profit = GameManager::instanceExists() ? GameManager::instance->Profit : 1;
    // Both factors come from stored data (the wave table, the saved "my_Profit"); their
    // product is held to int rather than overflowing.
    const long long amount =
        static_cast<long long>(waves->waves[0]->levelWaveData.lootDropped) * profit;
    lootDropped = static_cast<int>(std::clamp<long long>(amount, INT_MIN, INT_MAX));
    level.currency->AddCurrency(lootDropped, &transform());
}

}  // namespace TowerDefense::Economy
