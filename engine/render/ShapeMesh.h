#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {

/// One vertex of a drawn mesh.
struct MeshVertex {
    Vec3 position{0};  ///< local units
    Vec3 normal{0, 1, 0};  ///< unit length
};

/// Triangle geometry on the CPU, before it goes to the GPU.
struct MeshData {
    std::vector<MeshVertex> vertices;  ///< shared by the triangles
    std::vector<std::uint32_t>
        indices;  ///< three per triangle, counter-clockwise seen from outside
};

/// A cube from -0.5 to 0.5 on each axis, flat-shaded.
MeshData UnitBox();
/// A sphere of radius 0.5 around the origin.
MeshData UnitSphere(int slices = 24, int stacks = 16);
/// A capped cylinder of radius 0.5 from y = -0.5 to 0.5.
MeshData UnitCylinder(int slices = 24);
/// A square from -0.5 to 0.5 in x and z at y = 0, facing +y.
MeshData UnitPlane();
/// Triangles of a collider mesh with flat normals; indices outside the vertices and unfinished
/// triangles are left out.
MeshData FromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles);

}  // namespace engine::render
