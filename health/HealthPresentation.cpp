/*
 * Shows health to the player as bars, death effects and sounds. The components take a Damageable
 * from their behaviour or through AssignDamageable, subscribe to its events and react in the
 * handlers, so health is not polled each tick. Subscriptions are held as members, and clearing or
 * resetting them ends the listening.
 */
#include "health/HealthPresentation.h"

#include <algorithm>
#include <cstdio>

#include "health/Ballistics.h"
#include "health/Damager.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace Core::Health {

// ---------------------------------------------------------------- DamageableListener

void DamageableListener::OnCreate() {
    // A reference set beforehand wins over the component on the same entity.
    if (!damageableBehaviour) damageableBehaviour = GetComponent<DamageableBehaviour>();
}

void DamageableListener::OnActivate() {
    DamageableBehaviour* b = damageableBehaviour.get();
    // A filled list means the handlers are already attached; subscribing again would run each of
    // them twice per event.
    if (!b || !m_Subs.empty()) return;
    Damageable& d = b->configuration;
    m_Subs.push_back(d.died.Subscribe(this, &DamageableListener::OnDied));
    m_Subs.push_back(d.reachedMaxHealth.Subscribe(this, &DamageableListener::OnReachedMaxHealth));
    m_Subs.push_back(d.healed.Subscribe(this, &DamageableListener::OnHealed));
    m_Subs.push_back(d.damaged.Subscribe(this, &DamageableListener::OnDamaged));
    m_Subs.push_back(d.healthChanged.Subscribe(this, &DamageableListener::OnHealthChanged));
    m_Subs.push_back(b->hit.Subscribe(this, &DamageableListener::OnHit));
}

void DamageableListener::OnDeactivate() {
    // Leaves the list empty, which lets the next OnActivate subscribe again.
    m_Subs.clear();
}

// ---------------------------------------------------------------- HealthVisualizer

void HealthVisualizer::OnCreate() {
    if (DamageableBehaviour* b = damageableBehaviour.get()) AssignDamageable(&b->configuration);
}

void HealthVisualizer::OnBeforeFirstTick() {
    // The camera is looked up once. Without a main camera at this point the bar keeps its own
    // rotation.
    if (engine::Camera* cam = engine::Camera::main()) m_CameraToFace = &cam->transform();
}

void HealthVisualizer::OnTick() {
    // Looks against the camera's view direction rather than at its position, so all bars stay
    // parallel to the screen.
    if (engine::Transform* cam = m_CameraToFace.get())
        transform().SetRotation(Core::Helpers::LookRotation(-cam->forward()));
}

void HealthVisualizer::OnDestroy() {
    m_HealthChangedSub.Reset();
    m_Damageable = nullptr;
}

// The old subscription goes first, so a reassigned bar no longer follows its former model; null
// just detaches. The bar is not redrawn here but on the next healthChanged.
void HealthVisualizer::AssignDamageable(Damageable* damageable) {
    m_HealthChangedSub.Reset();
    m_Damageable = damageable;
    if (m_Damageable)
        m_HealthChangedSub =
            m_Damageable->healthChanged.Subscribe(this, &HealthVisualizer::OnHealthChanged);
}

void HealthVisualizer::OnHealthChanged(HealthChangeInfo) {
    if (m_Damageable) UpdateHealth(m_Damageable->normalisedHealth());
}

// At n = 0.25 the health bar is scaled to 0.25 and the background to 0.75. At n = 1 the entity is
// hidden unless showWhenFull is set.
void HealthVisualizer::UpdateHealth(float n) {
    if (engine::Transform* bar = healthBar.get()) bar->SetLocalScale({n, 1, 1});
    if (engine::Transform* back = backgroundBar.get()) back->SetLocalScale({1 - n, 1, 1});
    SetVisible(n < 1 || showWhenFull);
}

void HealthVisualizer::SetVisible(bool visible) {
    // Switches the whole entity, not just the bars. The health subscription is not reset here,
    // since it is what leads to showing the bar again.
    entity().SetActive(visible);
}

// ---------------------------------------------------------------- DeathEffect

void DeathEffect::OnCreate() {
    if (DamageableBehaviour* b = damageableBehaviour.get()) AssignDamageable(&b->configuration);
}

void DeathEffect::OnDestroy() {
    m_DiedSub.Reset();
    m_Damageable = nullptr;
}

// Resetting before subscribing keeps one death from playing the effect for a former model too.
void DeathEffect::AssignDamageable(Damageable* damageable) {
    m_DiedSub.Reset();
    m_Damageable = damageable;
    if (m_Damageable) m_DiedSub = m_Damageable->died.Subscribe(this, &DeathEffect::OnDied);
}

void DeathEffect::OnDied(HealthChangeInfo) {
    if (!deathParticleSystemTemplate) return;
    // The offset is added in world space, so the entity's rotation does not turn it.
    Core::Health::SpawnPooledEffect(deathParticleSystemTemplate,
                                    transform().position() + deathEffectOffset);
}

// ---------------------------------------------------------------- HealthChangeAudioSource

std::shared_ptr<const engine::AudioClip> HealthChangeSoundSelector::GetClipFromHealthChangeInfo(
    const HealthChangeInfo& info) const {
    // The size has no sign, so a loss and a gain of 12 choose the same sound.
    const float size = info.absHealthDifference();
    // Takes the first threshold that reaches the size, which is the smallest one only if the list
    // is ascending. With 5, 20 and 100, a change of 12 picks 20, and 150 finds none and returns
    // null.
    for (const HealthChangeSound& s : healthChangeSounds)
        if (s.healthChange >= size) return s.sound;
    char text[96];
    std::snprintf(text, sizeof text, "Could not find sound for healthChange of %g", size);
    engine::Log::Info(text);
    return nullptr;
}

// Needed before lookups when the list is not in ascending order. The stable sort keeps equal
// thresholds in their given order, so the earlier one is chosen.
void HealthChangeSoundSelector::Sort() {
    std::stable_sort(healthChangeSounds.begin(), healthChangeSounds.end(),
                     [](const HealthChangeSound& a, const HealthChangeSound& b) {
                         return a.healthChange < b.healthChange;
                     });
}

void HealthChangeAudioSource::OnCreate() {
    m_Source = GetComponent<engine::AudioSource>();
}

void HealthChangeAudioSource::PlaySound() {
    if (engine::AudioSource* s = m_Source.get()) s->Play();
}

void HealthChangeAudioSource::PlayHealthChangeSound(HealthChangeInfo info) {
    engine::AudioSource* s = m_Source.get();
    // The clip is replaced only when one is found; otherwise the source plays the clip it already
    // holds.
    if (soundSelector.isSetUp())
        if (auto clip = soundSelector.GetClipFromHealthChangeInfo(info); clip && s) s->clip = clip;
    if (s) s->Play();
}

}  // namespace Core::Health
