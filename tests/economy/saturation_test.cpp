// The player's amounts stop at the int limits instead of wrapping or negating INT_MIN.
#include <gtest/gtest.h>

#include <climits>

#include "economy/Currency.h"
#include "foundations/Saturating.h"
#include "platform/persistence/persistence.h"
#include "progression/GameManager.h"
#include "tests/support/fixture.h"

namespace {

using Core::Economy::Currency;
using Core::Economy::CurrencyChangeInfo;
using Core::Utilities::SaturatingAdd;
using Core::Utilities::SaturatingSubtract;

TEST(Saturation, SumsAndDifferencesStopAtTheIntLimits) {
    struct Case {
        int amount;
        // Wider than the int amount, so a row can hold a change that no int could, down to
        // LLONG_MIN, which has no positive counterpart even in long long.
        long long change;
        int sum, difference;
    };
    // Rows mix clamped and exact results: INT_MAX plus INT_MIN is exactly -1, while 0 minus
    // INT_MIN is 2147483648, one past the top, and so stops at INT_MAX.
    const Case cases[] = {
        {5, 3, 8, 2},
        {INT_MAX - 5, 100, INT_MAX, INT_MAX - 105},
        {INT_MIN + 5, -100, INT_MIN, INT_MIN + 105},
        {0, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, -1, INT_MAX},
        {INT_MIN, INT_MAX, -1, INT_MIN},
        {0, LLONG_MAX, INT_MAX, INT_MIN},
        {0, LLONG_MIN, INT_MIN, INT_MAX},
        {-7, LLONG_MIN, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " and " + std::to_string(c.change));
        EXPECT_EQ(SaturatingAdd(c.amount, c.change), c.sum);
        EXPECT_EQ(SaturatingSubtract(c.amount, c.change), c.difference);
    }
}

TEST(Saturation, ThePurseSaturatesOnEveryChangeAPurchaseOfIntMinIncluded) {
    Currency purse(0);
    EXPECT_TRUE(purse.TryPurchase(INT_MIN));  // a negative price pays the purse
    EXPECT_EQ(purse.currentCurrency, INT_MAX);
    purse.AddCurrency(1, nullptr);
    EXPECT_EQ(purse.currentCurrency, INT_MAX);
    EXPECT_TRUE(purse.TryPurchase(INT_MAX));
    EXPECT_EQ(purse.currentCurrency, 0);
    // From 0 the first call lands exactly on INT_MIN; the second would go below it and must leave
    // the amount there.
    purse.AddCurrency(INT_MIN, nullptr);
    purse.AddCurrency(INT_MIN, nullptr);
    EXPECT_EQ(purse.currentCurrency, INT_MIN);
    // Even a free purchase is refused while the purse is below zero.
    EXPECT_FALSE(purse.TryPurchase(0));

    const CurrencyChangeInfo up(INT_MIN, INT_MAX);
    EXPECT_EQ(up.difference, INT_MAX);
    EXPECT_EQ(up.absoluteDifference, INT_MAX);
    // The true change is -4294967295, which stops at INT_MIN; that has no positive int, so the
    // absolute difference stops at INT_MAX.
    const CurrencyChangeInfo down(INT_MAX, INT_MIN);
    EXPECT_EQ(down.difference, INT_MIN);
    EXPECT_EQ(down.absoluteDifference, INT_MAX);
}

}  // namespace

namespace {

class ProfileSaturationTest : public mergetd::test::EngineTest {};

TEST_F(ProfileSaturationTest, AGrantToAmountsNearTheTopStopsAtIntMax) {
    auto* profile = engine->CreateEntity("GameManager")->AddComponent<GameManager>();
    // The gaps to the limit are 1, 5, 0 and 99, so the grant passes only if it covers each gap
    // without wrapping.
    profile->m_GoldCoin = INT_MAX - 1;
    profile->m_UrbanMaterials = INT_MAX - 5;
    profile->mJobFragments = INT_MAX;
    profile->m_PrestigeBadge = INT_MAX - 99;
    profile->Debug_AddTowerFragments();
    EXPECT_EQ(profile->m_GoldCoin, INT_MAX);
    EXPECT_EQ(profile->m_UrbanMaterials, INT_MAX);
    EXPECT_EQ(profile->mJobFragments, INT_MAX);
    EXPECT_EQ(profile->m_PrestigeBadge, INT_MAX);
    // The stored value must be clamped too; the default of 0 makes a missing key fail.
    EXPECT_EQ(engine::Prefs().GetInt("m_UrbanMaterials", 0), INT_MAX);
}

}  // namespace
