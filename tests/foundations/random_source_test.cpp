// The weighted draws and the list helpers draw from the game's one seedable random source.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundations/IListExtensions.h"
#include "platform/core/random.h"

namespace {

using Core::Extensions::IListExtensions;

TEST(RandomSource, AFloatDrawJustBelowARoundedWeightSumGoesToTheLastPositiveWeight) {
    auto w = [](float x) { return x; };
    // The float sum of these two rounds up: a draw just below it outruns the walk, in float
    // and in double alike.
    const std::vector<float> uneven{4.17604971f, 9.97187614f};
    const float sum = uneven[0] + uneven[1];
    EXPECT_EQ((IListExtensions::Select<float, float>(uneven, std::nextafter(sum, 0.0f), w)), 1);
    // Trailing zero weights are never picked for the remainder.
    const std::vector<float> trailing{1.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_EQ((IListExtensions::Select<float, float>(trailing, 3.0f, w)), 1);
    EXPECT_EQ((IListExtensions::Select<float, float>(trailing, 2.5f, w)), 1);
    EXPECT_EQ((IListExtensions::Select<float, float>(trailing, 0.5f, w)), 0);
    // With no positive weight nothing can take it: that is still the caller's error.
    const std::vector<float> zeros{0.0f, 0.0f};
    EXPECT_THROW((IListExtensions::Select<float, float>(zeros, 0.0f, w)),
                 Core::Utilities::ArgumentException);
    // Whole-number weights are exact: a draw past them is a wrong weightSum, as before.
    const std::vector<int> whole{1, 1};
    EXPECT_THROW((IListExtensions::Select<int, int>(whole, 2, [](int x) { return x; })),
                 Core::Utilities::ArgumentException);

    for (int n = 0; n < 100000; ++n)
        ASSERT_LT(IListExtensions::WeightedSelectionIndex(uneven, sum, w), 2);
}

TEST(RandomSource, OneSeedRepeatsTheFloatAndIntDrawsAndTheShuffle) {
    const std::vector<float> weights{1.0f, 2.5f, 0.5f, 4.0f};
    const std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
    auto run = [&] {
        std::vector<int> out;
        for (int n = 0; n < 50; ++n) {
            out.push_back(
                IListExtensions::WeightedSelectionIndex(weights, 8.0f, [](float x) { return x; }));
            out.push_back(IListExtensions::WeightedSelectionIndex(list, 8, [](int) { return 1; }));
        }
        for (int x : IListExtensions::Shuffle(list)) out.push_back(x);
        return out;
    };
    engine::Random::Seed(7);
    const std::vector<int> first = run();
    run();  // the source moves on
    engine::Random::Seed(7);
    EXPECT_EQ(run(), first);
    engine::Random::Seed(8);
    EXPECT_NE(run(), first);
}

}  // namespace
