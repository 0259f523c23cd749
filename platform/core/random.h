#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The one seedable random source of the game. Seeded from the clock unless a seed is given
// (--seed, or a test fixture).
class Random {
public:
    static void Seed(uint64_t seed);
    static void SeedFromTime();
    // Integer in [minInclusive, maxExclusive); answers minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float Value();
    // Double in [0, 1).
    static double NextDouble();
    static std::mt19937_64& Generator();
};

}  // namespace engine
