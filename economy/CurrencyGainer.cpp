/*
 * Pays a fixed amount into a purse each time a repeating timer fires. Initialize sets the purse
 * and starts the timer through UpdateGainRate; after that, time advances only through Tick, and
 * each firing runs ConstantGain.
 */
#include "economy/CurrencyGainer.h"

#include <limits>

#include "foundations/Exceptions.h"

namespace TowerDefense::Economy {

void CurrencyGainer::Initialize(Core::Economy::Currency* currencyController) {
    currency = currencyController;
    UpdateGainRate(constantCurrencyGainRate);
}

void CurrencyGainer::Initialize(Core::Economy::Currency* currencyController, int gainAddition,
                                float gainRate) {
    constantCurrencyAddition = gainAddition;
    constantCurrencyGainRate = gainRate;
    currency = currencyController;
    UpdateGainRate(constantCurrencyGainRate);
}

void CurrencyGainer::UpdateGainRate(float currencyGainRate) {
    constantCurrencyGainRate = currencyGainRate;
    if (currencyGainRate < 0)
        throw Core::Utilities::ArgumentOutOfRangeException("currencyGainRate");
    // A rate of 0 gives an infinite period: the timer never fires.
    const float period =
        currencyGainRate == 0 ? std::numeric_limits<float>::infinity() : 1.0f / currencyGainRate;
    // An existing timer only gets the new period, so its callback is kept; a rate of 4 gives a
    // period of 0.25.
    if (m_GainTimer) {
        m_GainTimer->SetTime(period);
    } else {
        m_GainTimer =
            std::make_unique<Core::Utilities::RepeatingTimer>(period, [this] { ConstantGain(); });
    }
}

void CurrencyGainer::Tick(float deltaTime) {
    if (m_GainTimer) m_GainTimer->Tick(deltaTime);
}

void CurrencyGainer::ConstantGain() {
    if (!currency) return;
    // Read before the payment so that the event reports what really arrived: with the purse 3
    // below the int limit and an addition of 10, the difference is 3.
    const int previous = currency->currentCurrency;
    currency->AddCurrency(constantCurrencyAddition, nullptr);
    currencyChanged.Raise(Core::Economy::CurrencyChangeInfo(previous, currency->currentCurrency));
}

}  // namespace TowerDefense::Economy
