/*
 * Computes launch velocities, fire angles, flight times and leading aim points for straight and
 * gravity-driven shots, and converts between directions, Euler angles and quaternions. The
 * ballistic methods split a shot into horizontal distance and height along y, and pass angles to
 * each other in degrees. A target out of reach at a given speed yields a NaN angle, which the
 * velocity and leading-point methods turn into a zero vector, so callers have to test for both
 * forms. Overloads without g use the physics gravity.
 */
#include "health/Ballistics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "platform/physics/physics.h"

namespace Core::Helpers {

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

glm::vec3 Horizontal(const glm::vec3& v) {
    return glm::vec3(v.x, 0.0f, v.z);
}

// The leading point of a ballistic shot: where the target will be after the flight time to
// the last estimate, refined precision times; the target itself below precision 2, and zero
// once a flight time is not a number (out of reach).
template <typename FlightTime>
glm::vec3 LeadBallistic(const glm::vec3& target, const glm::vec3& targetVelocity, int precision,
                        FlightTime flightTime) {
    if (precision < 2) return target;
    glm::vec3 p = target;
    for (int i = 0; i < precision; ++i) {
        const float t = flightTime(p);
        if (std::isnan(t)) return glm::vec3(0.0f);
        // Each pass starts again from the real target position, so only the flight time is refined
        // and offsets do not pile up. With a velocity of 2 along x and a time of 1.5, the estimate
        // is 3 ahead of the target.
        p = target + targetVelocity * t;
    }
    return p;
}

// The horizontal direction turned upwards by the angle about direction x up.
glm::vec3 TurnUp(const glm::vec3& direction, float angleDegrees) {
    // The order of the cross product makes positive angles point upwards: (0, 0, 1) gives the axis
    // (-1, 0, 0), and 90 degrees about it gives (0, 1, 0).
    const glm::vec3 axis = glm::cross(direction, glm::vec3(0, 1, 0));
    // A vertical or zero direction leaves an axis without length, which normalize would turn into
    // NaN.
    if (glm::dot(axis, axis) < 1e-12f) return direction;
    return glm::angleAxis(glm::radians(angleDegrees), glm::normalize(axis)) * direction;
}
}  // namespace

glm::vec3 Normalized(const glm::vec3& v) {
    const float len = glm::length(v);
    // Very short vectors become exactly zero, which LookRotation tests for as "no direction".
    return len > 1e-5f ? v / len : glm::vec3(0.0f);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the values: near 1000 it is about 0.001. Against 0 the relative
    // part cannot succeed, so only values within a few denormal steps of 0 pass.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                      8 * std::numeric_limits<float>::denorm_min());
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const glm::vec3 f = Normalized(forward);
    if (f == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
    glm::vec3 u = Normalized(up);
    // An up vector that is missing or nearly parallel to forward cannot fix the roll. World z
    // stands in for it, and x does when forward itself runs along z.
    if (u == glm::vec3(0.0f) || std::abs(glm::dot(f, u)) > 0.9999f) u = glm::vec3(0, 0, 1);
    if (std::abs(glm::dot(f, u)) > 0.9999f) u = glm::vec3(1, 0, 0);
    return glm::quatLookAtLH(f, u);
}

glm::quat EulerRotation(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    // Applied to a vector, this turns about z first, then x, then y. EulerAngles relies on the
    // same order.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // m[column][row]; the rotation is Ry * Rx * Rz.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    // That matrix element is minus the sine of x. The clamp keeps rounding just past 1 from making
    // asin return NaN.
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x at about 90 or -90 degrees, y and z turn about the same line and cannot be told
        // apart. All of the turn goes to y: x = 90, y = 50, z = 20 reads back as y = 30, z = 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        deg[i] = std::fmod(deg[i], 360.0f);
        // Negative angles move up one turn, so -90 reads as 270.
        if (deg[i] < 0) deg[i] += 360.0f;
    }
    return deg;
}

float Ballistics::Gravity() {
    // The formulas below expect g as a positive magnitude, while the physics vector may point
    // down.
    return std::abs(engine::Physics::gravity().y);
}

glm::vec3 Ballistics::CalculateLinearFireVector(const glm::vec3& fire, const glm::vec3& target,
                                                float speed) {
    return Normalized(target - fire) * speed;
}

float Ballistics::CalculateLinearFlightTime(const glm::vec3& fire, const glm::vec3& target,
                                            float speed, float acceleration) {
    const float d = glm::length(target - fire);
    // Solves d = speed * t + acceleration * t * t / 2, in a form that does not divide by the
    // acceleration and so also works at 0. Speed 5, acceleration 2 and distance 6 give 12 / (7 +
    // 5) = 1.
    return 2 * d / (std::sqrt(speed * speed + 2 * acceleration * d) + speed);
}

