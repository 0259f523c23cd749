/*
 * Keeps one health value and tells listeners about its changes. Damage and healing both pass
 * through ChangeHealth, which clamps the value, fills in the change record and raises
 * healthChanged; the caller then raises its own, more specific event. SetHealth writes the value
 * directly, without the clamp and without a death.
 */
#include "health/Damageable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "level/LevelManager.h"
#include "platform/core/frame_probe.h"
#include "platform/core/log.h"

namespace Core::Health {

float HealthChangeInfo::absHealthDifference() const {
    return std::abs(healthDifference());
}

// Not a pure read: a zero maxHealth is logged and replaced by 1 for good, which keeps the division
// finite.
float Damageable::normalisedHealth() {
    if (std::abs(maxHealth) <= std::numeric_limits<float>::denorm_min()) {
        engine::Log::Error("Max Health is 0");
        maxHealth = 1;
    }
    return currentHealth / maxHealth;
}

bool Damageable::isAtMaxHealth() const {
    // The tolerance is relative: near 100 it is about 0.0001. The tiny floor keeps it above zero
    // when both values are 0, where the strict comparison below would otherwise fail.
    const float tolerance = std::max(1e-6f * std::max(std::abs(currentHealth), std::abs(maxHealth)),
                                     8 * std::numeric_limits<float>::denorm_min());
    return std::abs(maxHealth - currentHealth) < tolerance;
}

// Raises no event. It also clears the magnitude, so one set earlier is lost.
void Damageable::Init() {
    currentHealth = startingHealth;
    m_magnitude = 0;
}

// The type of the second argument picks the overload: an int is a magnitude, a float a starting
// health. Both leave currentHealth as it is and ignore a health of zero or less.
void Damageable::SetMaxHealth(float health, int magnitude) {
    if (health <= 0) return;
    maxHealth = startingHealth = health;
    m_magnitude = magnitude;
}

void Damageable::SetMaxHealth(float health, float newStartingHealth) {
    if (health <= 0) return;
    maxHealth = health;
    startingHealth = newStartingHealth;
}

// Setting 0 here does not raise died, so a handler of died can call it without starting a second
// death.
void Damageable::SetHealth(float health) {
    HealthChangeInfo info{this, currentHealth, health, nullptr};
    currentHealth = health;
    healthChanged.Raise(info);
}

void Damageable::ChangeHealth(float increment, HealthChangeInfo& info) {
    info.oldHealth = currentHealth;
    // The record holds the clamped result: 50 damage against 30 health gives a difference of -30,
    // not -50.
    currentHealth = std::clamp(currentHealth + increment, 0.0f, maxHealth);
    info.newHealth = currentHealth;
    healthChanged.Raise(info);
}

bool Damageable::TakeDamage(float damage, const IAlignmentProvider* damageAlignment,
                            HealthChangeInfo& output) {
    // Filled before the checks, so a refused hit reports a difference of 0.
    output = HealthChangeInfo{this, currentHealth, currentHealth, damageAlignment};
    // A side can refuse only when both alignments are set; a null on either end lets the damage
    // through.
    if (damageAlignment && alignmentProvider() && !damageAlignment->CanHarm(alignmentProvider()))
        return false;
    // Stops a second died event for a model already at 0.
    if (isDead()) return false;
    ChangeHealth(-damage, output);
    damaged.Raise(output);
    if (isDead()) {
        engine::probe::Count(engine::probe::Event::Death);
        // The elimination reaches the wave before anyone hears of the death.
        if (TowerDefense::Level::LevelManager::instanceExists())
            TowerDefense::Level::LevelManager::instance->nextLevel();
        died.Raise(output);
    }
    return true;
}

HealthChangeInfo Damageable::IncreaseHealth(float health) {
    HealthChangeInfo info{this, currentHealth, currentHealth, nullptr};
    ChangeHealth(health, info);
    healed.Raise(info);
    // Raised by each heal that ends at the maximum, even one that changed nothing.
    if (isAtMaxHealth()) reachedMaxHealth.Raise();
    return info;
}

}  // namespace Core::Health
