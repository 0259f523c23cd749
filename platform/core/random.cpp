/*
 * Draws all random values from one shared 64-bit Mersenne Twister, so a fixed seed and the same
 * order of calls repeat the same raw draws.
 */
#include "platform/core/random.h"

#include <chrono>

namespace engine {

namespace {
std::mt19937_64& Gen() {
    static std::mt19937_64 gen(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}
}  // namespace

void Random::Seed(uint64_t seed) {
    Gen().seed(seed);
}

void Random::SeedFromTime() {
    Gen().seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

int Random::Range(int minInclusive, int maxExclusive) {
    // The distribution requires min <= max; past this check, maxExclusive - 1 cannot overflow.
    // Range(0, 3) draws 0, 1 or 2.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Gen());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

float Random::Value() {
    // 24 random bits map exactly onto floats in [0, 1].
    return static_cast<float>(Gen()() >> 40) / static_cast<float>((1u << 24) - 1);
}

double Random::NextDouble() {
    // The top 53 bits fill a double's precision; the largest result is 1 - 2^-53, so 1.0 never
    // comes out.
    return static_cast<double>(Gen()() >> 11) * 0x1.0p-53;
}

std::mt19937_64& Random::Generator() {
    return Gen();
}

}  // namespace engine
