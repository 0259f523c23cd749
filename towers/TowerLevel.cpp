/*
 * Works on a tower level through the affectors found on its entity and descendants. Affectors()
 * runs that search once and in the same pass records the authored fire rates and range radii,
 * which the two RestoreAuthored methods write back. The other methods reach the affectors through
 * it, so the recording comes before a change made here. Fire rate has two layers: a lasting one
 * that also moves fireRateTemp, and a passing one that RecoveryTowerFireRate undoes from it.
 */
#include "towers/TowerLevel.h"

#include "health/Damager.h"
#include "towers/Affectors.h"
#include "towers/Targetter.h"
#include "towers/Tower.h"

namespace TowerDefense::Towers {

using Affectors::AttackAffector;

namespace {

// The attack affectors whose projectile carries a damager: the ones that shoot for damage.
template <typename Fn>
void ForEachDamagingAttack(const std::vector<engine::Ref<Affectors::Affector>>& affectors, Fn fn) {
    for (const auto& ref : affectors) {
        // The cast yields null for an empty reference as well as for another kind of affector, so
        // both are skipped by the one test below.
        auto* attack = dynamic_cast<AttackAffector*>(ref.get());
        if (attack && attack->damagerProjectile()) fn(*attack);
    }
}

}  // namespace

// Rebuilds the cache when ForgetAffectors has cleared the flag. Whatever rates and radii are in
// force at that moment become the authored ones, so restore them before forgetting if buffs are
// applied.
const std::vector<engine::Ref<Affectors::Affector>>& TowerLevel::Affectors() {
    if (!m_AffectorsFound) {
        m_Affectors.clear();
        std::vector<Affectors::Affector*> found;
        entity().GetComponentsInChildren(found, true);
        for (auto* a : found) m_Affectors.emplace_back(a);
        // Filled by the same filtered walk that RestoreAuthoredFireRates uses, so position i means
        // the same attack in both. Changing the filter or the order in one place would hand rates
        // to the wrong attack.
        m_AuthoredFireRates.clear();
        ForEachDamagingAttack(m_Affectors,
                              [&](AttackAffector& a) { m_AuthoredFireRates.push_back(a.fireRate); });
        m_AuthoredRadii.clear();
        for (const auto& ref : m_Affectors) {
            auto* provider = dynamic_cast<Affectors::ITowerRadiusProvider*>(ref.get());
            Targetting::Targetter* t = provider ? provider->targetter() : nullptr;
            if (!t) continue;
            bool known = false;
            // Two providers sharing a targetter must leave one entry, or a range buff would hit it
            // twice: radius 10 with p 0.5 would end at 22.5 instead of 15.
            for (const auto& [seen, radius] : m_AuthoredRadii) known = known || seen.get() == t;
            if (!known) m_AuthoredRadii.emplace_back(t, t->effectRadius());
        }
        m_AffectorsFound = true;
    }
    return m_Affectors;
}

// A null tower is accepted: the affectors then get id 0, and Kill finds no parent and does
// nothing.
void TowerLevel::Initialize(Tower* tower, int enemyMask,
                            const Core::Health::IAlignmentProvider* alignment) {
    mask = enemyMask;
    const int id = tower ? tower->towerInstanceID() : 0;
    for (const auto& ref : Affectors())
        if (Affectors::Affector* a = ref.get()) a->Initialize(alignment, mask, id);
    m_ParentTower = tower;
}

// An attack's targetter has its own activation flag, which is switched together with the affector.
void TowerLevel::SetAffectorState(bool state) {
    for (const auto& ref : Affectors()) {
        Affectors::Affector* a = ref.get();
        if (!a) continue;
        a->SetEnabled(state);
        if (auto* attack = dynamic_cast<AttackAffector*>(a))
            if (auto* targetter = attack->towerTargetter.get()) targetter->isActivation = state;
    }
}

void TowerLevel::SwitchingAction(const std::string& trigger) {
    for (const auto& ref : Affectors())
        if (auto* attack = dynamic_cast<AttackAffector*>(ref.get()))
            if (auto* animator = attack->animatorTurret.get()) animator->SetTrigger(trigger);
}

// The pointers are borrowed from the affectors and must not outlive them. Providers that share a
// targetter are all listed here, unlike in the radius records.
std::vector<Affectors::ITowerRadiusProvider*> TowerLevel::GetRadiusVisualizers() {
    std::vector<Affectors::ITowerRadiusProvider*> out;
    for (const auto& ref : Affectors())
        if (auto* provider = dynamic_cast<Affectors::ITowerRadiusProvider*>(ref.get()))
            out.push_back(provider);
    return out;
}

// Sums damage times rate per attack: 10 at 2 and 5 at 1 give 25.
float TowerLevel::GetTowerDps() {
    float dps = 0;
    ForEachDamagingAttack(Affectors(),
                          [&](AttackAffector& a) { dps += a.GetProjectileDamage() * a.fireRate; });
    return dps;
}

float TowerLevel::GetTowerFireRate() {
    float rate = 0;
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) { rate += a.fireRate; });
    return rate;
}

