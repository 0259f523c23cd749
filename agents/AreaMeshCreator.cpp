/*
 * Turns a flat outline into triangles and draws random points from them. SetOutline has the
 * Triangulator cut the outline into ears, maps each corner from (x, y) to (x, 0, y) and stores the
 * result as a MeshObject, which sums its triangle areas up front. GetRandomPointInside draws from
 * that stored mesh and converts the local point to world space, so the mesh has to be filled
 * before the first draw.
 */
#include "agents/AreaMeshCreator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/IListExtensions.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace TowerDefense::MeshCreator {

Triangle::Triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    : v0(a), v1(b), v2(c) {
    const float la = glm::distance(v0, v1), lb = glm::distance(v1, v2), lc = glm::distance(v2, v0);
    // Half the perimeter: sides 3, 4 and 5 give 6, and the area becomes sqrt(6 * 3 * 2 * 1) = 6.
    const float s = (la + lb + lc) * 0.5f;
    // Rounding can make a sliver's product slightly negative.
    area = std::sqrt(std::max(0.0f, s * (s - la) * (s - lb) * (s - lc)));
}

MeshObject::MeshObject(std::vector<Triangle> tris) : triangles(std::move(tris)) {
    completeArea = 0;
    for (const Triangle& t : triangles) completeArea += t.area;
}

glm::vec3 MeshObject::RandomPointInMesh() const {
    const Triangle& t = Core::Extensions::IListExtensions::WeightedSelection(
        triangles, completeArea, [](const Triangle& tri) { return tri.area; });
    float u = engine::Random::Value();
    float v = engine::Random::Value();
    // u and v span a parallelogram twice the triangle's size; a point in the far half is mirrored
    // back, which keeps the spread even. 0.8 and 0.7 become 0.2 and 0.3, leaving a weight of 0.5
    // for v2.
    if (u + v >= 1.0f) {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return u * t.v0 + v * t.v1 + (1.0f - u - v) * t.v2;
}

float Triangulator::Area() const {
    const int n = static_cast<int>(m_Points.size());
    float a = 0;
    // p trails q by one and starts at the last corner, so the closing edge is included. The unit
    // square (0,0), (1,0), (1,1), (0,1) gives 1, and in reverse order -1.
    for (int p = n - 1, q = 0; q < n; p = q++)
        a += m_Points[p].x * m_Points[q].y - m_Points[q].x * m_Points[p].y;
    return a * 0.5f;
}

// Expects A, B, C counter-clockwise: P must lie to the left of each edge or on it, so a point on
// the border counts as inside.
bool Triangulator::InsideTriangle(const glm::vec2& A, const glm::vec2& B, const glm::vec2& C,
                                  const glm::vec2& P) {
    const float ax = C.x - B.x, ay = C.y - B.y;
    const float bx = A.x - C.x, by = A.y - C.y;
    const float cx = B.x - A.x, cy = B.y - A.y;
    const float apx = P.x - A.x, apy = P.y - A.y;
    const float bpx = P.x - B.x, bpy = P.y - B.y;
    const float cpx = P.x - C.x, cpy = P.y - C.y;
    const float aCROSSbp = ax * bpy - ay * bpx;
    const float cCROSSap = cx * apy - cy * apx;
    const float bCROSScp = bx * cpy - by * cpx;
    return aCROSSbp >= 0.0f && bCROSScp >= 0.0f && cCROSSap >= 0.0f;
}

bool Triangulator::Snip(int u, int v, int w, int n, const std::vector<int>& V) const {
    const glm::vec2 A = m_Points[V[u]], B = m_Points[V[v]], C = m_Points[V[w]];
    // Holds when the cross product at the corner is zero or negative: a flat or reflex corner
    // cannot be an ear.
    if (std::numeric_limits<float>::denorm_min() >
        ((B.x - A.x) * (C.y - A.y)) - ((B.y - A.y) * (C.x - A.x)))
        return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w) continue;
        if (InsideTriangle(A, B, C, m_Points[V[p]])) return false;
    }
    return true;
}

std::vector<int> Triangulator::Triangulate() const {
    std::vector<int> indices;
    const int n = static_cast<int>(m_Points.size());
    if (n < 3) return indices;
    std::vector<int> V(n);
    // V lists the corners counter-clockwise whichever way the outline runs, because Snip and
    // InsideTriangle depend on that turn.
    if (Area() > 0) {
        for (int v = 0; v < n; ++v) V[v] = v;
    } else {
        for (int v = 0; v < n; ++v) V[v] = (n - 1) - v;
    }
    int nv = n;
    // Tries left before giving up: two rounds over the remaining corners, refilled after each cut.
    int count = 2 * nv;
    for (int v = nv - 1; nv > 2;) {
        // A polygon that is not simple runs out of ears: give up with what was found.
        if (count-- <= 0) break;
        int u = v;
        if (nv <= u) u = 0;
        v = u + 1;
        if (nv <= v) v = 0;
        int w = v + 1;
        if (nv <= w) w = 0;
        if (Snip(u, v, w, nv, V)) {
            indices.push_back(V[u]);
            indices.push_back(V[v]);
            indices.push_back(V[w]);
            // Closes the gap left by the ear's tip V[v]. A square first cuts corners 3, 0, 1,
            // drops 0 and then cuts 1, 2, 3.
            for (int s = v, t = v + 1; t < nv; ++s, ++t) V[s] = V[t];
            --nv;
            count = 2 * nv;
        }
    }
    std::reverse(indices.begin(), indices.end());
    return indices;
}

glm::vec3 AreaMeshCreator::GetRandomPointInside() const {
    // The negated comparison also sends a NaN area to the fallback; with a total of zero there is
    // no weight to pick a triangle by.
    if (meshObject.triangles.empty() || !(meshObject.completeArea > 0)) {
        if (!m_WarnedEmpty) {
            engine::Log::Error("AreaMeshCreator '" + entity().name +
                               "': the area has no triangles; using its position");
            m_WarnedEmpty = true;
        }
        return transform().position();
    }
    return transform().TransformPoint(meshObject.RandomPointInMesh());
}

void AreaMeshCreator::SetOutline(const std::vector<glm::vec2>& outline) {
    const std::vector<int> idx = Triangulator(outline).Triangulate();
    std::vector<Triangle> tris;
    // An outline of fewer than three points yields no indices and therefore an empty mesh.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const glm::vec2 a = outline[idx[i]], b = outline[idx[i + 1]], c = outline[idx[i + 2]];
        tris.emplace_back(glm::vec3(a.x, 0, a.y), glm::vec3(b.x, 0, b.y), glm::vec3(c.x, 0, c.y));
    }
    meshObject = MeshObject(std::move(tris));
}

}  // namespace TowerDefense::MeshCreator