glm::vec3 Ballistics::CalculateLinearLeadingTargetPoint(const glm::vec3& fire,
                                                        const glm::vec3& target,
                                                        const glm::vec3& targetVelocity,
                                                        float speed, float acceleration,
                                                        int precision) {
    glm::vec3 p = target;
    // Unlike the ballistic version, a precision of 1 already leads the target; 0 or less returns
    // it unchanged. For a target 10 away, receding at 5 from a shot of constant speed 10, the
    // estimates are 15, then 17.5, closing in on 20.
    for (int i = 0; i < precision; ++i) {
        const float t = CalculateLinearFlightTime(fire, p, speed, acceleration);
        p = target + targetVelocity * t;
    }
    return p;
}

float Ballistics::CalculateBallisticFireAngle(const glm::vec3& fire, const glm::vec3& target,
                                              float v, BallisticArcHeight arcHeight, float g) {
    const float d = glm::length(Horizontal(target - fire));
    const float dy = target.y - fire.y;
    // Straight above or below, the general formula would divide by zero. High arcs go straight up,
    // and low ones go towards the target.
    if (Approximately(d, 0.0f)) {
        if (arcHeight == BallisticArcHeight::UseHigh || arcHeight == BallisticArcHeight::PreferHigh)
            return 90.0f;
        if (dy > 0) return 90.0f;
        if (dy < 0) return -90.0f;
    }
    const float v2 = v * v;
    // The two solutions for the tangent of the angle are (v2 + root) / (g * d) and (v2 - root) /
    // (g * d). With v = 10, g = 10, level ground and d = 8, root is 60 and the tangents are 2 and
    // 0.5, about 63.4 and 26.6 degrees. At d = 12 the value under the root is negative, and the
    // NaN marks the target as out of reach.
    const float root = std::sqrt(v2 * v2 - g * (g * d * d + 2 * dy * v2));
    const float high = std::atan((v2 + root) / (g * d));
    const float low = std::atan((v2 - root) / (g * d));
    if (std::isnan(high) && std::isnan(low)) return kNaN;
    float angle = kNaN;
    // Both angles share root, so being out of range makes both NaN. One alone is NaN when fire and
    // target coincide and v is above zero: low is 0 / 0 while high is 90 degrees, so UseLow gives
    // NaN and PreferLow gives 90.
    switch (arcHeight) {
        case BallisticArcHeight::UseHigh:
            angle = high;
            break;
        case BallisticArcHeight::UseLow:
            angle = low;
            break;
        case BallisticArcHeight::PreferHigh:
            angle = std::isnan(high) ? low : high;
            break;
        case BallisticArcHeight::PreferLow:
            angle = std::isnan(low) ? high : low;
            break;
    }
    return angle * kRadToDeg;
}

float Ballistics::CalculateBallisticFireAngle(const glm::vec3& fire, const glm::vec3& target,
                                              float v, BallisticArcHeight arcHeight) {
    return CalculateBallisticFireAngle(fire, target, v, arcHeight, Gravity());
}

glm::vec3 Ballistics::CalculateBallisticFireVectorFromAngle(const glm::vec3& fire,
                                                            const glm::vec3& target, float angle,
                                                            float g) {
    const glm::vec3 h = Horizontal(target - fire);
    const float d = glm::length(h);
    const float theta = glm::radians(angle);
    const float under = 2 * d * std::sin(theta) + 2 * (fire.y - target.y) * std::cos(theta);
    // Zero or less means the target lies on or above the straight line of fire, where no speed can
    // reach it because gravity only bends the path down. The negated test also catches NaN.
    if (!(under > 0)) return glm::vec3(0.0f);
    // The speed whose arc at this angle passes through the target. At 45 degrees on level ground
    // with d = 10 and g = 10 it comes to 10.
    const float s = d * std::sqrt(g) * std::sqrt(1 / std::cos(theta)) / std::sqrt(under);
    if (std::isnan(s) || d <= 0) return glm::vec3(0.0f);
    return TurnUp(h / d, angle) * s;
}

glm::vec3 Ballistics::CalculateBallisticFireVectorFromAngle(const glm::vec3& fire,
                                                            const glm::vec3& target, float angle) {
    return CalculateBallisticFireVectorFromAngle(fire, target, angle, Gravity());
}

