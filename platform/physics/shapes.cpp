// Collider geometry in the world: needs no physics world, so closest points and bounds answer
// for colliders that were never simulated.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"

namespace engine {

namespace {
// Finds how far along ab the projection of p falls, as a fraction t, and clamps it so that points
// past an end give that end. With a = (0,0,0), b = (4,0,0) and p = (6,3,0), t is 24 / 16 = 1.5,
// clamped to 1, which gives b.
glm::vec3 ClosestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A capsule with no straight part has a equal to b; the division below would then be 0 / 0.
    if (len2 <= 0.0f) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Towards target by at most radius from centre: the surface point, or target when inside.
glm::vec3 ClampToBall(const glm::vec3& centre, float radius, const glm::vec3& target) {
    const glm::vec3 d = target - centre;
    const float len2 = glm::dot(d, d);
    // Covers target == centre as well, so the square root below is not zero when it divides.
    if (len2 <= radius * radius) return target;
    return centre + d * (radius / std::sqrt(len2));
}

// NaN, infinite and negative sizes become 0, which keeps them out of the radius and extent
// arithmetic.
float NonNegative(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}
}  // namespace

glm::vec3 WorldShape::ClosestPoint(const glm::vec3& p) const {
    switch (kind) {
        case ColliderShape::Sphere:
            return ClampToBall(position, radius, p);
        case ColliderShape::Box: {
            // In the box's own axes the test is a plain clamp. The half extents already include
            // scale, so only position and rotation are undone.
            const glm::vec3 local = glm::inverse(rotation) * (p - position);
            const glm::vec3 clamped = glm::clamp(local, -halfExtents, halfExtents);
            // Hands back p itself, free of the rounding that rotating there and back would add.
            if (clamped == local) return p;
            return position + rotation * clamped;
        }
        case ColliderShape::Capsule: {
            const glm::vec3 a = position - axisDirection * halfSegment;
            const glm::vec3 b = position + axisDirection * halfSegment;
            // A capsule is a ball swept along its segment, so the ball around the nearest segment
            // point decides the answer.
            return ClampToBall(ClosestOnSegment(a, b, p), radius, p);
        }
    }
    return p;
}

Bounds WorldShape::bounds() const {
    glm::vec3 extent(0.0f);
    switch (kind) {
        case ColliderShape::Sphere:
            extent = glm::vec3(radius);
            break;
        case ColliderShape::Box: {
            const glm::mat3 r = glm::mat3_cast(rotation);
            // Each world axis adds up the reach of the three box axes along it. Half extents
            // (2,1,1) turned 90 degrees about y give (1,1,2).
            for (int i = 0; i < 3; ++i)
                extent[i] = std::abs(r[0][i]) * halfExtents.x + std::abs(r[1][i]) * halfExtents.y +
                            std::abs(r[2][i]) * halfExtents.z;
            break;
        }
        case ColliderShape::Capsule:
            extent = glm::abs(axisDirection) * halfSegment + glm::vec3(radius);
            break;
    }
    return Bounds{position - extent, position + extent};
}

WorldShape Collider::worldShape() const {
    const Transform& t = transform();
    WorldShape s;
    s.kind = shape();
    s.rotation = t.rotation();
    // Most colliders sit at their entity's origin: its position is the matrix's last column,
    // worked out without building the matrix.
    s.position = center == glm::vec3(0.0f) ? t.position() : t.TransformPoint(center);
    // Mirrored (negative) scale must still give positive sizes.
    const glm::vec3 scale = glm::abs(t.lossyScale());
    switch (s.kind) {
        case ColliderShape::Sphere: {
            // The casts in this switch rely on shape() agreeing with the concrete collider class.
            const auto& c = static_cast<const SphereCollider&>(*this);
            // A sphere stays round under uneven scale by taking the largest factor: radius 0.5
            // with scale (1,3,2) gives 1.5.
            s.radius = NonNegative(c.radius) * std::max({scale.x, scale.y, scale.z});
            break;
        }
        case ColliderShape::Box: {
            const auto& c = static_cast<const BoxCollider&>(*this);
            s.halfExtents =
                glm::vec3(NonNegative(c.size.x), NonNegative(c.size.y), NonNegative(c.size.z)) *
                0.5f * scale;
            break;
        }
        case ColliderShape::Capsule: {
            const auto& c = static_cast<const CapsuleCollider&>(*this);
            // A direction outside 0 to 2 falls back to y, which also keeps the scale indexing in
            // range.
            s.axis = (c.direction >= 0 && c.direction <= 2) ? c.direction : 1;
            const float cross = std::max(scale[(s.axis + 1) % 3], scale[(s.axis + 2) % 3]);
            s.radius = NonNegative(c.radius) * cross;
            const float half = NonNegative(c.height) * scale[s.axis] * 0.5f;
            // The height includes both caps. At scale 1, height 2 and radius 0.5 leave 1 - 0.5 =
            // 0.5; height 0.6 would leave -0.2, so it becomes 0 and the capsule is a ball.
            s.halfSegment = std::max(0.0f, half - s.radius);
            glm::vec3 unit(0.0f);
            unit[s.axis] = 1.0f;
            s.axisDirection = s.rotation * unit;
            break;
        }
    }
    return s;
}

Rigidbody* Collider::attachedRigidbody() const {
    return GetComponentInParent<Rigidbody>();
}

}  // namespace engine
