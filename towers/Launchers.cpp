/*
 * Turns requests to fire into moving or instant shots. The forms that receive a template take a
 * pooled copy, choose a firing point and hand both to the virtual form for a copy, which each kind
 * of launcher overrides to aim, fire, pass on the tower id and play the muzzle effect. Homing
 * kinds share one aiming helper. The super tower differs by firing one shot per target list and by
 * tying a life timer to the level's state.
 */
#include "towers/Launchers.h"

#include "foundations/Exceptions.h"
#include "foundations/Poolable.h"
#include "health/Ballistics.h"
#include "health/Damager.h"
#include "health/HitscanAttack.h"
#include "health/Projectiles.h"
#include "level/LevelManager.h"
#include "platform/core/frame_probe.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "towers/Affectors.h"
#include "towers/Targetter.h"

namespace TowerDefense::Towers::Projectiles {

using Core::Health::Damager;
using Core::Health::Targetable;
using Core::Helpers::BallisticFireMode;
using Core::Helpers::Ballistics;

namespace {
void StampTower(engine::Entity& shot, int id) {
    if (Damager* d = shot.GetComponent<Damager>()) d->SetTowerInstanceID(id);
}

// The homing shot of the copy, locked on the enemy, with its firing and leading points; null
// (after logging when the copy has no homing shot) when there is nothing to fire.
Core::Projectiles::HomingLinearProjectile* AimHomingShot(Targetable* enemy, engine::Entity* attack,
                                                         engine::Transform* firingPoint,
                                                         glm::vec3& fire, glm::vec3& aim) {
    // Each early return leaves fire and aim unwritten, so callers must test the result before they
    // read either. The homing target is set here, before the caller fires the shot.
    if (!attack) return nullptr;
    auto* p = attack->GetComponent<Core::Projectiles::HomingLinearProjectile>();
    if (!p) {
        engine::Log::Error("No HomingLinearProjectile attached to attack object");
        return nullptr;
    }
    if (!enemy || !firingPoint) return nullptr;
    fire = firingPoint->position();
    aim = Ballistics::CalculateLinearLeadingTargetPoint(fire, enemy->position(), enemy->velocity(),
                                                        p->startSpeed, p->acceleration, 2);
    p->SetHomingTarget(enemy);
    return p;
}
}  // namespace

// ---------------------------------------------------------------- shared forms

engine::Entity* Launcher::TakeCopy(const engine::Template& attack) {
    // Only the pool's InvalidOperationException becomes null, which callers take as no shot this
    // time; other exceptions pass through.
    try {
        return Core::Utilities::Poolable::TryGetPoolable(attack);
    } catch (const Core::Utilities::InvalidOperationException&) {
        return nullptr;  // the pool could not grow
    }
}

// Never answers null: an empty list or a destroyed point falls back to the launcher's own
// transform. The index wraps, so with 3 points index 4 takes point 1.
engine::Transform* Launcher::PointAt(const FiringPoints& points, size_t index) {
    if (points.empty()) return &transform();
    engine::Transform* t = points[index % points.size()].get();
    return t ? t : &transform();
}

engine::Transform* Launcher::GetRandomTransform(const FiringPoints& launchPoints) {
    if (launchPoints.empty()) return &transform();
    // Going through PointAt gives a drawn point that has been destroyed the same fallback.
    return PointAt(launchPoints, static_cast<size_t>(engine::Random::Range(
                                     0, static_cast<int>(launchPoints.size()))));
}

void Launcher::Launch(Targetable* enemy, const engine::Template* attack,
                      const FiringPoints& firingPoints, int id) {
    // Tested before a copy is taken, so a request without a target leaves the pool untouched.
    if (!attack || !enemy) return;
    engine::Entity* copy = TakeCopy(*attack);
    if (!copy) return;
    engine::probe::Count(engine::probe::Event::Launch);
    // Resolves to the derived kind's override for a ready copy.
    Launch(enemy, copy, GetRandomTransform(firingPoints), id);
}

void Launcher::Launch(const TargetList& enemies, const engine::Template* attack,
                      const FiringPoints& firingPoints, int id) {
    if (!attack) return;
    // The list is the targetter's live one: the shots may change it.
    const size_t count = enemies.size();
    size_t k = 0;
    // The count from before the first shot keeps a growing list from lengthening the volley, and
    // the live size is read again on each pass so that a shrunk list is not indexed past its end.
    for (size_t i = 0; i < count && i < enemies.size(); ++i, ++k) {
        Targetable* enemy = enemies[i].get();
        // A destroyed target is passed over before a copy is taken for it. Its turn at the firing
        // points is still used up, since k advances with i.
        if (!enemy) continue;
        engine::Entity* copy = TakeCopy(*attack);
        // When no copy can be had the rest of the volley is dropped, not just this shot.
        if (!copy) return;
        engine::probe::Count(engine::probe::Event::Launch);
        Launch(enemy, copy, PointAt(firingPoints, k), id);
    }
}

void Launcher::PlayParticles(engine::ParticleSystem* particleSystem, const glm::vec3& origin,
                             const glm::vec3& lookPosition) {
    if (!particleSystem) return;
    // The position must be set before LookAt, because the rotation is worked out from where the
    // effect stands.
    particleSystem->transform().SetPosition(origin);
    particleSystem->transform().LookAt(lookPosition);
    particleSystem->Play();
}

// ---------------------------------------------------------------- kinds

void BallisticLauncher::Launch(Targetable* enemy, engine::Entity* projectile,
                               engine::Transform* firingPoint, int id) {
    if (!projectile) return;
    auto* p = projectile->GetComponent<Core::Projectiles::BallisticProjectile>();
    if (!p) {
        engine::Log::Error("No ballistic projectile attached to projectile");
        // A pooled copy goes back to its pool: destroyed outright it would leave its pool
        // holding a dangling item.
        auto* poolable = projectile->GetComponent<Core::Utilities::Poolable>();
        if (poolable && poolable->pool) {
            Core::Utilities::Poolable::TryPool(projectile);
        } else {
            engine::Engine::instance().DestroyImmediate(projectile);
        }
        return;
    }
    if (!enemy || !firingPoint) return;
    // Firing point, target and velocity are read once, so the aim, the shot and the muzzle effect
    // all use the same values.
    const glm::vec3 fire = firingPoint->position();
    const glm::vec3 target = enemy->position();
    const glm::vec3 velocity = enemy->velocity();
    // The shot flies with the gravity's magnitude. The angle form needs that magnitude to find
    // the leading point (with the signed gravity it finds no launch speed and answers the world
    // origin); the speed form keeps the signed vertical gravity it has always led with.
    const float signedGravity = engine::Physics::gravity().y;
    const glm::vec3 aim =
        p->fireMode == BallisticFireMode::UseLaunchAngle
            ? Ballistics::CalculateBallisticLeadingTargetPointWithAngle(
                  fire, target, velocity, p->firingAngle, p->arcPreference, Ballistics::Gravity(),
                  4)
            : Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
                  fire, target, velocity, p->startSpeed, p->arcPreference, signedGravity, 4);
    p->FireAtPoint(fire, aim);
    // The shot is told to ignore the level's environment colliders; without a level there are none
    // to name.
    if (Level::LevelManager::instanceExists())
        p->IgnoreCollision(Level::LevelManager::instance->environmentColliders);
    StampTower(*projectile, id);
    PlayParticles(fireParticleSystem.get(), fire, aim);
}

