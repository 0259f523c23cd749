#pragma once
#include <memory>
#include <vector>

#include "foundations/Timer.h"
#include "health/Targetable.h"
#include "level/LevelState.h"
#include "platform/core/engine.h"
#include "platform/render/effects.h"

namespace TowerDefense::Towers::Projectiles {

using FiringPoints = std::vector<engine::Ref<engine::Transform>>;
using TargetList = std::vector<engine::Ref<Core::Health::Targetable>>;

// Turns a request to fire at a target into a shot.
class ILauncher {
public:
    virtual ~ILauncher() = default;
    // attack: the shot copy to fire.
    virtual void Launch(Core::Health::Targetable* enemy, engine::Entity* attack,
                        engine::Transform* firingPoint, int id) = 0;
    // attack: the shot template; a copy leaves from a random firing point.
    virtual void Launch(Core::Health::Targetable* enemy, const engine::Template* attack,
                        const FiringPoints& firingPoints, int id) = 0;
    // One copy per enemy, the firing points taken in turn.
    virtual void Launch(const TargetList& enemies, const engine::Template* attack,
                        const FiringPoints& firingPoints, int id) = 0;
};

// The shared forms. Without firing points the launcher's own transform serves as one.
class Launcher : public engine::Component, public ILauncher {
public:
    // The muzzle effect: moved to the muzzle, turned to the aim point and played.
    engine::Ref<engine::ParticleSystem> fireParticleSystem;

    using ILauncher::Launch;
    void Launch(Core::Health::Targetable* enemy, const engine::Template* attack,
                const FiringPoints& firingPoints, int id) override;
    void Launch(const TargetList& enemies, const engine::Template* attack,
                const FiringPoints& firingPoints, int id) override;

    engine::Transform* GetRandomTransform(const FiringPoints& launchPoints);
    static void PlayParticles(engine::ParticleSystem* particleSystem, const glm::vec3& origin,
                              const glm::vec3& lookPosition);

protected:
    // A pooled copy of the shot, or null when none can be had.
    virtual engine::Entity* TakeCopy(const engine::Template& attack);
    engine::Transform* PointAt(const FiringPoints& points, size_t index);
};

// Arcing shots, aimed ahead of moving targets.
class BallisticLauncher : public Launcher {
public:
    using Launcher::Launch;
    void Launch(Core::Health::Targetable* enemy, engine::Entity* projectile,
                engine::Transform* firingPoint, int id) override;
};

// Delayed instant hits.
class HitscanLauncher : public Launcher {
public:
    using Launcher::Launch;
    void Launch(Core::Health::Targetable* enemy, engine::Entity* attack,
                engine::Transform* firingPoint, int id) override;
};

// Homing shots, aimed ahead of moving targets.
class HomingLauncher : public Launcher {
public:
    using Launcher::Launch;
    void Launch(Core::Health::Targetable* enemy, engine::Entity* attack,
                engine::Transform* firingPoint, int id) override;
};

// The super tower's: homing shots leaving along the turret, tilted upwards; a tower life span
// that is set up but never runs out.
class SuperTowerLauncher : public HomingLauncher {
public:
    float towerLifeSpan = 10;
    float fireVectorXRotationAdjustment = 45;
    engine::Event<> death;
    std::unique_ptr<Core::Utilities::Timer> m_LifeTimer;

    using HomingLauncher::Launch;
    void Launch(const TargetList& enemies, const engine::Template* attack,
                const FiringPoints& firingPoints, int id) override;
    void Launch(Core::Health::Targetable* enemy, engine::Entity* attack,
                engine::Transform* firingPoint, int id) override;

    void OnActivate() override;
    void OnDeactivate() override;

protected:
    void OnLevelStateChanged(Level::LevelState previous, Level::LevelState current);
    void OnLifeTimerElapsed() {}
    void StartLifeTimer();
    engine::Subscription m_LevelStateSub;
};

}  // namespace TowerDefense::Towers::Projectiles