float TowerLevel::GetTowerDamage() {
    float damage = 0;
    ForEachDamagingAttack(Affectors(),
                          [&](AttackAffector& a) { damage += a.damagerProjectile()->damage; });
    return damage;
}

// Leaves fireRateTemp alone, which is what lets RecoveryTowerFireRate undo it: a rate of 2
// promoted by 1.5 becomes 3, then returns to 2.
void TowerLevel::PromoteTowerFireRate(float f) {
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) { a.fireRate *= f; });
}

void TowerLevel::RecoveryTowerFireRate() {
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) { a.fireRate = a.fireRateTemp; });
}

// Here p is a share to add, not a factor, and calls compound: 2 with p 0.5 gives 3, and again
// gives 4.5. Call RestoreAuthoredFireRates first to apply a fresh total.
void TowerLevel::SetTowerFireRate(float p) {
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) {
        a.fireRate = a.fireRate + a.fireRate * p;
        a.fireRateTemp = a.fireRate;
    });
}

// A range badge widens the volume that finds the targets, which is also the radius the range
// ring draws: every radius provider's targetter, once, as the fire rate grows (r + r x p).
void TowerLevel::SetTowerEffectRadius(float p) {
    // Called for its side effect: it fills m_AuthoredRadii, which would otherwise be empty on
    // first use.
    Affectors();
    for (const auto& [ref, authored] : m_AuthoredRadii)
        if (Targetting::Targetter* t = ref.get()) {
            const float r = t->effectRadius();
            t->SetEffectRadius(r + r * p);
        }
}

void TowerLevel::RestoreAuthoredRadii() {
    Affectors();
    for (const auto& [ref, authored] : m_AuthoredRadii)
        if (Targetting::Targetter* t = ref.get()) t->SetEffectRadius(authored);
}

void TowerLevel::RestoreAuthoredFireRates() {
    size_t i = 0;
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) {
        // Both fields are reset, so a later RecoveryTowerFireRate cannot bring a buffed rate back.
        // The bound leaves attacks without a recorded rate untouched.
        if (i < m_AuthoredFireRates.size()) a.fireRate = a.fireRateTemp = m_AuthoredFireRates[i];
        ++i;
    });
}

void TowerLevel::SetAffectorDamage(float d) {
    // Damage comes from the profile per hit; the damagers' own values are what it is based on.
    ForEachDamagingAttack(Affectors(), [&](AttackAffector& a) {
        if (auto* damager = const_cast<Core::Health::Damager*>(a.damagerProjectile()))
            damager->SetDamage(d);
    });
}

void TowerLevel::Kill() {
    if (Tower* tower = m_ParentTower.get()) tower->Kill();
}

void TowerLevel::OnBeforeFirstTick() {
    if (buildEffectTemplate) engine::Engine::instance().Instantiate(*buildEffectTemplate, &transform());
}

}  // namespace TowerDefense::Towers