void HitscanLauncher::Launch(Targetable* enemy, engine::Entity* attack,
                             engine::Transform* firingPoint, int id) {
    if (!attack || !firingPoint) return;
    auto* h = attack->GetComponent<HitscanAttack>();
    if (!h) return;
    const glm::vec3 fire = firingPoint->position();
    attack->transform().SetPosition(fire);
    // The hit is left to the HitscanAttack, which gets the tower id directly instead of through
    // StampTower. A null enemy is handed on as it is, and only the muzzle effect, which needs a
    // point to face, is skipped.
    h->AttackEnemy(fire, enemy, id);
    if (enemy) PlayParticles(fireParticleSystem.get(), fire, enemy->position());
}

void HomingLauncher::Launch(Targetable* enemy, engine::Entity* attack,
                            engine::Transform* firingPoint, int id) {
    glm::vec3 fire, aim;
    auto* p = AimHomingShot(enemy, attack, firingPoint, fire, aim);
    // fire and aim hold values only past this test.
    if (!p) return;
    p->FireAtPoint(fire, aim);
    StampTower(*attack, id);
    PlayParticles(fireParticleSystem.get(), fire, aim);
}

// ---------------------------------------------------------------- super tower

void SuperTowerLauncher::Launch(const TargetList& enemies, const engine::Template* attack,
                                const FiringPoints& firingPoints, int id) {
    // Replaces the volley of the shared form with a single shot at one random entry. The empty
    // list must be ruled out first, as there would be no valid index to draw.
    if (!attack || enemies.empty()) return;
    engine::Entity* copy = TakeCopy(*attack);
    if (!copy) return;
    Targetable* enemy =
        enemies[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(enemies.size())))]
            .get();
    if (!enemy) {
        // The pick was destroyed since the list last pruned it: a copy left out unfired would
        // stand live where it was taken and hurt whatever walks into it.
        Core::Utilities::Poolable::TryPool(copy);
        return;
    }
    Launch(enemy, copy, GetRandomTransform(firingPoints), id);
}

