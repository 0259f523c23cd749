#pragma once
#include <memory>
#include <string>
#include <vector>

#include "health/DamageableBehaviour.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace Core::Health {

// Re-raises a damageable's events as hooks that other parts (sounds, effects) can listen to.
class DamageableListener : public engine::Component {
public:
    engine::Ref<DamageableBehaviour> damageableBehaviour;  // the same entity's when empty
    engine::Event<HealthChangeInfo> damaged, healed;
    engine::Event<> died, reachedMaxHealth;
    engine::Event<HealthChangeInfo> healthChanged;
    engine::Event<HitInfo> hit;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

protected:
    void OnDamaged(HealthChangeInfo info) { damaged.Raise(info); }
    void OnHealed(HealthChangeInfo info) { healed.Raise(info); }
    void OnDied(HealthChangeInfo) { died.Raise(); }
    void OnReachedMaxHealth() { reachedMaxHealth.Raise(); }
    void OnHealthChanged(HealthChangeInfo info) { healthChanged.Raise(info); }
    void OnHit(HitInfo info) { hit.Raise(info); }

private:
    std::vector<engine::Subscription> m_Subs;  // empty while not listening
};

// A two-part health bar that faces the camera; hidden while full unless showWhenFull.
class HealthVisualizer : public engine::Component {
public:
    engine::Ref<DamageableBehaviour> damageableBehaviour;
    engine::Ref<engine::Transform> healthBar;
    engine::Ref<engine::Transform> backgroundBar;
    bool showWhenFull = false;
    engine::Ref<engine::Transform> m_CameraToFace;
    Damageable* m_Damageable = nullptr;

    void OnCreate() override;
    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnDestroy() override;
    void AssignDamageable(Damageable* damageable);
    void UpdateHealth(float normalizedHealth);
    void SetVisible(bool visible);

protected:
    void OnHealthChanged(HealthChangeInfo info);

private:
    // The damageable's event owns the other end: whichever goes first, no call dangles.
    engine::Subscription m_HealthChangedSub;
};

// A pooled particle burst where the damageable died.
class DeathEffect : public engine::Component {
public:
    engine::Ref<DamageableBehaviour> damageableBehaviour;
    const engine::Template* deathParticleSystemTemplate = nullptr;
    glm::vec3 deathEffectOffset{0.0f};
    Damageable* m_Damageable = nullptr;

    void OnCreate() override;
    void OnDestroy() override;
    void AssignDamageable(Damageable* damageable);

protected:
    void OnDied(HealthChangeInfo info);

private:
    engine::Subscription m_DiedSub;
};

struct HealthChangeSound {
    float healthChange = 0;
    std::shared_ptr<const engine::AudioClip> sound;
};

class HealthChangeSoundSelector {
public:
    std::vector<HealthChangeSound> healthChangeSounds;
    bool isSetUp() const { return !healthChangeSounds.empty(); }
    // The first sound whose threshold reaches the size of the change; none (and a log line)
    // when no threshold does.
    std::shared_ptr<const engine::AudioClip> GetClipFromHealthChangeInfo(
        const HealthChangeInfo& info) const;
    void Sort();
};

// Plays a sound chosen by the size of a health change (reached through a listener's hooks).
class HealthChangeAudioSource : public engine::Component {
public:
    HealthChangeSoundSelector soundSelector;
    engine::Ref<engine::AudioSource> m_Source;

    void OnCreate() override;
    virtual void PlaySound();
    virtual void PlayHealthChangeSound(HealthChangeInfo info);
};

}  // namespace Core::Health
