/*
 * Launches and steers shots by setting the velocity of their rigid body: straight, homing,
 * wobbling before homing, or on a ballistic arc. The public launch methods place the shot, work
 * out a velocity and pass it to the virtual Fire, which turns the shot, sets m_Fired and raises
 * fired. The tick methods do no steering until m_Fired is set. A homing shot needs its target
 * before launch, while colliders to ignore must be given after launch, because Fire empties that
 * list.
 */
#include "health/Projectiles.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace Core::Projectiles {

using Helpers::Ballistics;
using Helpers::LookRotation;
using Helpers::Normalized;

// ---------------------------------------------------------------- LinearProjectile

void LinearProjectile::OnCreate() {
    m_Rigidbody = GetComponent<engine::Rigidbody>();
}

void LinearProjectile::FireAtPoint(const glm::vec3& start, const glm::vec3& target) {
    transform().SetPosition(start);
    Fire(Ballistics::CalculateLinearFireVector(start, target, startSpeed));
}

void LinearProjectile::FireInDirection(const glm::vec3& start, const glm::vec3& v) {
    transform().SetPosition(start);
    // denorm_min is the smallest positive float, so this is true for a speed of exactly zero. The
    // tiny replacement keeps the velocity from being zero, which would leave Face no direction to
    // turn to.
    if (std::abs(startSpeed) < std::numeric_limits<float>::denorm_min()) startSpeed = 0.001f;
    Fire(Normalized(v) * startSpeed);
}

void LinearProjectile::FireAtVelocity(const glm::vec3& start, const glm::vec3& v) {
    transform().SetPosition(start);
    // startSpeed takes on the speed of the given velocity, so a later FireInDirection on this shot
    // uses it too.
    startSpeed = glm::length(v);
    Fire(v);
}

void LinearProjectile::Fire(const glm::vec3& v) {
    m_Fired = true;
    // Accelerate pushes along the forward axis, so the shot has to face its flight direction for a
    // straight path.
    Face(v);
    if (m_Rigidbody) m_Rigidbody->SetVelocity(v);
    fired.Raise();
}

void LinearProjectile::Face(const glm::vec3& direction) {
    // A direction that normalizes to zero gives nothing to look along, so the old rotation stays.
    if (Normalized(direction) != glm::vec3(0.0f)) transform().SetRotation(LookRotation(direction));
}

float LinearProjectile::currentSpeed() const {
    return m_Rigidbody ? glm::length(m_Rigidbody->velocity()) : 0.0f;
}

void LinearProjectile::Accelerate(float dt) {
    if (!m_Rigidbody || std::abs(acceleration) < std::numeric_limits<float>::denorm_min()) return;
    // The change is added along the forward axis: at speed 10 with acceleration 4, a tick of 0.5 s
    // gives 12. A negative acceleration slows the shot and, kept up, drives it backwards.
    m_Rigidbody->SetVelocity(m_Rigidbody->velocity() + transform().forward() * acceleration * dt);
}

void LinearProjectile::OnTick() {
    if (m_Fired) Accelerate(engine::Time::deltaTime());
}

// ---------------------------------------------------------------- HomingLinearProjectile

void HomingLinearProjectile::Fire(const glm::vec3& v) {
    Health::Targetable* target = m_HomingTarget.get();
    // Without a target the launch stops here: m_Fired is not set and fired is not raised, though
    // the caller has already moved the shot to its start.
    if (!target) {
        engine::Log::Error("Homing target has not been specified. Aborting fire.");
        return;
    }
    // A pooled shot fired again forgets the target of its last flight: otherwise every shot at
    // a long-lived target adds one more listener to it.
    m_TargetRemovedSub = target->removed.Subscribe(this, &HomingLinearProjectile::OnTargetDied);
    LinearProjectile::Fire(v);
}

void HomingLinearProjectile::OnPhysicsStep() {
    // Sampled on the physics step, the same step on which Targetable measures its velocity. After
    // the target is gone the last value stays but is no longer used.
    if (Health::Targetable* target = m_HomingTarget.get()) m_TargetVelocity = target->velocity();
}

// Unit direction to the target or, with leadTarget, to the point where it is expected to be met.
// Zero means there is no target or the shot is already at the aim point, and Face then keeps the
// rotation.
glm::vec3 HomingLinearProjectile::GetHeading() const {
    const Health::Targetable* target = m_HomingTarget.get();
    if (!target) return glm::vec3(0.0f);
    const glm::vec3 own = transform().position();
    const glm::vec3 aim = leadTarget ? Ballistics::CalculateLinearLeadingTargetPoint(
                                           own, target->position(), m_TargetVelocity,
                                           currentSpeed(), acceleration, leadingPrecision)
                                     : target->position();
    return Normalized(aim - own);
}

