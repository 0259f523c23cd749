#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/engine.h"

namespace TowerDefense::MeshCreator {

// One triangle of an area, with its area from Heron's formula.
struct Triangle {
    glm::vec3 v0{0.0f}, v1{0.0f}, v2{0.0f};
    float area = 0;

    Triangle() = default;
    Triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
};

// The triangles of an area and their total area.
struct MeshObject {
    std::vector<Triangle> triangles;
    float completeArea = 0;

    MeshObject() = default;
    explicit MeshObject(std::vector<Triangle> tris);
    // Uniform over the whole area: a triangle picked in proportion to its area, then a uniform
    // point inside it.
    glm::vec3 RandomPointInMesh() const;
};

// Ear clipping of a simple polygon (used while authoring areas).
class Triangulator {
public:
    explicit Triangulator(std::vector<glm::vec2> points) : m_Points(std::move(points)) {}
    // Corner indices, three per triangle, wound like the polygon.
    std::vector<int> Triangulate() const;
    // Signed (positive when counter-clockwise).
    float Area() const;
    bool Snip(int u, int v, int w, int n, const std::vector<int>& V) const;
    static bool InsideTriangle(const glm::vec2& A, const glm::vec2& B, const glm::vec2& C,
                               const glm::vec2& P);

    std::vector<glm::vec2> m_Points;
};

// The area of a node, held as triangles in this entity's local space.
class AreaMeshCreator : public engine::Component {
public:
    MeshObject meshObject;
    engine::Ref<engine::Transform> outSidePointsParent;

    // A point of the area in world space; the entity's own position when the area is empty.
    glm::vec3 GetRandomPointInside() const;
    // Fills meshObject from a flat outline (local x and z at height 0).
    void SetOutline(const std::vector<glm::vec2>& outline);

private:
    mutable bool m_WarnedEmpty = false;
};

}  // namespace TowerDefense::MeshCreator
