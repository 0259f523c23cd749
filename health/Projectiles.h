/*
 * Declares a common launch interface and the shots behind it. The linear family shares one Fire
 * chain: each subclass prepares its own state and then calls its parent's Fire, down to
 * LinearProjectile, which sets the velocity. BallisticProjectile stands apart with its own Fire
 * and leaves its path to the physics world. Speeds and velocities are per second, and the times
 * here are in seconds.
 */
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "health/Ballistics.h"
#include "health/Targetable.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace Core::Projectiles {

// Lets a launcher fire a shot without knowing how it flies. Launches differ in what the caller
// knows: a point to hit, a direction flown at the shot's own speed, or a complete velocity.
class IProjectile {
public:
    virtual ~IProjectile() = default;
    virtual engine::Event<>& firedEvent() = 0;
    virtual void FireAtPoint(const glm::vec3& startPoint, const glm::vec3& targetPoint) = 0;
    virtual void FireInDirection(const glm::vec3& startPoint, const glm::vec3& fireVector) = 0;
    virtual void FireAtVelocity(const glm::vec3& startPoint, const glm::vec3& fireVelocity) = 0;
};

// Flies straight on its rigid body, speeding up along its forward axis.
class LinearProjectile : public engine::Component, public IProjectile {
public:
    // Change of speed per second along the forward axis; zero leaves the speed alone.
    float acceleration = 0;
    // Used by point and direction launches; FireAtVelocity overwrites it with the length of the
    // velocity it is given.
    float startSpeed = 0;
    bool m_Fired = false;
    // Looked up on the same entity in OnCreate; may be null, in which case the shot turns but does
    // not move.
    engine::Rigidbody* m_Rigidbody = nullptr;
    engine::Event<> fired;

    engine::Event<>& firedEvent() override { return fired; }
    void FireAtPoint(const glm::vec3& startPoint, const glm::vec3& targetPoint) override;
    void FireInDirection(const glm::vec3& startPoint, const glm::vec3& fireVector) override;
    void FireAtVelocity(const glm::vec3& startPoint, const glm::vec3& fireVelocity) override;

    void OnCreate() override;
    void OnTick() override;

protected:
    // Common end of the three launch methods and the place where subclasses add their launch
    // state. An override has to call its parent's version, or the shot gets neither velocity nor
    // m_Fired.
    virtual void Fire(const glm::vec3& firingVector);
    void Accelerate(float deltaTime);
    // Length of the body's present velocity, not startSpeed; zero without a body.
    float currentSpeed() const;
    void Face(const glm::vec3& direction);
};

// Steers towards a target every frame, optionally leading it.
class HomingLinearProjectile : public LinearProjectile {
public:
    int leadingPrecision = 2;
    bool leadTarget = false;
    engine::Ref<Health::Targetable> m_HomingTarget;
    // The target's velocity at the last physics step, used only for leading.
    glm::vec3 m_TargetVelocity{0.0f};
    // Hears the removal of the target of its last firing.
    engine::Subscription m_TargetRemovedSub;

    // Call before launching: Fire refuses to start without a target and subscribes to the removal
    // of the one set at that moment.
    void SetHomingTarget(Health::Targetable* target) { m_HomingTarget = target; }
    void OnPhysicsStep() override;
    void OnTick() override;

protected:
    void Fire(const glm::vec3& firingVector) override;
    glm::vec3 GetHeading() const;
    void OnTargetDied(Core::Health::DamageableBehaviour* target);
    void HomingTick(float deltaTime);
};

// Wobbles for a while, turns towards its target, then homes in.
class WobblingHomingProjectile : public HomingLinearProjectile {
public:
    // Passed through in this order during a flight; Targeting lasts until the next launch.
    enum class State { Wobbling = 0, Turning = 1, Targeting = 2 };

    // Shortest (x) and longest (y) wobbling time; each launch draws its own duration from this
    // range.
    glm::vec2 wobbleTimeRange{1.0f, 2.0f};
    // New random turns per second: 4 means one every 0.25 s.
    float wobbleDirectionChangeSpeed = 4;
    float wobbleMagnitude = 7;  // degrees
    float turningTime = 0.5f;
    State m_State = State::Wobbling;
    float m_CurrentWobbleTime = 0;
    float m_WobbleDuration = 0;
    float m_CurrentTurnTime = 0;
    // Runs from 0 to 1 between two random turns.
    float m_WobbleChangeTime = 0;
    glm::vec3 m_WobbleVector{0.0f};
    glm::vec3 m_TargetWobbleVector{0.0f};

    void OnTick() override;

protected:
    void Fire(const glm::vec3& firingVector) override;
    glm::vec3 RandomWobble() const;
};

// Flies a ballistic arc under the physics world's gravity; for a moment after firing it passes
// through the level's environment colliders.
class BallisticProjectile : public engine::Component, public IProjectile {
public:
    Helpers::BallisticArcHeight arcPreference = Helpers::BallisticArcHeight::UseLow;
    Helpers::BallisticFireMode fireMode = Helpers::BallisticFireMode::UseLaunchSpeed;
    // Input when firing by launch angle, result when firing at a point by launch speed.
    float firingAngle = 45;
    float startSpeed = 10;
    // How long the colliders given to IgnoreCollision are passed through.
    float collisionIgnoreTime = 0.35f;
    bool m_Fired = false;
    bool m_IgnoringCollsions = false;
    float m_CollisionIgnoreCount = 0;
    engine::Rigidbody* m_Rigidbody = nullptr;
    // Foreign colliders currently passed through, each listed once, so that collisions can be
    // restored when the time is up.
    std::vector<engine::Ref<engine::Collider>> m_CollidersIgnoring;
    std::vector<engine::Ref<engine::Collider>> m_Colliders;
    engine::Event<> fired;

    engine::Event<>& firedEvent() override { return fired; }
    // Throws std::out_of_range for a fire mode that is neither of the two.
    void FireAtPoint(const glm::vec3& startPoint, const glm::vec3& targetPoint) override;
    void FireInDirection(const glm::vec3& startPoint, const glm::vec3& fireVector) override;
    void FireAtVelocity(const glm::vec3& startPoint, const glm::vec3& fireVelocity) override;
    // Call after launching. Empty references are skipped, and a repeated call restarts the clock.
    void IgnoreCollision(const std::vector<engine::Ref<engine::Collider>>& collidersToIgnore);

    void OnCreate() override;
    void OnTick() override;

protected:
    virtual void Fire(const glm::vec3& firingVector);
    void SetIgnoring(engine::Collider* other, bool ignore);
};

}  // namespace Core::Projectiles
