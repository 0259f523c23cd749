/*
 * Gives integer cell coordinates value semantics: comparison, arithmetic, distance measures and a
 * hash for unordered containers. Scaling by an int stays on whole cells, while scaling by a float
 * goes through glm::vec2 and keeps fractions. The std::hash specialisation at the end relies on
 * GetHashCode, so equality and hash both depend on x and y alone.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace Core::Utilities {

// A cell coordinate on a placement grid (x along the grid's x, y along its z).
struct IntVector2 {
    int x = 0;
    int y = 0;

    constexpr IntVector2() = default;
    constexpr IntVector2(int x_, int y_) : x(x_), y(y_) {}
    // Truncates each component toward zero.
    explicit IntVector2(const glm::vec2& v) : x(static_cast<int>(v.x)), y(static_cast<int>(v.y)) {}

    static constexpr IntVector2 one() { return {1, 1}; }
    static constexpr IntVector2 zero() { return {0, 0}; }

    // Computed in int, so the sum must fit one: (32767, 32767) gives 2147352578 and still does,
    // (32768, 32768) does not.
    int sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    int manhattanDistance() const { return std::abs(x) + std::abs(y); }

    // (x × 92821) XOR (31 × y), wrapping in 32 bits.
    int GetHashCode() const {
        // Unsigned arithmetic makes the wrap well defined, also for negative cells. For (1, 2):
        // 92821 XOR 62 = 92843.
        const auto a = static_cast<std::uint32_t>(x) * 92821u;
        const auto b = static_cast<std::uint32_t>(y) * 31u;
        return static_cast<int>(a ^ b);
    }
    std::string ToString() const {
        return "X: " + std::to_string(x) + ", Y: " + std::to_string(y);
    }

    explicit operator glm::vec2() const {
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    friend constexpr bool operator==(IntVector2 a, IntVector2 b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(IntVector2 a, IntVector2 b) { return !(a == b); }
    friend constexpr IntVector2 operator+(IntVector2 a, IntVector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr IntVector2 operator-(IntVector2 a, IntVector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr IntVector2 operator-(IntVector2 a) { return {-a.x, -a.y}; }
    friend constexpr IntVector2 operator*(IntVector2 a, int s) { return {a.x * s, a.y * s}; }
    friend constexpr IntVector2 operator*(int s, IntVector2 a) { return a * s; }
    // No rounding back to cells: (1, 2) * 0.5f is (0.5, 1.0).
    friend glm::vec2 operator*(IntVector2 a, float s) { return glm::vec2(a) * s; }
    friend glm::vec2 operator*(float s, IntVector2 a) { return glm::vec2(a) * s; }
};

}  // namespace Core::Utilities

template <>
struct std::hash<Core::Utilities::IntVector2> {
    size_t operator()(const Core::Utilities::IntVector2& v) const noexcept {
        // Going through 32 unsigned bits keeps a negative hash from being sign-extended into a
        // wider size_t.
        return static_cast<size_t>(static_cast<std::uint32_t>(v.GetHashCode()));
    }
};
