#pragma once
#include <array>
#include <vector>

namespace TowerDefense::Game {

// One row of a damage grid: the amount is M × 1000^E.
struct MagnitudeRow {
    int E = 0;
    int M = 0;
    bool operator==(const MagnitudeRow&) const = default;
};

// The fixed grids the damage of a tower is scaled by: its level, and its star level by model.
class TowerMagnitudeGrids {
public:
    static constexpr int kLevelRows = 100;
    static constexpr int kStarRows = 40;

    TowerMagnitudeGrids();
    // Rows past the end read as the last row; negative rows as row 0.
    MagnitudeRow Level(int level) const;
    // (0, 0) for a model outside 0..3.
    MagnitudeRow Star(int model, int starLevel) const;

    // Row n: v = max(n + 1, ⌊r^n⌋); below 1,000,000 it is (0, v), otherwise v is divided by
    // 1000 until it is, E counting the divisions.
    static std::vector<MagnitudeRow> Build(int rows, double r);

    std::vector<MagnitudeRow> TowerLevelMagnitudes;
    std::array<std::vector<MagnitudeRow>, 4> TowerStarLevelMagnitudes;
};

const TowerMagnitudeGrids& MagnitudeGrids();

}  // namespace TowerDefense::Game
