/*
 * Converts between world positions and grid cells, records which cells are taken and keeps the
 * visible tiles in step. OnCreate must run before positions are converted, since it prepares the
 * inverse cell size along with the cell table and tiles. Occupy and Clear both write through
 * SetCells, and Fits reads the same table. SetCells checks bounds but not overlaps, so a caller
 * asks Fits before occupying. The single-tower area keeps one flag and at most one tile instead of
 * a table.
 */
#include "towers/PlacementArea.h"

#include <cmath>

#include "foundations/Exceptions.h"
#include "platform/physics/physics.h"

namespace TowerDefense::Towers::Placement {

namespace {

// Nearest integer, exact halves to the even neighbour (whatever the FPU's rounding mode).
int RoundHalfToEven(float v) {
    const float lower = std::floor(v);
    const float fraction = v - lower;
    int n = static_cast<int>(lower);
    if (fraction > 0.5f) return n + 1;
    if (fraction < 0.5f) return n;
    // Comparing with 0 also works below zero, where an odd n leaves -1. So 2.5 gives 2, 3.5 gives
    // 4, and -2.5, with n = -3, gives -2.
    return (n % 2 == 0) ? n : n + 1;
}

}  // namespace

const char* TowePlacementStatusName(TowePlacementStatus status) {
    switch (status) {
        case TowePlacementStatus::normal:
            return "normal";
        case TowePlacementStatus::ready:
            return "ready";
        case TowePlacementStatus::delete_:
            return "delete";
        case TowePlacementStatus::Sell:
            return "Sell";
        case TowePlacementStatus::Close:
            return "Close";
    }
    return "unknown";
}

// Converts to a cell and back with the same size, which lands on the centre of the nearest
// footprint. The cell is not checked against the bounds.
glm::vec3 PlacementAreaExtensions::Snap(const IPlacementArea& area, const glm::vec3& worldPosition,
                                        IntVector2 sizeOffset) {
    return area.GridToWorld(area.WorldToGrid(worldPosition, sizeOffset), sizeOffset);
}

// ---------------------------------------------------------------- PlacementTile

void PlacementTile::SetState(PlacementTileState state) {
    engine::ShapeRenderer* look = tileRenderer.get();
    // Without a renderer every state is ignored, including the two that only switch the entity on
    // or off.
    if (!look) return;
    switch (state) {
        case PlacementTileState::Filled:
            if (filledMaterial) look->color = *filledMaterial;
            break;
        case PlacementTileState::Empty:
            if (emptyMaterial) look->color = *emptyMaterial;
            break;
        // Close switches the tile's entity on and Init switches it off; neither changes the
        // colour. Both act only when an empty material is set.
        case PlacementTileState::Close:
            if (emptyMaterial) entity().SetActive(true);
            break;
        case PlacementTileState::Init:
            if (emptyMaterial) entity().SetActive(false);
            break;
    }
}

// ---------------------------------------------------------------- TowerPlacementGrid

IntVector2 TowerPlacementGrid::WorldToGrid(const glm::vec3& worldPosition,
                                           IntVector2 sizeOffset) const {
    glm::vec3 p = transform().InverseTransformPoint(worldPosition) * m_InvGridSize;
    // Moves from the footprint's centre to its lowest corner before rounding. With gridSize 2 and
    // a 2-cell footprint, local x 4.6 becomes 2.3, then 1.3, then cell 1; GridToWorld answers the
    // centre, (1 + 1) * 2 = 4.
    p -= glm::vec3(sizeOffset.x * 0.5f, 0.0f, sizeOffset.y * 0.5f);
    return {RoundHalfToEven(p.x), RoundHalfToEven(p.z)};
}

glm::vec3 TowerPlacementGrid::GridToWorld(IntVector2 gridPosition, IntVector2 sizeOffset) const {
    const glm::vec3 local((gridPosition.x + sizeOffset.x * 0.5f) * gridSize, 0.0f,
                          (gridPosition.y + sizeOffset.y * 0.5f) * gridSize);
    return transform().TransformPoint(local);
}

TowerFitStatus TowerPlacementGrid::Fits(IntVector2 gridPos, IntVector2 size) const {
    if (dimensions.x < size.x || dimensions.y < size.y) return TowerFitStatus::OutOfBounds;
    const IntVector2 extents = gridPos + size;
    // extents is one past the last cell, so it may equal the dimensions: on a grid 4 wide, a
    // footprint of 2 fits at x = 2 but not at x = 3.
    if (gridPos.x < 0 || gridPos.y < 0 || extents.x > dimensions.x || extents.y > dimensions.y)
        return TowerFitStatus::OutOfBounds;
    for (int y = gridPos.y; y < extents.y; ++y)
        for (int x = gridPos.x; x < extents.x; ++x)
            if (Occupied(x, y)) return TowerFitStatus::Overlaps;
    return TowerFitStatus::Fits;
}

PlacementTile* TowerPlacementGrid::GetPlacementTile() const {
    // Reads the component from the template's prototype, not from a tile spawned on the grid.
    return placementTileTemplate ? placementTileTemplate->GetPrototypeComponent<PlacementTile>()
                                 : nullptr;
}

void TowerPlacementGrid::SetCells(IntVector2 gridPos, IntVector2 size, bool occupied) {
    // Both checks throw before a cell is touched, so a rejected call leaves the grid as it was.
    if (size.x > dimensions.x || size.y > dimensions.y)
        throw Core::Utilities::ArgumentException("Given dimensions do not fit in our grid", "size");
    const IntVector2 extents = gridPos + size;
    if (gridPos.x < 0 || gridPos.y < 0 || extents.x > dimensions.x || extents.y > dimensions.y)
        throw Core::Utilities::ArgumentException("Given footprint is out of range of our grid",
                                                 "gridPos");
    // Builds the table when its width does not match, as when cells are set before OnCreate. All
    // cells then start free.
    if (static_cast<int>(m_AvailableCells.size()) != dimensions.x)
        m_AvailableCells.assign(dimensions.x, std::vector<bool>(dimensions.y, false));
    for (int y = gridPos.y; y < extents.y; ++y) {
        for (int x = gridPos.x; x < extents.x; ++x) {
            // True means taken, whatever the table's name suggests. The former value is
            // overwritten without a look.
            m_AvailableCells[x][y] = occupied;
            // m_Tiles stays empty when no tile template was set, and the cells are then tracked
            // without visuals.
            if (x < static_cast<int>(m_Tiles.size()) && y < static_cast<int>(m_Tiles[x].size()))
                if (PlacementTile* tile = m_Tiles[x][y].get())
                    tile->SetState(occupied ? PlacementTileState::Filled
                                            : PlacementTileState::Empty);
        }
    }
}

bool TowerPlacementGrid::Occupied(int x, int y) const {
    // Cells beyond the table count as free. Only the upper ends are tested, so x and y must not be
    // negative; Fits has ruled that out before it asks.
    return x < static_cast<int>(m_AvailableCells.size()) &&
           y < static_cast<int>(m_AvailableCells[x].size()) && m_AvailableCells[x][y];
}

void TowerPlacementGrid::Occupy(IntVector2 gridPos, IntVector2 size) {
    SetCells(gridPos, size, true);
}

void TowerPlacementGrid::Clear(IntVector2 gridPos, IntVector2 size) {
    SetCells(gridPos, size, false);
}

void TowerPlacementGrid::OnCreate() {
    // A grid of no cells has nothing to hold; negative dimensions count as none.
    if (dimensions.x < 0) dimensions.x = 0;
    if (dimensions.y < 0) dimensions.y = 0;
    if (auto* box = GetComponent<engine::BoxCollider>()) {
        // The grid's origin is its corner, hence the centre at half the size. With 4 by 3 cells of
        // size 2 the box is (8, 0, 6) around (4, 0, 3).
        const glm::vec3 size = glm::vec3(dimensions.x, 0.0f, dimensions.y) * gridSize;
        box->size = size;
        box->center = size * 0.5f;
    }
    m_AvailableCells.assign(dimensions.x, std::vector<bool>(dimensions.y, false));
    // gridSize must not be zero, nor change after this: WorldToGrid uses the stored inverse while
    // GridToWorld reads gridSize itself, and the two would disagree.
    m_InvGridSize = 1.0f / gridSize;
    if (!placementTileTemplateMobile) return;
    engine::Entity* container = entity().CreateChild("Container");
    container->transform().SetLocalPosition({0, 0, 0});
    container->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_Tiles.assign(dimensions.x, std::vector<engine::Ref<PlacementTile>>(dimensions.y));
    engine::Engine& eng = engine::Engine::instance();
    for (int y = 0; y < dimensions.y; ++y) {
        for (int x = 0; x < dimensions.x; ++x) {
            engine::Entity* e = eng.Instantiate(*placementTileTemplateMobile, &container->transform());
            // A size of {1, 1} gives the cell's centre. The small lift along world y keeps the
            // tile off the grid's plane.
            e->transform().SetPosition(GridToWorld({x, y}, {1, 1}) + glm::vec3(0, 0.01f, 0));
            e->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
            PlacementTile* tile = e->GetComponent<PlacementTile>();
            // Stored as [x][y], the same order as the cells, so SetCells finds the tile of a cell
            // with the same indices.
            m_Tiles[x][y] = tile;
            if (tile) tile->SetState(PlacementTileState::Empty);
        }
    }
}

// ---------------------------------------------------------------- SingleTowerPlacementArea

void SingleTowerPlacementArea::Occupy(IntVector2, IntVector2) {
    // Position and size are ignored, because the whole area is one slot. The flag is set whether
    // or not a tile exists.
    m_IsOccupied = true;
    if (PlacementTile* tile = m_SpawnedTile.get()) tile->SetState(PlacementTileState::Filled);
}

void SingleTowerPlacementArea::Clear(IntVector2, IntVector2) {
    m_IsOccupied = false;
    if (PlacementTile* tile = m_SpawnedTile.get()) tile->SetState(PlacementTileState::Empty);
}

void SingleTowerPlacementArea::OnCreate() {
    // Without a template m_SpawnedTile stays unset, and Occupy and Clear change only the flag.
    if (!placementTileTemplateMobile) return;
    engine::Entity* e =
        engine::Engine::instance().Instantiate(*placementTileTemplateMobile, &transform());
    e->transform().SetLocalPosition({0, 0.05f, 0});
    m_SpawnedTile = e->GetComponent<PlacementTile>();
}

}  // namespace TowerDefense::Towers::Placement
