/*
 * Declares a timed income source that does nothing until Initialize has been called and the owner
 * passes elapsed time to Tick.
 */
#pragma once
#include <memory>

#include "economy/Currency.h"
#include "foundations/Timer.h"

namespace TowerDefense::Economy {

// Adds a fixed amount to a purse at a fixed rate (periods per second).
class CurrencyGainer {
public:
    int constantCurrencyAddition = 0;
    float constantCurrencyGainRate = 0;
    engine::Event<Core::Economy::CurrencyChangeInfo> currencyChanged;
    // Null until the first UpdateGainRate with a valid rate. Its callback holds this gainer's
    // address, so the gainer must not be moved once the timer exists.
    std::unique_ptr<Core::Utilities::RepeatingTimer> m_GainTimer;
    Core::Economy::Currency* currency = nullptr;

    CurrencyGainer() = default;
    CurrencyGainer(int addition, float rate)
        : constantCurrencyAddition(addition), constantCurrencyGainRate(rate) {}

    void Initialize(Core::Economy::Currency* currencyController);
    void Initialize(Core::Economy::Currency* currencyController, int gainAddition, float gainRate);
    void UpdateGainRate(float currencyGainRate);
    void Tick(float deltaTime);

protected:
    void ConstantGain();
};

}  // namespace TowerDefense::Economy