void SuperTowerLauncher::Launch(Targetable* enemy, engine::Entity* attack,
                                engine::Transform* firingPoint, int id) {
    // The lead point only turns the muzzle effect here. The shot itself leaves along the tilted
    // turret direction and relies on the homing target set by AimHomingShot to reach the enemy.
    glm::vec3 fire, aim;
    auto* p = AimHomingShot(enemy, attack, firingPoint, fire, aim);
    if (!p) return;
    // The launcher's own forward serves when there is no affector, targetter or turret to ask.
    glm::vec3 forward = transform().forward();
    if (auto* affector = GetComponent<Affectors::AttackAffector>())
        if (Targetting::Targetter* t = affector->towerTargetter.get())
            if (engine::Transform* turret = t->turret.get()) forward = turret->forward();
    // Forward cross up is a horizontal axis about which a positive angle lifts the shot. Forward
    // (0, 0, 1) gives the axis (-1, 0, 0), and 45 degrees turns it into about (0, 0.71, 0.71).
    const glm::vec3 axis = glm::cross(forward, glm::vec3(0, 1, 0));
    glm::vec3 direction = forward;
    // A forward that points straight up or down gives an axis of almost no length, which cannot be
    // normalised; the shot then keeps the untilted direction.
    if (glm::dot(axis, axis) > 1e-12f)
        direction =
            glm::angleAxis(glm::radians(fireVectorXRotationAdjustment), glm::normalize(axis)) *
            forward;
    p->FireInDirection(fire, direction);
    StampTower(*attack, id);
    PlayParticles(fireParticleSystem.get(), fire, aim);
}

void SuperTowerLauncher::StartLifeTimer() {
    // Assigning drops any earlier timer, so the span starts afresh. The callback holds a bare
    // this, which relies on the launcher owning the timer.
    m_LifeTimer =
        std::make_unique<Core::Utilities::Timer>(towerLifeSpan, [this] { OnLifeTimerElapsed(); });
}

void SuperTowerLauncher::OnActivate() {
    if (!Level::LevelManager::instanceExists()) return;
    Level::LevelManager& level = *Level::LevelManager::instance;
    // A tower activated while enemies are spawning, or after the last has spawned, starts its
    // timer at once. In other states it waits for the level to report one of those two.
    if (level.levelState != Level::LevelState::SpawningEnemies &&
        level.levelState != Level::LevelState::AllEnemiesSpawned) {
        m_LevelStateSub =
            level.levelStateChanged.Subscribe(this, &SuperTowerLauncher::OnLevelStateChanged);
    } else {
        StartLifeTimer();
    }
}

void SuperTowerLauncher::OnDeactivate() {
    // Ends the wait for the level's state; a timer already made is kept.
    m_LevelStateSub.Reset();
}

void SuperTowerLauncher::OnLevelStateChanged(Level::LevelState, Level::LevelState current) {
    // The subscription stays after a match, so going from SpawningEnemies to AllEnemiesSpawned
    // makes a new timer.
    if (current == Level::LevelState::SpawningEnemies ||
        current == Level::LevelState::AllEnemiesSpawned)
        StartLifeTimer();
}

}  // namespace TowerDefense::Towers::Projectiles
