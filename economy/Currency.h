#pragma once
#include "foundations/Saturating.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace Core::Economy {

// The level's purse of gold coins. Every change is written through to the profile.
class Currency {
public:
    explicit Currency(int startingCurrency);

    int currentCurrency = 0;  // writing it directly bypasses events and persistence
    engine::Event<> currencyChanged;
    engine::Event<engine::Transform*> currencyNewChanged;

    void SetCurrency(int startingCurrency) { ChangeCurrency(startingCurrency, nullptr); }
    void AddCurrency(int increment, engine::Transform* source) {
        ChangeCurrency(increment, source);
    }
    bool TryPurchase(int cost);
    bool CanAfford(int cost) const { return currentCurrency >= cost; }

protected:
    // Any increment (the negated cost of a purchase included) saturates at the int limits.
    void ChangeCurrency(long long increment, engine::Transform* source);
};

// The difference saturates too: from INT_MIN to INT_MAX is INT_MAX.
struct CurrencyChangeInfo {
    CurrencyChangeInfo(int previous, int current)
        : previousCurrency(previous),
          currentCurrency(current),
          difference(Core::Utilities::SaturatingSubtract(current, previous)),
          absoluteDifference(Core::Utilities::SaturateToInt(
              difference < 0 ? -static_cast<long long>(difference) : difference)) {}
    int previousCurrency;
    int currentCurrency;
    int difference;
    int absoluteDifference;
};

}  // namespace Core::Economy
