/*
 * Builds triangle meshes in CPU memory: unit shapes from formulas, collider geometry from an index
 * list. The builders append vertices first, then indices counted from where those vertices began,
 * so several parts can share one mesh. Corners are repeated wherever neighbouring faces need
 * different normals. The unit shapes wind their triangles so that the cross product of the edges
 * points along the outward normal.
 */
#include "engine/render/ShapeMesh.h"

#include <cmath>

namespace engine::render {

namespace {
constexpr float kPi = 3.14159265358979f;

// The corners must run around the face, counter-clockwise as seen from the side n points to; n is
// stored as given. With 4 vertices already in the mesh, the new indices are 4, 5, 6 and 4, 6, 7.
void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vec3& p : {a, b, c, d}) m.vertices.push_back({p, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

MeshData UnitBox() {
    MeshData m;
    const float h = 0.5f;
    Quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    Quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    Quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    Quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    Quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    Quad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

MeshData UnitSphere(int slices, int stacks) {
    MeshData m;
    for (int i = 0; i <= stacks; ++i) {
        const float v = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        // The last column repeats the position of the first, so the index loop can use j + 1
        // without wrapping round. The defaults give 25 x 17 = 425 vertices.
        for (int j = 0; j <= slices; ++j) {
            const float u = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const Vec3 n{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            m.vertices.push_back({n * 0.5f, n});
        }
    }
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(stacks); ++i)
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(slices); ++j) {
            // b lies one ring below a. In the top and bottom rings one triangle of each pair has
            // two corners at the pole and covers no area.
            const std::uint32_t a = i * row + j, b = a + row;
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    return m;
}

MeshData UnitCylinder(int slices) {
    MeshData m;
    for (int j = 0; j <= slices; ++j) {
        const float u = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
        const Vec3 n{std::cos(u), 0, std::sin(u)};
        m.vertices.push_back({n * 0.5f + Vec3(0, -0.5f, 0), n});
        m.vertices.push_back({n * 0.5f + Vec3(0, 0.5f, 0), n});
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(slices); ++j) {
        // Even indices are the bottom rim and odd ones the top, so a to a + 3 are the corners of
        // one side strip.
        const std::uint32_t a = 2 * j;
        m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    // The caps get their own rim vertices because their normals are vertical, while those of the
    // side point outward.
    for (const float y : {-0.5f, 0.5f}) {
        const auto center = static_cast<std::uint32_t>(m.vertices.size());
        const Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        m.vertices.push_back({{0, y, 0}, n});
        for (int j = 0; j <= slices; ++j) {
            const float u = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            m.vertices.push_back({{0.5f * std::cos(u), y, 0.5f * std::sin(u)}, n});
        }
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(slices); ++j) {
            const std::uint32_t a = center + 1 + j;
            // Seen from above, a growing u turns clockwise, so the top cap swaps its two rim
            // corners to face +y.
            if (y > 0)
                m.indices.insert(m.indices.end(), {center, a + 1, a});
            else
                m.indices.insert(m.indices.end(), {center, a, a + 1});
        }
    }
    return m;
}

MeshData UnitPlane() {
    MeshData m;
    const float h = 0.5f;
    Quad(m, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return m;
}

MeshData FromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
    MeshData m;
    const auto count = static_cast<int>(vertices.size());
    // With 7 entries this takes two triangles and ignores the last entry.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
        const Vec3 a = vertices[i0], b = vertices[i1], c = vertices[i2];
        const Vec3 n = Normalized(Cross(b - a, c - a));
        // Corners are copied for each triangle, since a shared vertex could hold only one face's
        // normal.
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({a, n});
        m.vertices.push_back({b, n});
        m.vertices.push_back({c, n});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    }
    return m;
}

}  // namespace engine::render
