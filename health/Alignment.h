#pragma once
#include <algorithm>
#include <vector>

namespace Core::Health {

// Decides who may hurt whom.
class IAlignmentProvider {
public:
    virtual ~IAlignmentProvider() = default;
    virtual bool CanHarm(const IAlignmentProvider* other) const = 0;
};

// A side with the list of sides it may harm.
class SimpleAlignment : public IAlignmentProvider {
public:
    std::vector<const SimpleAlignment*> opponents;

    bool CanHarm(const IAlignmentProvider* other) const override {
        if (!other) return true;
        const auto* simple = dynamic_cast<const SimpleAlignment*>(other);
        if (!simple) return false;
        return std::find(opponents.begin(), opponents.end(), simple) != opponents.end();
    }
};

}  // namespace Core::Health
