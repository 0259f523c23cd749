#include "economy/Currency.h"

#include "progression/GameManager.h"

namespace Core::Economy {

Currency::Currency(int startingCurrency) {
    ChangeCurrency(startingCurrency, nullptr);
}

bool Currency::TryPurchase(int cost) {
    if (currentCurrency < cost) return false;
    ChangeCurrency(-cost, nullptr);
    return true;
}

void Currency::ChangeCurrency(int increment, engine::Transform* source) {
    if (increment == 0) return;
    currentCurrency += increment;
    // The profile mirrors the purse; without one (a bare test scene) there is nothing to tell.
    if (GameManager::instanceExists()) GameManager::instance->SaveGoldCoin(currentCurrency);
    currencyChanged.Raise();
    currencyNewChanged.Raise(source);
}

}  // namespace Core::Economy
