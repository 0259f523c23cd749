#include "economy/Currency.h"

#include "foundations/Saturating.h"
#include "progression/GameManager.h"

namespace Core::Economy {

Currency::Currency(int startingCurrency) {
    ChangeCurrency(startingCurrency, nullptr);
}

bool Currency::TryPurchase(int cost) {
    if (currentCurrency < cost) return false;
    ChangeCurrency(-static_cast<long long>(cost), nullptr);
    return true;
}

void Currency::ChangeCurrency(long long increment, engine::Transform* source) {
    if (increment == 0) return;
    // Saturates instead of wrapping: a stored gold count near the top of int plus a reward
    // must not turn the purse (and the saved coins) negative.
    currentCurrency = Core::Utilities::SaturatingAdd(currentCurrency, increment);
    // The profile mirrors the purse; without one (a bare test scene) there is nothing to tell.
    if (GameManager::instanceExists()) GameManager::instance->SaveGoldCoin(currentCurrency);
    currencyChanged.Raise();
    currencyNewChanged.Raise(source);
}

}  // namespace Core::Economy
