/*
 * Mirrors a damageable's health into the fill and colour of a world bar, once on activation and
 * again on every health change until deactivation.
 */
#include "effects/HealthBarLink.h"

#include <algorithm>

namespace TowerDefense::Effects {

void HealthBarLink::OnActivate() {
    if (!damageable) damageable = GetComponent<Core::Health::DamageableBehaviour>();
    if (!bar) bar = GetComponent<engine::WorldBar>();
    if (auto* d = damageable.get())
        m_Sub = d->configuration.healthChanged.Subscribe(this, &HealthBarLink::OnHealthChanged);
    // The event reports later changes only, so the bar is brought up to date here.
    Refresh();
}

void HealthBarLink::Refresh() {
    auto* d = damageable.get();
    engine::WorldBar* b = bar.get();
    if (!d || !b) return;
    const float max = d->configuration.maxHealth;
    // A maximum of 0 gives an empty bar instead of a division by zero. At 30 of 120 the fill is
    // exactly 0.25, which is already red.
    const float f = max > 0 ? d->configuration.currentHealth / max : 0.0f;
    b->fill = std::clamp(f, 0.0f, 1.0f);
    // Green when healthy, through yellow to red.
    b->fillColor = b->fill > 0.5f ? engine::Color{0.3f, 0.85f, 0.3f, 1}
                   : b->fill > 0.25f ? engine::Color{0.95f, 0.8f, 0.2f, 1}
                                     : engine::Color{0.95f, 0.25f, 0.2f, 1};
}

}  // namespace TowerDefense::Effects
