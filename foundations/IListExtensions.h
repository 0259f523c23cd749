#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "foundations/Exceptions.h"
#include "platform/core/random.h"

namespace Core::Extensions {

using Core::Utilities::ArgumentException;
using Core::Utilities::InvalidOperationException;

// Stepping an index through a list, shuffling and weighted random selection.
class IListExtensions {
public:
    template <typename T>
    static bool Next(const std::vector<T>& list, int& currentIndex, bool wrap) {
        if (list.empty()) return false;
        const int count = static_cast<int>(list.size());
        currentIndex += 1;
        if (currentIndex >= count) {
            if (!wrap) {
                currentIndex = count - 1;
                return false;
            }
            currentIndex = 0;
        }
        return true;
    }

    template <typename T>
    static bool Prev(const std::vector<T>& list, int& currentIndex, bool wrap) {
        if (list.empty()) return false;
        const int count = static_cast<int>(list.size());
        currentIndex -= 1;
        if (currentIndex < 0) {
            if (!wrap) {
                currentIndex = 0;
                return false;
            }
            currentIndex = count - 1;
        }
        return true;
    }

    template <typename T>
    static std::vector<T> Shuffle(const std::vector<T>& list) {
        std::vector<T> result(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const int j = engine::Random::Range(0, static_cast<int>(i) + 1);
            if (static_cast<size_t>(j) != i) result[i] = result[j];
            result[j] = list[i];
        }
        return result;
    }

    template <typename T, typename W>
    static int WeightedSelectionIndex(const std::vector<T>& list, int weightSum, W weight) {
        if (weightSum < 1)
            throw ArgumentException("WeightSum should be a positive value", "weightSum");
        const int r = engine::Random::Range(0, weightSum);
        return Select<T, int>(list, r, weight);
    }

    // Draws from the game's one random source (engine::Random), so a seeded run repeats.
    template <typename T, typename W>
    static int WeightedSelectionIndex(const std::vector<T>& list, float weightSum, W weight) {
        if (weightSum <= 0)
            throw ArgumentException("WeightSum should be a positive value", "weightSum");
        return Select<T, double>(list, engine::Random::NextDouble() * weightSum, weight);
    }

    template <typename T, typename S, typename W>
    static const T& WeightedSelection(const std::vector<T>& list, S weightSum, W weight) {
        return list[WeightedSelectionIndex(list, weightSum, weight)];
    }

    // The walk itself, for a draw r already made (exposed so the draw can be fixed in tests).
    // In whole numbers a draw past the last weight is the caller's wrong weightSum. In floating
    // point the caller's sum of the weights is itself rounded, so a draw just below it can
    // outrun the walk: the last element with a positive weight takes that remainder (the walk
    // runs in double, but no precision makes a rounded sum exact).
    template <typename T, typename N, typename W>
    static int Select(const std::vector<T>& list, N r, W weight) {
        if (list.empty())
            throw InvalidOperationException("Cannot perform selection on an empty collection");
        using Walk = std::conditional_t<std::is_floating_point_v<N>, double, N>;
        Walk left = static_cast<Walk>(r);
        int lastPositive = -1;
        size_t i = 0;
        Walk w = static_cast<Walk>(weight(list[0]));
        while (left >= w) {
            if (w > 0) lastPositive = static_cast<int>(i);
            i += 1;
            if (i >= list.size()) {
                if (std::is_floating_point_v<N> && lastPositive >= 0) return lastPositive;
                throw ArgumentException(
                    "Weighted selection exceeded indexable range. Is your weightSum correct?",
                    "weightSum");
            }
            left -= w;
            w = static_cast<Walk>(weight(list[i]));
        }
        return static_cast<int>(i);
    }
};

}  // namespace Core::Extensions
