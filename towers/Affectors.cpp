/*
 * Makes towers act on their surroundings, by firing projectiles at enemies or by earning currency
 * over time. An attack affector is set up through Initialize, which readies the fire timer and
 * launcher and subscribes to the targetter; from then on the targetter's events set and clear the
 * tracked enemy. Ticks run the timer down, and once it has run out with an enemy tracked, the shot
 * passes the optional fire condition and goes to the launcher. A currency affector ticks its
 * gainer instead, and answers the gainer's change event with sound and particles while subscribed.
 */
#include "towers/Affectors.h"

#include <limits>

#include "health/Damager.h"
#include "health/SplashDamager.h"
#include "level/LevelManager.h"

namespace TowerDefense::Affectors {

using Core::Health::Targetable;

void Affector::Initialize(const Core::Health::IAlignmentProvider* affectorAlignment, int mask,
                          int id) {
    alignment = affectorAlignment;
    enemyMask = mask;
    m_TowerInstanceID = id;
}

// ---------------------------------------------------------------- AttackAffector

float AttackAffector::searchRate() const {
    const Targetting::Targetter* t = towerTargetter.get();
    return t ? t->searchRate : 0.0f;
}

void AttackAffector::SetSearchRate(float rate) {
    if (Targetting::Targetter* t = towerTargetter.get()) t->searchRate = rate;
}

const Core::Health::Damager* AttackAffector::damagerProjectile() const {
    return projectile ? projectile->GetPrototypeComponent<Core::Health::Damager>() : nullptr;
}

// Adds splash and direct damage read from the projectile's prototype, so no shot need exist. A
// missing component counts as 0: splash 4 and direct 10 give 14, splash alone gives 4.
float AttackAffector::GetProjectileDamage() const {
    float splash = 0;
    if (projectile)
        if (const auto* s = projectile->GetPrototypeComponent<Core::Health::SplashDamager>())
            splash = s->damageAmount;
    const auto* d = damagerProjectile();
    return splash + (d ? d->damage : 0.0f);
}

float AttackAffector::effectRadius() const {
    const Targetting::Targetter* t = towerTargetter.get();
    return t ? t->effectRadius() : 0.0f;
}

void AttackAffector::Initialize(const Core::Health::IAlignmentProvider* affectorAlignment, int mask,
                                int id) {
    fireRateTemp = fireRate;
    Affector::Initialize(affectorAlignment, mask, id);
    SetUpTimers();
    Targetting::Targetter* t = towerTargetter.get();
    // Without a targetter no target events arrive, so OnTick has no enemy to fire at.
    if (!t) return;
    t->ResetTargetter();
    t->alignment = affectorAlignment;
    m_AcquiredTargetSub = t->acquiredTarget.Subscribe(this, &AttackAffector::OnAcquiredTarget);
    m_LostTargetSub = t->lostTarget.Subscribe(this, &AttackAffector::OnLostTarget);
}

void AttackAffector::SetUpTimers() {
    // fireRate is in shots per second, so 2 gives 0.5 s between shots. Zero or less gives
    // infinity, which no tick can run down.
    m_FireTimer = fireRate > 0 ? 1 / fireRate : std::numeric_limits<float>::infinity();
    m_Launcher = GetComponent<Towers::Projectiles::ILauncher>();
}

void AttackAffector::OnAcquiredTarget(Targetable* target) {
    m_TrackingEnemy = target;
}

void AttackAffector::OnLostTarget() {
    m_TrackingEnemy = nullptr;
}

// The timer runs down even with no enemy, so a target acquired after a long wait is shot at on the
// next tick. It restarts from the full interval, dropping any overshoot.
void AttackAffector::OnTick() {
    m_FireTimer -= engine::Time::deltaTime();
    if (m_TrackingEnemy && m_FireTimer <= 0) {
        OnFireTimer();
        m_FireTimer = fireRate > 0 ? 1 / fireRate : std::numeric_limits<float>::infinity();
    }
}

void AttackAffector::OnFireTimer() {
    // A refused shot still costs a whole interval, since OnTick restarts the timer either way.
    if (fireCondition && !fireCondition()) return;
    FireProjectile();
}

void AttackAffector::FireProjectile() {
    Targetable* enemy = m_TrackingEnemy.get();
    if (!enemy || !m_Launcher) return;
    if (isMultiAttack) {
        if (Targetting::Targetter* t = towerTargetter.get())
            m_Launcher->Launch(t->m_TargetsInRange, projectile, projectilePoints,
                               m_TowerInstanceID);
    } else {
        m_Launcher->Launch(enemy, projectile, projectilePoints, m_TowerInstanceID);
    }
    if (Towers::RandomAudioSource* audio = randomAudioSource.get()) audio->PlayRandomClip();
    if (engine::Animator* animator = animatorTurret.get()) animator->SetTrigger("attack");
}

void AttackAffector::InitAnimation() {
    if (engine::Animator* animator = animatorTurret.get()) {
        animator->SetBool("Die", false);
        animator->SetBool("idle", true);
    }
}

void AttackAffector::DeathAnimation() {
    if (engine::Animator* animator = animatorTurret.get()) {
        animator->SetBool("Die", true);
        animator->SetBool("idle", false);
    }
}

// Three-way comparison that puts the nearer target first. Squared lengths give the same order
// without a root: distances 3 and 4 compare as 9 and 16, giving -1. Both pointers must be
// non-null.
int AttackAffector::ByDistance(const Targetable* first, const Targetable* second) const {
    const glm::vec3 centre = epicenter ? epicenter->position() : transform().position();
    const glm::vec3 a = first->position() - centre;
    const glm::vec3 b = second->position() - centre;
    const float da = glm::dot(a, a), db = glm::dot(b, b);
    return da < db ? -1 : (da > db ? 1 : 0);
}

// ---------------------------------------------------------------- others

float PassiveAffector::effectRadius() const {
    const Targetting::Targetter* t = towerTargetter.get();
    return t ? t->effectRadius() : 0.0f;
}

void CurrencyAffector::OnBeforeFirstTick() {
    if (Level::LevelManager::instanceExists())
        currencyGainer.currency = Level::LevelManager::instance->currency.get();
    currencyGainer.UpdateGainRate(currencyGainer.constantCurrencyGainRate);
}

void CurrencyAffector::OnTick() {
    currencyGainer.Tick(engine::Time::deltaTime());
}

void CurrencyAffector::OnActivate() {
    m_CurrencyChangedSub =
        currencyGainer.currencyChanged.Subscribe(this, &CurrencyAffector::OnCurrencyChanged);
}

// Dropping the subscription keeps sound and particles quiet until OnActivate subscribes again.
void CurrencyAffector::OnDeactivate() {
    m_CurrencyChangedSub.Reset();
}

}  // namespace TowerDefense::Affectors

namespace TowerDefense::Affectors {

void CurrencyAffector::OnCurrencyChanged(Core::Economy::CurrencyChangeInfo) {
    if (engine::AudioSource* sound = audioSource.get()) sound->Play();
    if (engine::ParticleSystem* fx = currencyParticleSystem.get()) fx->Play();
}

}  // namespace TowerDefense::Affectors
