/*
 * Fills the damage grids once by formula and answers lookups with the row number clamped to the
 * grid.
 */
#include "progression/TowerMagnitudes.h"

#include <algorithm>
#include <cmath>

namespace TowerDefense::Game {

std::vector<MagnitudeRow> TowerMagnitudeGrids::Build(int rows, double r) {
    std::vector<MagnitudeRow> grid;
    grid.reserve(rows);
    for (int n = 0; n < rows; ++n) {
        // For r = 1.5, row 2 is max(3, 2) = 3, so the early rows still climb by one. Row 35 is
        // 1456109, which one division turns into E = 1, M = 1456; the cast drops the fraction.
        double v = std::max(static_cast<double>(n + 1), std::floor(std::pow(r, n)));
        MagnitudeRow row;
        while (v >= 1000000.0) {
            v /= 1000.0;
            ++row.E;
        }
        row.M = static_cast<int>(v);
        grid.push_back(row);
    }
    return grid;
}

TowerMagnitudeGrids::TowerMagnitudeGrids()
    : TowerLevelMagnitudes(Build(kLevelRows, 1.5)),
      TowerStarLevelMagnitudes{Build(kStarRows, 1.25), Build(kStarRows, 1.4),
                               Build(kStarRows, 1.45), Build(kStarRows, 2.15)} {}

MagnitudeRow TowerMagnitudeGrids::Level(int level) const {
    return TowerLevelMagnitudes[std::clamp(level, 0, kLevelRows - 1)];
}

MagnitudeRow TowerMagnitudeGrids::Star(int model, int starLevel) const {
    if (model < 0 || model > 3) return {};
    return TowerStarLevelMagnitudes[model][std::clamp(starLevel, 0, kStarRows - 1)];
}

const TowerMagnitudeGrids& MagnitudeGrids() {
    // Built at the first call and shared from then on.
    static const TowerMagnitudeGrids grids;
    return grids;
}

}  // namespace TowerDefense::Game
