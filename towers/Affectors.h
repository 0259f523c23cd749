#pragma once
#include <functional>
#include <string>

#include "economy/CurrencyGainer.h"
#include "health/Alignment.h"
#include "health/Targetable.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/render_data.h"
#include "platform/render/effects.h"
#include "towers/Launchers.h"
#include "towers/RandomAudioSource.h"
#include "towers/Targetter.h"

namespace Core::Health {
class Damager;
}

namespace TowerDefense::Affectors {

// Acts on what is around its owner (a tower's level entity, or an attacking agent).
class Affector : public engine::Component {
public:
    std::string description;
    const Core::Health::IAlignmentProvider* alignment = nullptr;
    int enemyMask = engine::kAllLayers;
    int m_TowerInstanceID = 0;

    virtual void Initialize(const Core::Health::IAlignmentProvider* affectorAlignment, int mask,
                            int id);
    virtual void Initialize(const Core::Health::IAlignmentProvider* affectorAlignment, int id) {
        Initialize(affectorAlignment, engine::kAllLayers, id);
    }
};

// What the range visualisers read.
class ITowerRadiusProvider {
public:
    virtual ~ITowerRadiusProvider() = default;
    virtual float effectRadius() const = 0;
    virtual engine::Color effectColor() const = 0;
    virtual Targetting::Targetter* targetter() const = 0;
};

using Filter = std::function<bool()>;

// Fires its projectile at the tracked target (or every target in range) at fireRate through
// the launcher beside it.
class AttackAffector : public Affector, public ITowerRadiusProvider {
public:
    const engine::Template* projectile = nullptr;  // carries a Damager, maybe a SplashDamager
    Towers::Projectiles::FiringPoints projectilePoints;
    engine::Ref<engine::Transform> epicenter;
    bool isMultiAttack = false;
    float fireRate = 1;  // shots per second
    float fireRateTemp = 0;
    engine::Ref<Towers::RandomAudioSource> randomAudioSource;
    engine::Ref<Targetting::Targetter> towerTargetter;
    engine::Color radiusEffectColor;
    Filter searchCondition;  // not consulted
    Filter fireCondition;    // when set, a shot happens only while it answers true
    engine::Ref<engine::Animator> animatorTurret;
    Towers::Projectiles::ILauncher* m_Launcher = nullptr;
    float m_FireTimer = 0;
    engine::Ref<Core::Health::Targetable> m_TrackingEnemy;

    float searchRate() const;
    void SetSearchRate(float rate);
    Core::Health::Targetable* trackingEnemy() const { return m_TrackingEnemy.get(); }
    const Core::Health::Damager* damagerProjectile() const;
    float GetProjectileDamage() const;

    using Affector::Initialize;
    void Initialize(const Core::Health::IAlignmentProvider* affectorAlignment, int mask,
                    int id) override;
    float effectRadius() const override;
    engine::Color effectColor() const override { return radiusEffectColor; }
    Targetting::Targetter* targetter() const override { return towerTargetter.get(); }
    virtual void SetUpTimers();
    void OnTick() override;
    // The turret animation of an attacking agent's affector: alive, and dying.
    void InitAnimation();
    void DeathAnimation();
    // Compares the squared distances of the two targets to the epicenter.
    int ByDistance(const Core::Health::Targetable* first,
                   const Core::Health::Targetable* second) const;

protected:
    virtual void OnFireTimer();
    virtual void FireProjectile();
    void OnAcquiredTarget(Core::Health::Targetable* target);
    void OnLostTarget();

private:
    engine::Subscription m_AcquiredTargetSub;
    engine::Subscription m_LostTargetSub;
};

// Acts on everything in range (see SlowAffector).
class PassiveAffector : public Affector, public ITowerRadiusProvider {
public:
    engine::Color radiusEffectColor;
    engine::Ref<Targetting::Targetter> towerTargetter;

    float effectRadius() const override;
    engine::Color effectColor() const override { return radiusEffectColor; }
    Targetting::Targetter* targetter() const override { return towerTargetter.get(); }
};

// Produces level currency over time through its gainer.
class CurrencyAffector : public Affector {
public:
    Economy::CurrencyGainer currencyGainer;
    std::string descriptionFormat = "<b>Produces</b> {1} at {2} units per second";
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::ParticleSystem> currencyParticleSystem;

    void OnBeforeFirstTick() override;
    void OnTick() override;
    void OnActivate() override;
    void OnDeactivate() override;

protected:
    void OnCurrencyChanged(Core::Economy::CurrencyChangeInfo info);

private:
    engine::Subscription m_CurrencyChangedSub;
};

}  // namespace TowerDefense::Affectors
