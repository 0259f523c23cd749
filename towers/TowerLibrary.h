#pragma once
#include <map>
#include <string>
#include <vector>

#include "towers/Tower.h"

namespace TowerDefense::Towers {

// The tower templates available in a level, in order. Each entry is the Tower component of
// a template's inert prototype (instantiate a copy through engine::Engine::Instantiate).
class TowerLibrary {
public:
    std::vector<const Tower*> configurations;

    int Count() const { return static_cast<int>(configurations.size()); }
    std::vector<const Tower*>::const_iterator begin() const { return configurations.begin(); }
    std::vector<const Tower*>::const_iterator end() const { return configurations.end(); }
    // The first tower whose towerName matches; null when none does.
    const Tower* Find(const std::string& towerName) const {
        for (const Tower* tower : configurations)
            if (tower && tower->towerName == towerName) return tower;
        return nullptr;
    }
};

}  // namespace TowerDefense::Towers
