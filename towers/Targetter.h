#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "health/Alignment.h"
#include "health/Targetable.h"
#include "platform/physics/physics.h"

namespace TowerDefense::Targetting {

// Keeps the valid targets inside its trigger volume (in order of entry), picks the nearest at
// its search rate and aims the turret at it, or lets the turret idle-spin.
//
// Targets leave the list when they exit the volume, when they raise their removed event (death
// or despawn) and when a search finds them destroyed or dead. The physics world reports no
// exit for a target that is deactivated or destroyed inside the volume, so removal rests on
// the last two.
class Targetter : public engine::Component {
public:
    using Targetable = Core::Health::Targetable;

    engine::Event<Targetable*> targetEntersRange;
    engine::Event<Targetable*> targetExitsRange;
    engine::Event<Targetable*> acquiredTarget;
    engine::Event<> lostTarget;

    engine::Ref<engine::Transform> turret;
    glm::vec2 turretXRotationRange{0.0f, 359.0f};
    bool onlyYTurretRotation = false;
    float searchRate = 0;
    float idleRotationSpeed = 39;
    float idleCorrectionTime = 2;
    engine::Ref<engine::Collider> attachedCollider;  // the range volume: a sphere or capsule
    float idleWaitTime = 2;
    std::vector<engine::Ref<Targetable>> m_TargetsInRange;
    float m_SearchTimer = 0;
    float m_WaitTimer = 0;
    engine::Ref<Targetable> m_CurrrentTargetable;
    float m_XRotationCorrectionTime = 0;
    bool m_HadTarget = false;
    float m_CurrentRotationSpeed = 0;
    bool isActivation = true;
    const Core::Health::IAlignmentProvider* alignment = nullptr;

    float effectRadius() const;
    // Resizes the range volume (a sphere's or capsule's radius; nothing for another shape), so
    // that what the targetter finds and the ring drawn from effectRadius stay one.
    void SetEffectRadius(float radius);
    Targetable* GetTarget() const { return m_CurrrentTargetable.get(); }
    std::vector<engine::Ref<Targetable>>& GetAllTargets() { return m_TargetsInRange; }
    void ResetTargetter();
    static float Wrap180(float angle);

    virtual bool IsTargetableValid(const Targetable* targetable) const;
    void OnTriggerExit(engine::Collider& other) override;
    void OnTriggerEnter(engine::Collider& other) override;
    virtual Targetable* GetNearestTargetable();
    void OnBeforeFirstTick() override;
    void OnTick() override;

protected:
    virtual void AimTurret();
    void OnTargetRemoved(Core::Health::DamageableBehaviour* target);
    std::vector<engine::Ref<Targetable>>::iterator FindInRange(const Targetable* t);
};

}  // namespace TowerDefense::Targetting
