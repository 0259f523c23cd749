#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/render_data.h"
#include "towers/IntVector2.h"

namespace TowerDefense::Towers::Placement {

using Core::Utilities::IntVector2;

enum class TowerFitStatus { Fits = 0, Overlaps = 1, OutOfBounds = 2 };

// What an area is for in the build flow.
enum class TowePlacementStatus { normal = 0, ready = 1, delete_ = 2, Sell = 3, Close = 4 };

enum class PlacementTileState { Filled = 0, Empty = 1, Close = 2, Init = 3 };

const char* TowePlacementStatusName(TowePlacementStatus status);

class PlacementTile;

// A place towers stand on: a grid of cells or a single slot. Implemented by components, so an
// area is reached through the component it is (see PlacementAreaRef).
class IPlacementArea {
public:
    virtual ~IPlacementArea() = default;
    virtual engine::Transform& areaTransform() const = 0;
    virtual IntVector2 WorldToGrid(const glm::vec3& worldPosition, IntVector2 sizeOffset) const = 0;
    virtual glm::vec3 GridToWorld(IntVector2 gridPosition, IntVector2 sizeOffset) const = 0;
    virtual TowerFitStatus Fits(IntVector2 gridPos, IntVector2 size) const = 0;
    virtual TowePlacementStatus GetTowePlacementStatus() const = 0;
    virtual engine::Entity& GetObj() const = 0;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual int GetId() const = 0;
    virtual void SetId(int id) = 0;
    virtual void SetTowePlacementStatus(TowePlacementStatus status) = 0;
    virtual PlacementTile* GetPlacementTile() const = 0;
    virtual void Occupy(IntVector2 gridPos, IntVector2 size) = 0;
    virtual void Clear(IntVector2 gridPos, IntVector2 size) = 0;
    virtual engine::Component& component() = 0;
};

// A weak reference to an area: empty once the area's component is destroyed.
class PlacementAreaRef {
public:
    PlacementAreaRef() = default;
    PlacementAreaRef(IPlacementArea* area) { Reset(area); }
    void Reset(IPlacementArea* area = nullptr) {
        m_Component.Reset(area ? &area->component() : nullptr);
    }
    IPlacementArea* get() const {
        engine::Component* c = m_Component.get();
        return c ? dynamic_cast<IPlacementArea*>(c) : nullptr;
    }
    IPlacementArea* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const PlacementAreaRef& other) const { return get() == other.get(); }

private:
    engine::Ref<engine::Component> m_Component;
};

namespace PlacementAreaExtensions {
// The footprint origin nearest the point, back in world space.
glm::vec3 Snap(const IPlacementArea& area, const glm::vec3& worldPosition, IntVector2 sizeOffset);
}  // namespace PlacementAreaExtensions

// The look of one cell or slot. A "material" here is the colour its renderer is drawn in.
class PlacementTile : public engine::Component {
public:
    std::optional<engine::Color> emptyMaterial;
    std::optional<engine::Color> filledMaterial;
    engine::Ref<engine::ShapeRenderer> tileRenderer;

    void SetState(PlacementTileState state);
};

// Fields and accessors both kinds of area share.
class PlacementAreaBase : public engine::Component, public IPlacementArea {
public:
    const engine::Template* placementTileTemplate = nullptr;        // what GetPlacementTile names
    const engine::Template* placementTileTemplateMobile = nullptr;  // what is laid down
    TowePlacementStatus towePlacementStatus = TowePlacementStatus::normal;
    int index = 0;
    int m_id = 0;

    engine::Transform& areaTransform() const override { return transform(); }
    TowePlacementStatus GetTowePlacementStatus() const override { return towePlacementStatus; }
    void SetTowePlacementStatus(TowePlacementStatus status) override {
        towePlacementStatus = status;
    }
    engine::Entity& GetObj() const override { return entity(); }
    int GetIndex() const override { return index; }
    void SetIndex(int i) override { index = i; }
    int GetId() const override { return m_id; }
    void SetId(int id) override { m_id = id; }
    engine::Component& component() override { return *this; }
};

// A rectangle of square cells; a tower covers a block of cells the size of its footprint.
class TowerPlacementGrid : public PlacementAreaBase {
public:
    IntVector2 dimensions{1, 1};
    float gridSize = 1;
    float m_InvGridSize = 1;
    // true marks an occupied cell; index [x][y].
    std::vector<std::vector<bool>> m_AvailableCells;
    std::vector<std::vector<engine::Ref<PlacementTile>>> m_Tiles;

    IntVector2 WorldToGrid(const glm::vec3& worldPosition, IntVector2 sizeOffset) const override;
    glm::vec3 GridToWorld(IntVector2 gridPosition, IntVector2 sizeOffset) const override;
    TowerFitStatus Fits(IntVector2 gridPos, IntVector2 size) const override;
    PlacementTile* GetPlacementTile() const override;
    // Both fail with an argument error, changing nothing, for a footprint that does not fit.
    void Occupy(IntVector2 gridPos, IntVector2 size) override;
    void Clear(IntVector2 gridPos, IntVector2 size) override;

    void OnCreate() override;

private:
    bool Occupied(int x, int y) const;
    void SetCells(IntVector2 gridPos, IntVector2 size, bool occupied);
};

// A slot for exactly one tower.
class SingleTowerPlacementArea : public PlacementAreaBase {
public:
    engine::Ref<PlacementTile> m_SpawnedTile;
    bool m_IsOccupied = false;

    IntVector2 WorldToGrid(const glm::vec3&, IntVector2) const override { return {0, 0}; }
    glm::vec3 GridToWorld(IntVector2, IntVector2) const override { return transform().position(); }
    TowerFitStatus Fits(IntVector2, IntVector2) const override {
        return m_IsOccupied ? TowerFitStatus::Overlaps : TowerFitStatus::Fits;
    }
    PlacementTile* GetPlacementTile() const override { return m_SpawnedTile.get(); }
    void Occupy(IntVector2 gridPos, IntVector2 size) override;
    void Clear(IntVector2 gridPos, IntVector2 size) override;

    void OnCreate() override;
};

}  // namespace TowerDefense::Towers::Placement
