/*
 * Checks which footprints a grid or a single slot accepts, how world points become cells, how a
 * slot's tile shows its state and how the placement ghost moves. Grids are configured on an
 * inactive entity and then switched on, since activation lays out the cells from the dimensions.
 * Fits answers with a status, while Occupy and Clear change the cells and throw when the footprint
 * does not fit, so the tests read Fits afterwards to see what really changed.
 */
#include <gtest/gtest.h>

#include "foundations/Exceptions.h"
#include "tests/support/fixture.h"
#include "towers/PlacementArea.h"
#include "towers/TowerPlacementGhost.h"

using namespace TowerDefense::Towers::Placement;
using Core::Utilities::IntVector2;

namespace {

class PlacementTest : public mergetd::test::EngineTest {
protected:
    // The entity stays off while the component is added, so dimensions and gridSize are already
    // set when activation lays out the cells. The engine owns the entity; tests just borrow the
    // returned pointer.
    TowerPlacementGrid* Grid(IntVector2 dimensions, float gridSize = 1) {
        engine::Entity* e = engine->CreateEntity("grid");
        e->SetActive(false);
        auto* grid = e->AddComponent<TowerPlacementGrid>();
        grid->dimensions = dimensions;
        grid->gridSize = gridSize;
        e->SetActive(true);
        return grid;
    }
};

TEST_F(PlacementTest, FitsOnAFourByFourGrid) {
    struct Case {
        const char* name;
        std::vector<std::pair<IntVector2, IntVector2>> occupied;  // (at, size) first
        IntVector2 at, size;
        TowerFitStatus expected;
    };
    // Origin plus size may equal the grid's dimension but not pass it: (2,2) plus 2 gives 4 and
    // fits, (3,3) plus 2 gives 5 and does not. Blocks that merely touch do not overlap, as the one
    // at (0,0) covers cells 0 and 1 and the occupied one covers 2 and 3.
    const Case cases[] = {
        {"2x2 at (3,3) leaves the grid", {}, {3, 3}, {2, 2}, TowerFitStatus::OutOfBounds},
        {"2x2 at (2,2) fits", {}, {2, 2}, {2, 2}, TowerFitStatus::Fits},
        {"1x1 inside an occupied 2x2", {{{2, 2}, {2, 2}}}, {3, 3}, {1, 1}, TowerFitStatus::Overlaps},
        {"beside an occupied block", {{{2, 2}, {2, 2}}}, {0, 0}, {2, 2}, TowerFitStatus::Fits},
        {"negative origin", {}, {-1, 0}, {1, 1}, TowerFitStatus::OutOfBounds},
        {"larger than the grid", {}, {0, 0}, {5, 1}, TowerFitStatus::OutOfBounds},
        {"a zero footprint fits", {}, {1, 1}, {0, 0}, TowerFitStatus::Fits},
    };
    for (const Case& c : cases) {
        // A new grid for every case keeps cells occupied by one row from deciding the result of
        // the next.
        TowerPlacementGrid* grid = Grid({4, 4});
        for (const auto& [at, size] : c.occupied) grid->Occupy(at, size);
        EXPECT_EQ(grid->Fits(c.at, c.size), c.expected) << c.name;
    }
}

TEST_F(PlacementTest, FootprintLargerThanTheGridIsRefusedBeforeAnyCellIsRead) {
    // A grid whose cells were never laid out: reading one would be out of bounds.
    engine::Entity* e = engine->CreateEntity("bare");
    e->SetActive(false);
    auto* grid = e->AddComponent<TowerPlacementGrid>();
    grid->dimensions = {4, 4};
    EXPECT_EQ(grid->Fits({0, 0}, {8, 8}), TowerFitStatus::OutOfBounds);
    // With no cells laid out, a footprint inside the dimensions counts as free: the bounds come
    // from dimensions alone, and a missing cell is not an occupied one.
    EXPECT_EQ(grid->Fits({1, 1}, {1, 1}), TowerFitStatus::Fits);
}

TEST_F(PlacementTest, OccupyAndClearRefuseFootprintsThatDoNotFitAndChangeNothing) {
    TowerPlacementGrid* grid = Grid({4, 4});
    grid->Occupy({0, 0}, {1, 1});
    // The first pass tries Occupy and the second Clear, on the same grid, so a change made by a
    // refused call would also show up in the later pass.
    for (bool clear : {false, true}) {
        try {
            // Width 5 exceeds the 4 columns wherever it is put, so the error names size. Further
            // down, a 2x2 at (3,3) would fit elsewhere, so there the error names gridPos.
            clear ? grid->Clear({0, 0}, {5, 1}) : grid->Occupy({0, 0}, {5, 1});
            ADD_FAILURE() << "no error for a footprint wider than the grid";
        } catch (const Core::Utilities::ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Given dimensions do not fit in our grid");
            EXPECT_EQ(e.paramName(), "size");
        }
        try {
            clear ? grid->Clear({3, 3}, {2, 2}) : grid->Occupy({3, 3}, {2, 2});
            ADD_FAILURE() << "no error for a footprint leaving the grid";
        } catch (const Core::Utilities::ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Given footprint is out of range of our grid");
            EXPECT_EQ(e.paramName(), "gridPos");
        }
        // The cell at (0,0) would be free if the refused Clear had worked on part of its
        // footprint, and (3,3) would be taken if the refused Occupy had.
        EXPECT_EQ(grid->Fits({0, 0}, {1, 1}), TowerFitStatus::Overlaps);
        EXPECT_EQ(grid->Fits({3, 3}, {1, 1}), TowerFitStatus::Fits);
    }
}

TEST_F(PlacementTest, GridAndWorldConvertWithHalvesRoundedToEven) {
    TowerPlacementGrid* grid = Grid({8, 8});
    // Points exactly between cells: the footprint origin of a 1x1 is the point less a half.
    EXPECT_EQ(grid->WorldToGrid({3.0f, 0, 4.0f}, {1, 1}), IntVector2(2, 4));  // 2.5, 3.5
    // Less the half, these are 1.7 and 2.4, which both round to 2.
    EXPECT_EQ(grid->WorldToGrid({2.2f, 0, 2.9f}, {1, 1}), IntVector2(2, 2));
    EXPECT_EQ(grid->WorldToGrid({-3.0f, 0, 0}, {0, 0}), IntVector2(-3, 0));  // may leave the grid
    TowerPlacementGrid* coarse = Grid({4, 4}, 2);
    // GridToWorld returns the middle of the footprint, not its corner: half of one cell times a
    // gridSize of 2 gives 1 on x and z.
    const glm::vec3 centre = coarse->GridToWorld({0, 0}, {1, 1});
    EXPECT_FLOAT_EQ(centre.x, 1);
    EXPECT_FLOAT_EQ(centre.y, 0);
    EXPECT_FLOAT_EQ(centre.z, 1);
    coarse->transform().SetPosition({10, 0, 0});
    // The round trip has to undo both the grid's position and the footprint's half size. The 2x1
    // at (1,2) has its centre at local (4,5), so world x is 14; going back, 4/2 - 1 gives 1 and
    // 5/2 - 0.5 gives 2.
    EXPECT_EQ(coarse->WorldToGrid(coarse->GridToWorld({1, 2}, {2, 1}), {2, 1}), IntVector2(1, 2));
}

TEST_F(PlacementTest, SingleSlotIsTakenAndClearedWithItsTile) {
    engine::Template tile("tile", [](engine::Entity& e) {
        auto* t = e.AddComponent<PlacementTile>();
        t->tileRenderer = e.AddComponent<engine::ShapeRenderer>();
        t->emptyMaterial = engine::Color{0, 1, 0, 1};
        t->filledMaterial = engine::Color{1, 0, 0, 1};
    });
    engine::Entity* e = engine->CreateEntity("slot");
    e->SetActive(false);
    auto* slot = e->AddComponent<SingleTowerPlacementArea>();
    // The template has to be set before activation, as the slot makes its tile from it; the slot
    // keeps a pointer, so the template must outlive its use here.
    slot->placementTileTemplateMobile = &tile;
    e->SetActive(true);
    PlacementTile* t = slot->GetPlacementTile();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(slot->Fits({0, 0}, {1, 1}), TowerFitStatus::Fits);
    slot->Occupy({0, 0}, {1, 1});
    // A slot has a single state and looks at neither position nor size: a 3x3 footprint and a cell
    // at (5,5) get Overlaps, where a grid would answer OutOfBounds.
    EXPECT_EQ(slot->Fits({0, 0}, {3, 3}), TowerFitStatus::Overlaps);
    EXPECT_EQ(slot->Fits({5, 5}, {1, 1}), TowerFitStatus::Overlaps);
    EXPECT_FLOAT_EQ(t->tileRenderer->color.r, 1);
    slot->Clear({0, 0}, {1, 1});
    EXPECT_EQ(slot->Fits({0, 0}, {1, 1}), TowerFitStatus::Fits);
    EXPECT_FLOAT_EQ(t->tileRenderer->color.g, 1);
    // Closed slots show their tile; open ones hide it.
    t->SetState(PlacementTileState::Init);
    EXPECT_FALSE(t->entity().activeSelf());
    t->SetState(PlacementTileState::Close);
    EXPECT_TRUE(t->entity().activeSelf());
}

TEST_F(PlacementTest, TileWithoutAnEmptyMaterialIgnoresCloseAndInit) {
    engine::Entity* e = engine->CreateEntity("tile");
    auto* t = e->AddComponent<PlacementTile>();
    t->tileRenderer = e->AddComponent<engine::ShapeRenderer>();
    // In the slot test Init hides a tile that has its materials. Here emptyMaterial is unset, so
    // the call leaves the entity active.
    t->SetState(PlacementTileState::Init);
    EXPECT_TRUE(e->activeSelf());
}

TEST_F(PlacementTest, IntVector2Measures) {
    const IntVector2 v(3, -4);
    EXPECT_EQ(v.sqrMagnitude(), 25);
    EXPECT_FLOAT_EQ(v.magnitude(), 5);
    EXPECT_EQ(v.manhattanDistance(), 7);
    EXPECT_EQ(v.ToString(), "X: 3, Y: -4");
    // Conversion from floats cuts towards zero, so -2.9 becomes -2; rounding down would give -3.
    EXPECT_EQ(IntVector2(glm::vec2(2.9f, -2.9f)), IntVector2(2, -2));
    // The exact hash formula is pinned, including the sign of y: 278463 xor -124.
    EXPECT_EQ(v.GetHashCode(), (3 * 92821) ^ (31 * -4));
}

TEST_F(PlacementTest, GhostJumpsToItsFirstTargetThenGlides) {
    engine::Entity* e = engine->CreateEntity("ghost");
    auto* ghost = e->AddComponent<TowerDefense::Towers::TowerPlacementGhost>();
    ghost->Initialize(nullptr);
    ghost->Hide();
    ghost->Show();
    // The first Move after Show places the ghost at once, so it does not slide in from wherever it
    // was before.
    ghost->Move({5, 0, 5}, glm::quat(1, 0, 0, 0), true);
    EXPECT_EQ(e->transform().position(), glm::vec3(5, 0, 5));
    // A second Move just stores the target; the position changes when frames run, which is why it
    // still reads 5 here.
    ghost->Move({9, 0, 5}, glm::quat(1, 0, 0, 0), true);
    EXPECT_EQ(e->transform().position(), glm::vec3(5, 0, 5));
    RunFrames(3);
    const float x = e->transform().position().x;
    EXPECT_GT(x, 5.0f);
    EXPECT_LT(x, 9.0f);
    RunSeconds(1);
    EXPECT_NEAR(e->transform().position().x, 9.0f, 0.1f);
    // Within 0.1 of the target it stops gliding.
    ghost->m_TargetPosition = e->transform().position() + glm::vec3(0.05f, 0, 0);
    const glm::vec3 before = e->transform().position();
    RunFrames(2);
    EXPECT_EQ(e->transform().position(), before);
}

}  // namespace
