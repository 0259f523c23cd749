#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Core::Helpers {

enum class BallisticArcHeight { UseHigh = 0, UseLow = 1, PreferHigh = 2, PreferLow = 3 };
enum class BallisticFireMode { UseLaunchSpeed = 0, UseLaunchAngle = 1 };

// Aiming and leading formulas of the shots and launchers. Angles are in degrees. The forms
// without a gravity argument use the magnitude of the physics world's vertical gravity. Out of
// reach answers a not-a-number angle; vectors and leading points that meet one answer zero.
class Ballistics {
public:
    static glm::vec3 CalculateLinearFireVector(const glm::vec3& firePosition,
                                               const glm::vec3& targetPosition, float launchSpeed);
    static float CalculateLinearFlightTime(const glm::vec3& firePosition,
                                           const glm::vec3& targetPosition, float launchSpeed,
                                           float acceleration);
    static glm::vec3 CalculateLinearLeadingTargetPoint(const glm::vec3& firePosition,
                                                       const glm::vec3& targetPosition,
                                                       const glm::vec3& targetVelocity,
                                                       float launchSpeed, float acceleration,
                                                       int precision = 2);

    static float CalculateBallisticFireAngle(const glm::vec3& firePosition,
                                             const glm::vec3& targetPosition, float launchSpeed,
                                             BallisticArcHeight arcHeight, float gravity);
    static float CalculateBallisticFireAngle(const glm::vec3& firePosition,
                                             const glm::vec3& targetPosition, float launchSpeed,
                                             BallisticArcHeight arcHeight);

    static glm::vec3 CalculateBallisticFireVectorFromAngle(const glm::vec3& firePosition,
                                                           const glm::vec3& targetPosition,
                                                           float launchAngle, float gravity);
    static glm::vec3 CalculateBallisticFireVectorFromAngle(const glm::vec3& firePosition,
                                                           const glm::vec3& targetPosition,
                                                           float launchAngle);

    static glm::vec3 CalculateBallisticFireVectorFromVelocity(const glm::vec3& firePosition,
                                                              const glm::vec3& targetPosition,
                                                              float launchSpeed,
                                                              BallisticArcHeight arcHeight,
                                                              float gravity);
    static glm::vec3 CalculateBallisticFireVectorFromVelocity(const glm::vec3& firePosition,
                                                              const glm::vec3& targetPosition,
                                                              float launchSpeed,
                                                              BallisticArcHeight arcHeight);

    static float CalculateBallisticFlightTime(const glm::vec3& firePosition,
                                              const glm::vec3& targetPosition, float launchSpeed,
                                              float launchAngle, float gravity);
    static float CalculateBallisticFlightTime(const glm::vec3& firePosition,
                                              const glm::vec3& targetPosition, float launchSpeed,
                                              float launchAngle);

    static glm::vec3 CalculateBallisticLeadingTargetPointWithSpeed(
        const glm::vec3& firePosition, const glm::vec3& targetPosition,
        const glm::vec3& targetVelocity, float launchSpeed, BallisticArcHeight arcHeight,
        float gravity, int precision = 2);
    static glm::vec3 CalculateBallisticLeadingTargetPointWithSpeed(const glm::vec3& firePosition,
                                                                   const glm::vec3& targetPosition,
                                                                   const glm::vec3& targetVelocity,
                                                                   float launchSpeed,
                                                                   BallisticArcHeight arcHeight,
                                                                   int precision = 2);

    static glm::vec3 CalculateBallisticLeadingTargetPointWithAngle(
        const glm::vec3& firePosition, const glm::vec3& targetPosition,
        const glm::vec3& targetVelocity, float launchAngle, BallisticArcHeight arcHeight,
        float gravity, int precision = 2);
    static glm::vec3 CalculateBallisticLeadingTargetPointWithAngle(const glm::vec3& firePosition,
                                                                   const glm::vec3& targetPosition,
                                                                   const glm::vec3& targetVelocity,
                                                                   float launchAngle,
                                                                   BallisticArcHeight arcHeight,
                                                                   int precision = 2);

    // The physics world's vertical gravity, without its sign.
    static float Gravity();
};

// Small helpers shared by the shots and turrets: a direction of length 1 (zero for a vector too
// short to have one); float equality within a relative tolerance; the rotation that looks along
// a direction (identity for a zero one).
glm::vec3 Normalized(const glm::vec3& v);
bool Approximately(float a, float b);
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
// Euler angles in degrees as the game reads them: a rotation is roll about z, then pitch about
// x, then yaw about y; each angle in [0, 360). A positive pitch tips the forward axis down.
glm::vec3 EulerAngles(const glm::quat& rotation);
glm::quat EulerRotation(const glm::vec3& degrees);

}  // namespace Core::Helpers
