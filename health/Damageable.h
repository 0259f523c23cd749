/*
 * Declares the health model and the records its events carry. A change produces a HealthChangeInfo
 * with the values before and after; HitInfo joins such a record to a point in space. Listeners get
 * the records through the events of Damageable, which has no position of its own.
 */
#pragma once
#include <glm/glm.hpp>

#include "health/Alignment.h"
#include "platform/core/event.h"

namespace Core::Health {

class Damageable;

// The difference is negative for damage and positive for healing: 80 to 65 gives -15, with an
// absolute value of 15. The pointers are plain references and keep nothing alive.
struct HealthChangeInfo {
    Damageable* damageable = nullptr;
    float oldHealth = 0;
    float newHealth = 0;
    // Stays null for healing and SetHealth, and for damage that names no side.
    const IAlignmentProvider* damageAlignment = nullptr;

    float healthDifference() const { return newHealth - oldHealth; }
    float absHealthDifference() const;
};

struct HitInfo {
    HitInfo() = default;
    HitInfo(const HealthChangeInfo& info, const glm::vec3& point)
        : m_HealthChangeInfo(info), m_DamagePoint(point) {}
    const HealthChangeInfo& healthChangeInfo() const { return m_HealthChangeInfo; }
    const glm::vec3& damagePoint() const { return m_DamagePoint; }

    HealthChangeInfo m_HealthChangeInfo;
    glm::vec3 m_DamagePoint{0.0f};
};

// A health model. Values carry a thousands exponent (m_magnitude) that callers convert damage
// into before they call TakeDamage.
class Damageable {
public:
    virtual ~Damageable() = default;

    float maxHealth = 100;
    float startingHealth = 100;
    const IAlignmentProvider* alignment = nullptr;
    float currentHealth = 0;
    int m_magnitude = 0;

    // Comes from IncreaseHealth alone; Init and SetHealth can fill the health without it.
    engine::Event<> reachedMaxHealth;
    // One killing hit raises healthChanged, then damaged, then died.
    engine::Event<HealthChangeInfo> damaged, healed, died, healthChanged;

    float normalisedHealth();
    const IAlignmentProvider* alignmentProvider() const { return alignment; }
    bool isDead() const { return currentHealth <= 0; }
    bool isAtMaxHealth() const;

    virtual void Init();
    void SetMaxHealth(float health, int magnitude);
    void SetMaxHealth(float health, float newStartingHealth);
    void SetHealth(float health);
    bool TakeDamage(float damage, const IAlignmentProvider* damageAlignment,
                    HealthChangeInfo& output);
    HealthChangeInfo IncreaseHealth(float health);

protected:
    // Overwrites the health values in info but not its damageable or alignment, so callers set
    // those first.
    void ChangeHealth(float increment, HealthChangeInfo& info);
};

}  // namespace Core::Health