void HomingLinearProjectile::HomingTick(float dt) {
    if (!m_Fired) return;
    // With its target gone the shot flies on at its present velocity, without accelerating, and
    // just keeps its nose along the path.
    if (!m_HomingTarget) {
        if (m_Rigidbody) Face(m_Rigidbody->velocity());
        return;
    }
    // The speed is read before the velocity is replaced: homing changes the direction at once and
    // keeps the speed, and only Accelerate alters it afterwards.
    const float speed = currentSpeed();
    Face(GetHeading());
    if (m_Rigidbody) m_Rigidbody->SetVelocity(transform().forward() * speed);
    Accelerate(dt);
}

void HomingLinearProjectile::OnTick() {
    HomingTick(engine::Time::deltaTime());
}

void HomingLinearProjectile::OnTargetDied(Core::Health::DamageableBehaviour* target) {
    m_TargetRemovedSub.Reset();
    // SetHomingTarget may have chosen another target since the launch; the removal of the old one
    // must not clear the new one.
    if (m_HomingTarget.get() == target) m_HomingTarget = nullptr;
}

// ---------------------------------------------------------------- WobblingHomingProjectile

glm::vec3 WobblingHomingProjectile::RandomWobble() const {
    return glm::vec3(engine::Random::Range(-wobbleMagnitude, wobbleMagnitude),
                     engine::Random::Range(-wobbleMagnitude, wobbleMagnitude), 0.0f);
}

void WobblingHomingProjectile::Fire(const glm::vec3& v) {
    m_TargetWobbleVector = RandomWobble();
    m_WobbleDuration = engine::Random::Range(wobbleTimeRange.x, wobbleTimeRange.y);
    HomingLinearProjectile::Fire(v);
    // Set on each launch, so a reused shot begins by wobbling again instead of staying in the
    // state its last flight ended in.
    m_State = State::Wobbling;
    m_CurrentWobbleTime = 0;
}

void WobblingHomingProjectile::OnTick() {
    const float dt = engine::Time::deltaTime();
    // The wobbling and turning steps use the rigid body unchecked and need a target; a shot
    // lacking either falls back to plain homing, which handles both cases.
    if (!m_Fired || !m_HomingTarget || !m_Rigidbody) {
        HomingTick(dt);
        return;
    }
    switch (m_State) {
        case State::Wobbling: {
            m_CurrentWobbleTime += dt;
            // The change of state takes effect on the next tick; this tick still wobbles below.
            if (m_CurrentWobbleTime >= m_WobbleDuration) {
                m_State = State::Turning;
                m_CurrentTurnTime = 0;
            }
            // This value is both the clock for the next random turn and the blend factor below. At
            // a wobbleDirectionChangeSpeed of 4 it reaches 1 after 0.25 s; it then restarts at 0,
            // so that tick's blend gives a zero turn.
            m_WobbleChangeTime += dt * wobbleDirectionChangeSpeed;
            if (m_WobbleChangeTime >= 1) {
                m_WobbleChangeTime = 0;
                m_TargetWobbleVector = RandomWobble();
                m_WobbleVector = glm::vec3(0.0f);
            }
            m_WobbleVector = glm::mix(m_WobbleVector, m_TargetWobbleVector, m_WobbleChangeTime);
            // The turn is applied to the current velocity, not to the launch direction, so the
            // deviations add up from tick to tick while the speed stays the same.
            const glm::vec3 v = Helpers::EulerRotation(m_WobbleVector) * m_Rigidbody->velocity();
            m_Rigidbody->SetVelocity(v);
            Face(v);
            break;
        }
        case State::Turning: {
            m_CurrentTurnTime += dt;
            const float speed = currentSpeed();
            // t is the share of the remaining angle closed in this tick, as the slerp starts from
            // the current rotation. With turningTime 0.5, a tick at 0.25 s closes half of what is
            // left, and at 0.5 s the shot faces the heading exactly.
            const float t = std::clamp(m_CurrentTurnTime / turningTime, 0.0f, 1.0f);
            const glm::vec3 heading = GetHeading();
            if (heading != glm::vec3(0.0f))
                transform().SetRotation(
                    glm::slerp(transform().rotation(), LookRotation(heading), t));
            m_Rigidbody->SetVelocity(transform().forward() * speed);
            if (m_CurrentTurnTime >= turningTime) m_State = State::Targeting;
            break;
        }
        case State::Targeting:
            HomingTick(dt);
            break;
    }
}

