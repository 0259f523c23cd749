#pragma once
#include <climits>
#include <cstdint>

#include "foundations/Saturating.h"

namespace TowerDefense::Game {

// The profile's forms of the one saturating helper (foundations/Saturating.h): a long-lived
// profile must never see a currency turn negative.
inline int SaturatingSum(std::int64_t a, std::int64_t b) {
    return Core::Utilities::SaturatingAdd(Core::Utilities::SaturateToInt(a), b);
}
inline void SaturatingAdd(int& field, std::int64_t add) {
    field = Core::Utilities::SaturatingAdd(field, add);
}
// A non-negative float amount as an int, stopping at INT_MAX.
inline int SaturatingInt(double amount) {
    if (!(amount > 0)) return 0;
    return amount >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(amount);
}

}  // namespace TowerDefense::Game
