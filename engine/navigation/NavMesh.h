#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

/// What Recast needs to know of the agents that walk a mesh, and of its voxel grid.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;  ///< metres kept clear of walls
    float agentHeight = 2.0f;  ///< metres of headroom
    float agentMaxClimb = 0.4f;  ///< highest step walked up, metres
    float agentMaxSlope = 45;  ///< steepest walkable slope, degrees
    float cellSize = 0.2f;  ///< voxel width, metres
    float cellHeight = 0.1f;  ///< voxel height, metres
};

/// World triangles the mesh is built from.
struct NavGeometry {
    std::vector<float> vertices;  ///< x, y, z per vertex, metres, world frame
    /// Three vertex indices per triangle; the face whose normal (b - a) x (c - a) points up is
    /// the one that can be walked on.
    std::vector<int> triangles;
    /// Adds a triangle by its corners.
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
    /// Whether there is nothing to build from.
    bool Empty() const { return triangles.empty(); }
};

/// A navigation mesh (one Detour tile) with its query object. Move-only owner of both.
class NavMesh {
public:
    /// An empty mesh; Valid() is false.
    NavMesh();
    /// Frees the Detour mesh and query.
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Voxelises the geometry with Recast and makes the Detour tile; fails when nothing is
    /// walkable or a step of the build fails.
    static Result<NavMesh> Build(const NavGeometry& geometry, const NavMeshBuildSettings& settings);
    /// A mesh from the bytes Data() returned. Every count, index and coordinate is checked
    /// first (Detour trusts them all); bytes that are not a whole, consistent tile fail with
    /// what is wrong.
    static Result<NavMesh> FromData(std::string_view bytes);

    /// Whether the mesh holds a tile.
    bool Valid() const { return mMesh != nullptr; }
    /// The tile's bytes, as FromData reads them.
    const std::string& Data() const { return mData; }
    /// Number of walkable polygons.
    int PolygonCount() const;

    /// The nearest point of the mesh within `halfExtents` of `point`; false when none is.
    bool NearestPoint(const Vec3& point, const Vec3& halfExtents, Vec3& onMesh,
                      std::uint32_t* polygon = nullptr) const;
    /// Length of the shortest walk from `from` to `to` (both snapped to the mesh), metres; a
    /// negative value when either is off the mesh or `to` cannot be reached.
    float PathLength(const Vec3& from, const Vec3& to) const;

    /// The Detour objects, for the navigation module.
    dtNavMesh* Detour() const { return mMesh; }
    /// The query object (single-threaded use).
    dtNavMeshQuery* Query() const { return mQuery; }
    /// The filter every query of the module uses: every walkable polygon.
    const dtQueryFilter& Filter() const;

private:
    static Result<NavMesh> FromOwnedData(unsigned char* data, int size);

    dtNavMesh* mMesh = nullptr;
    dtNavMeshQuery* mQuery = nullptr;
    std::unique_ptr<dtQueryFilter> mFilter;
    std::string mData;
};

}  // namespace engine