// ---------------------------------------------------------------- BallisticProjectile

void BallisticProjectile::OnCreate() {
    m_Rigidbody = GetComponent<engine::Rigidbody>();
    std::vector<engine::Collider*> all;
    entity().GetComponentsInChildren(all, true);
    m_Colliders.clear();
    // The shot's own colliders, children included, are gathered once here; SetIgnoring pairs each
    // of them with a foreign collider.
    for (engine::Collider* c : all) m_Colliders.emplace_back(c);
    // A launch ignores its tower's own colliders for a moment: room for a few, so a pooled
    // shot's first flight does not grow the list.
    m_CollidersIgnoring.reserve(8);
}

void BallisticProjectile::FireAtPoint(const glm::vec3& start, const glm::vec3& target) {
    transform().SetPosition(start);
    glm::vec3 v(0.0f);
    // One of speed and angle is the input and the other is derived and stored back: UseLaunchSpeed
    // keeps startSpeed and updates firingAngle, UseLaunchAngle keeps firingAngle and updates
    // startSpeed.
    switch (fireMode) {
        case Helpers::BallisticFireMode::UseLaunchSpeed:
            v = Ballistics::CalculateBallisticFireVectorFromVelocity(start, target, startSpeed,
                                                                     arcPreference);
            firingAngle =
                Ballistics::CalculateBallisticFireAngle(start, target, startSpeed, arcPreference);
            break;
        case Helpers::BallisticFireMode::UseLaunchAngle:
            v = Ballistics::CalculateBallisticFireVectorFromAngle(start, target, firingAngle);
            startSpeed = glm::length(v);
            break;
        default:
            throw std::out_of_range("fireMode");
    }
    Fire(v);
}

void BallisticProjectile::FireInDirection(const glm::vec3& start, const glm::vec3& v) {
    transform().SetPosition(start);
    Fire(Normalized(v) * startSpeed);
}

void BallisticProjectile::FireAtVelocity(const glm::vec3& start, const glm::vec3& v) {
    transform().SetPosition(start);
    startSpeed = glm::length(v);
    Fire(v);
}

void BallisticProjectile::Fire(const glm::vec3& v) {
    if (Normalized(v) != glm::vec3(0.0f)) transform().SetRotation(LookRotation(v));
    if (m_Rigidbody) m_Rigidbody->SetVelocity(v);
    m_Fired = true;
    // OnTick restores collisions from this list, so an IgnoreCollision call made before the launch
    // would lose its entries here.
    m_CollidersIgnoring.clear();
    fired.Raise();
}

// Switches collision between one foreign collider and all of the shot's own that still exist. A
// null collider, such as one destroyed in the meantime, is skipped.
void BallisticProjectile::SetIgnoring(engine::Collider* other, bool ignore) {
    if (!other) return;
    for (const auto& own : m_Colliders)
        if (engine::Collider* c = own.get()) engine::Physics::IgnoreCollision(other, c, ignore);
}

void BallisticProjectile::IgnoreCollision(
    const std::vector<engine::Ref<engine::Collider>>& others) {
    // A time of zero or less turns the feature off.
    if (collisionIgnoreTime <= 0) return;
    m_IgnoringCollsions = true;
    // One clock serves the whole list, so a further call also extends the time for colliders
    // already on it.
    m_CollisionIgnoreCount = 0;
    for (const auto& ref : others) {
        engine::Collider* other = ref.get();
        if (!other) continue;
        bool listed = false;
        for (const auto& l : m_CollidersIgnoring) listed = listed || l.get() == other;
        if (listed) continue;
        SetIgnoring(other, true);
        m_CollidersIgnoring.emplace_back(other);
    }
}

void BallisticProjectile::OnTick() {
    if (!m_Fired) return;
    if (m_IgnoringCollsions) {
        m_CollisionIgnoreCount += engine::Time::deltaTime();
        // With 0.35 s and ticks of 0.1 s, the fourth tick reaches 0.4 and restores the collisions.
        if (m_CollisionIgnoreCount >= collisionIgnoreTime) {
            m_IgnoringCollsions = false;
            for (const auto& ref : m_CollidersIgnoring) SetIgnoring(ref.get(), false);
            m_CollidersIgnoring.clear();
        }
    }
    // Keeps the nose along the arc as gravity bends the velocity; a shot at rest keeps its last
    // rotation.
    if (m_Rigidbody && Normalized(m_Rigidbody->velocity()) != glm::vec3(0.0f))
        transform().SetRotation(LookRotation(m_Rigidbody->velocity()));
}

}  // namespace Core::Projectiles
