#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "foundations/Exceptions.h"
#include "platform/core/random.h"

namespace Core::Extensions {

using Core::Utilities::ArgumentException;
using Core::Utilities::InvalidOperationException;

// Stepping an index through a list, shuffling and weighted random selection.
class IListExtensions {
public:
    // The general-purpose generator behind the float-weighted selection. Seeded once, on first
    // use, from the game's random source (itself clock-seeded unless a seed was given).
    static std::mt19937_64& s_SharedRandom() {
        static std::mt19937_64 gen(engine::Random::Generator()());
        return gen;
    }
    static void ReseedSharedRandom(uint64_t seed) { s_SharedRandom().seed(seed); }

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

    template <typename T, typename W>
    static int WeightedSelectionIndex(const std::vector<T>& list, float weightSum, W weight) {
        if (weightSum <= 0)
            throw ArgumentException("WeightSum should be a positive value", "weightSum");
        std::uniform_real_distribution<double> d(0.0, 1.0);
        float r = static_cast<float>(d(s_SharedRandom()) * weightSum);
        // Rounding to float can land exactly on weightSum, which the walk would take for a
        // draw past the last element.
        if (r >= weightSum) r = std::nextafter(weightSum, 0.0f);
        return Select<T, float>(list, r, weight);
    }

    template <typename T, typename S, typename W>
    static const T& WeightedSelection(const std::vector<T>& list, S weightSum, W weight) {
        return list[WeightedSelectionIndex(list, weightSum, weight)];
    }

    // The walk itself, for a draw r already made (exposed so the draw can be fixed in tests).
    template <typename T, typename N, typename W>
    static int Select(const std::vector<T>& list, N r, W weight) {
        if (list.empty())
            throw InvalidOperationException("Cannot perform selection on an empty collection");
        size_t i = 0;
        N w = static_cast<N>(weight(list[0]));
        while (r >= w) {
            i += 1;
            if (i >= list.size())
                throw ArgumentException(
                    "Weighted selection exceeded indexable range. Is your weightSum correct?",
                    "weightSum");
            r -= w;
            w = static_cast<N>(weight(list[i]));
        }
        return static_cast<int>(i);
    }
};

}  // namespace Core::Extensions
