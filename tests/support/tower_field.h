#pragma once
#include <string>
#include <vector>

#include "level/LevelIntro.h"
#include "level/LevelManager.h"
#include "progression/GameManager.h"
#include "towers/Tower.h"
#include "ui/level/GameUI.h"

namespace mergetd::test {

// The game's towers on the game's placement layout, in the scene being built: a level manager
// (its intro completes only when Start is called) with the shipped tower library and a purse,
// the profile, and the build flow with Level1's areas: pads 0-7, bench slots 8-17, the sell
// zone 18.
class TowerField {
public:
    static constexpr int kFirstBench = 8;
    static constexpr int kSellZone = 18;

    void Build(int startingGold = 1000);
    // Completes the intro: the saved towers come back and the level starts fighting.
    void Start();

    TowerDefense::Towers::Placement::IPlacementArea* Area(int index) const;
    // A tower of the library made directly on an area, as the build flow would.
    TowerDefense::Towers::Tower* Place(const std::string& towerName, int areaIndex, int level);
    // The towers on the roster.
    std::vector<TowerDefense::Towers::Tower*> Standing() const;
    TowerDefense::Towers::Tower* At(int areaIndex) const;
    int Gold() const;

    TowerDefense::Level::LevelManager* level = nullptr;
    TowerDefense::Level::LevelIntro* intro = nullptr;
    GameManager* profile = nullptr;
    TowerDefense::UI::GameUI* ui = nullptr;
};

}  // namespace mergetd::test
