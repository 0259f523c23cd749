#pragma once
#include <climits>

namespace Core::Utilities {

// The player's amounts (gold coins, materials, fragments, gems) are ints that stored data and
// rewards can push to either end: sums and differences of them stop at the int limits instead
// of wrapping (or, for INT_MIN, of negating into undefined behaviour).
constexpr int SaturateToInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// amount + increment, held to the int range. Any long long increment is safe: it is first held
// to a span no int sum can leave, so the sum itself cannot overflow.
constexpr int SaturatingAdd(int amount, long long increment) {
    constexpr long long span = 2LL * INT_MAX + 2;
    if (increment > span) increment = span;
    if (increment < -span) increment = -span;
    return SaturateToInt(static_cast<long long>(amount) + increment);
}

constexpr int SaturatingSubtract(int amount, long long decrement) {
    return SaturatingAdd(amount, decrement == LLONG_MIN ? LLONG_MAX : -decrement);
}

}  // namespace Core::Utilities