glm::vec3 Ballistics::CalculateBallisticFireVectorFromVelocity(const glm::vec3& fire,
                                                               const glm::vec3& target, float v,
                                                               BallisticArcHeight arcHeight,
                                                               float g) {
    const float angle = CalculateBallisticFireAngle(fire, target, v, arcHeight, g);
    if (std::isnan(angle)) return glm::vec3(0.0f);
    const glm::vec3 h = Horizontal(target - fire);
    const float d = glm::length(h);
    // Without a horizontal direction any will do: the angle is then normally 90 or -90, and
    // turning z by that gives straight up or down.
    const glm::vec3 direction = d > 0 ? h / d : glm::vec3(0, 0, 1);
    return TurnUp(direction, angle) * v;
}

glm::vec3 Ballistics::CalculateBallisticFireVectorFromVelocity(const glm::vec3& fire,
                                                               const glm::vec3& target, float v,
                                                               BallisticArcHeight arcHeight) {
    return CalculateBallisticFireVectorFromVelocity(fire, target, v, arcHeight, Gravity());
}

float Ballistics::CalculateBallisticFlightTime(const glm::vec3& fire, const glm::vec3& target,
                                               float v, float angle, float g) {
    const float d = glm::length(Horizontal(target - fire));
    const float theta = glm::radians(angle);
    const float y = fire.y - target.y;
    const float vs = v * std::sin(theta);
    // The two times at which the shot is at the target's height, rising and falling. With vs = 10,
    // g = 10 and a target 3.75 higher, r is 5 and the times are 1.5 and 0.5. A height the shot
    // never reaches gives NaN, which is passed on to the caller.
    const float r = std::sqrt(vs * vs + 2 * g * y);
    const float t1 = (vs + r) / g;
    const float t2 = (vs - r) / g;
    // The earlier crossing lies at or before launch, as it does on level ground, so only the later
    // one counts.
    if (t2 <= 0) return t1;
    const float vc = v * std::cos(theta);
    // Of two valid crossings, the one whose horizontal travel comes closer to d is the hit. In the
    // example above, vc = 10 and d = 5 pick 0.5.
    return std::abs(d - vc * t2) < std::abs(d - vc * t1) ? t2 : t1;
}

float Ballistics::CalculateBallisticFlightTime(const glm::vec3& fire, const glm::vec3& target,
                                               float v, float angle) {
    return CalculateBallisticFlightTime(fire, target, v, angle, Gravity());
}

glm::vec3 Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
    const glm::vec3& fire, const glm::vec3& target, const glm::vec3& targetVelocity, float v,
    BallisticArcHeight arcHeight, float g, int precision) {
    return LeadBallistic(target, targetVelocity, precision, [&](const glm::vec3& p) {
        const float angle = CalculateBallisticFireAngle(fire, p, v, arcHeight, g);
        // The NaN is handed on so that LeadBallistic stops and answers zero.
        return std::isnan(angle) ? kNaN : CalculateBallisticFlightTime(fire, p, v, angle, g);
    });
}

glm::vec3 Ballistics::CalculateBallisticLeadingTargetPointWithSpeed(
    const glm::vec3& fire, const glm::vec3& target, const glm::vec3& targetVelocity, float v,
    BallisticArcHeight arcHeight, int precision) {
    return CalculateBallisticLeadingTargetPointWithSpeed(fire, target, targetVelocity, v, arcHeight,
                                                         Gravity(), precision);
}

glm::vec3 Ballistics::CalculateBallisticLeadingTargetPointWithAngle(const glm::vec3& fire,
                                                                    const glm::vec3& target,
                                                                    const glm::vec3& targetVelocity,
                                                                    float angle, BallisticArcHeight,
                                                                    float g, int precision) {
    return LeadBallistic(target, targetVelocity, precision, [&](const glm::vec3& p) {
        // With the angle fixed, the speed varies instead: each estimate needs its own launch speed
        // before its flight time can be found. The arc height has no influence here.
        const float v = glm::length(CalculateBallisticFireVectorFromAngle(fire, p, angle, g));
        return std::isnan(v) ? kNaN : CalculateBallisticFlightTime(fire, p, v, angle, g);
    });
}

glm::vec3 Ballistics::CalculateBallisticLeadingTargetPointWithAngle(
    const glm::vec3& fire, const glm::vec3& target, const glm::vec3& targetVelocity, float angle,
    BallisticArcHeight arcHeight, int precision) {
    return CalculateBallisticLeadingTargetPointWithAngle(fire, target, targetVelocity, angle,
                                                         arcHeight, Gravity(), precision);
}

}  // namespace Core::Helpers
