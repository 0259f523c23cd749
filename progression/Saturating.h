#pragma once
#include <climits>
#include <cstdint>

namespace TowerDefense::Game {

// An int sum that stops at the int limits instead of wrapping: a long-lived profile must
// never see a currency turn negative.
inline int SaturatingSum(std::int64_t a, std::int64_t b) {
    const std::int64_t sum = a + b;
    return static_cast<int>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum);
}
inline void SaturatingAdd(int& field, std::int64_t add) {
    field = SaturatingSum(field, add);
}
// A non-negative float amount as an int, stopping at INT_MAX.
inline int SaturatingInt(double amount) {
    if (!(amount > 0)) return 0;
    return amount >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(amount);
}

}  // namespace TowerDefense::Game
