#include "health/DamageableBehaviour.h"

#include "ui/level/amageFigure.h"

namespace Core::Health {

void DamageableBehaviour::OnCreate() {
    configuration.Init();
    // Every tower range the agent walks into listens here (and every effect on it): room for a
    // crowded crossing (a block of fifty towers and their homing shots reach past 32), so that
    // entering one more range does not grow the list mid-frame.
    removed.Reserve(64);
    m_ConfigurationDiedSub =
        configuration.died.Subscribe(this, &DamageableBehaviour::OnConfigurationDied);
}

void DamageableBehaviour::OnDestroy() {
    m_ConfigurationDiedSub.Reset();
}

void DamageableBehaviour::TakeDamage(float damageValue, int Magnitude, int TypeLevel,
                                     const glm::vec3& damagePoint,
                                     const IAlignmentProvider* alignment, bool isCrit) {
    HealthChangeInfo info;
    configuration.TakeDamage(damageValue, alignment, info);
    hit.Raise(HitInfo(info, damagePoint));
    // Shown for a refused hit too: the player sees that the shot landed.
    if (TowerDefense::UI::amageFigure* figure = TowerDefense::UI::amageFigure::current.get())
        figure->SetText(damageValue, TypeLevel, damagePoint, Magnitude, isCrit);
}

void DamageableBehaviour::Kill() {
    HealthChangeInfo info;
    configuration.TakeDamage(configuration.currentHealth, nullptr, info);
}

void DamageableBehaviour::Remove() {
    configuration.SetHealth(0);
    removed.Raise(this);
}

void DamageableBehaviour::OnDeath() {
    died.Raise(this);
}

void DamageableBehaviour::OnConfigurationDied(HealthChangeInfo info) {
    OnDeath();
    Remove();
}

}  // namespace Core::Health
