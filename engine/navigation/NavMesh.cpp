/*
 * Turns world triangles into a single Detour tile with Recast and answers nearest-point and
 * path-length questions on it. Build runs the whole voxel pipeline, while FromData starts from
 * saved bytes; both hand a Detour-allocated buffer to FromOwnedData, which makes the mesh, query
 * and filter together. The queries rely on all three. On an empty mesh NearestPoint returns false,
 * PathLength returns −1 and PolygonCount returns 0.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// NearestPoint hands polygon references out as 32-bit integers and PathLength passes them back to
// Detour. A Detour built with 64-bit references would lose bits on the way, so such a build stops
// here.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t));

namespace {

// Build writes this bit into the polygons and the filter demands it. It is also stored in saved
// tiles, so after a change of value older tiles would load but have no polygon that passes the
// filter.
constexpr unsigned short kWalkFlag = 1;
// Six is also the most that Detour accepts per polygon.
constexpr int kMaxVertsPerPolygon = 6;
// Size of the search's node pool. A search that runs out of nodes yields a partial path, which
// PathLength reports as −1.
constexpr int kQueryNodes = 4096;
// Limits both the polygons along a path and its corners. A route through more than 512 polygons is
// cut short, misses its last polygon and counts as unreachable.
constexpr int kMaxPath = 512;

// Recast's intermediate results, freed whatever step fails.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    // After an early return from Build the later members are still null, which the Recast free
    // functions accept.
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

}  // namespace

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Taken before the corners are added, and corners are not shared between triangles: with two
    // triangles stored there are 18 floats, so base is 6 and the new indices are 6, 7 and 8.
    const int base = static_cast<int>(vertices.size() / 3);
    for (const Vec3& v : {a, b, c}) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    triangles.push_back(base);
    triangles.push_back(base + 1);
    triangles.push_back(base + 2);
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh() {
    // The query keeps a pointer to the mesh, so it goes first. Both are null in an empty or
    // moved-from object, which Detour's free functions accept.
    dtFreeNavMeshQuery(mQuery);
    dtFreeNavMesh(mMesh);
}

// Nulling the source's pointers leaves its destructor nothing to free, so each Detour object has
// one owner.
NavMesh::NavMesh(NavMesh&& other) noexcept
    : mMesh(std::exchange(other.mMesh, nullptr)),
      mQuery(std::exchange(other.mQuery, nullptr)),
      mFilter(std::move(other.mFilter)),
      mData(std::move(other.mData)) {}

NavMesh& NavMesh::operator=(NavMesh&& other) noexcept {
    // Without this test a self-assignment would free the very mesh it is about to keep.
    if (this != &other) {
        dtFreeNavMeshQuery(mQuery);
        dtFreeNavMesh(mMesh);
        mMesh = std::exchange(other.mMesh, nullptr);
        mQuery = std::exchange(other.mQuery, nullptr);
        mFilter = std::move(other.mFilter);
        mData = std::move(other.mData);
    }
    return *this;
}

// Needs a mesh that came from Build or FromData; in an empty or moved-from one the filter pointer
// is null.
const dtQueryFilter& NavMesh::Filter() const {
    return *mFilter;
}

Result<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavMeshBuildSettings& s) {
    if (geometry.Empty()) return Result<NavMesh>::Failure("no static geometry to build from");
    // Written as !(x > 0), the first three tests refuse NaN as well as zero and negative values. A
    // radius or climb of 0 is allowed.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 ||
        s.agentMaxClimb < 0)
        return Result<NavMesh>::Failure("settings out of range");
    const float* verts = geometry.vertices.data();
    const int nverts = static_cast<int>(geometry.vertices.size() / 3);
    const int* tris = geometry.triangles.data();
    const int ntris = static_cast<int>(geometry.triangles.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    // Kept below 90 degrees, where Recast's cosine test would begin to accept vertical faces.
    cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
    // Lengths become whole cells, rounded to the cautious side: headroom and radius up, climb
    // down. With the defaults, 2.0 / 0.1 gives 20 cells, 0.5 / 0.2 = 2.5 gives 3 cells (0.6 m),
    // and a climb of 0.45 m would give 4 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // Long border edges are split at 12 m, which is 60 cells of 0.2 m.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Both areas count cells, so their real size follows the cell size: at 0.2 m, 64 cells are
    // 2.56 m² and 400 cells are 16 m². Isolated regions below the first are dropped; those below
    // the second are merged into a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPolygon;
    // The two detail values are in metres, not cells: 1.2 m between samples and 0.1 m of height
    // error with the defaults.
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // Room above the highest surface, so that agents standing on it have their headroom.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The limit is on the product, about 16.8 million cells or a square of some 819 m at 0.2 m, so
    // a long narrow level may exceed 4096 on one side. The product is taken in long long because
    // it can overflow an int.
    if (cfg.width <= 0 || cfg.height <= 0 ||
        static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL)
        return Result<NavMesh>::Failure("the geometry is too large for its cell size");

    // False switches off Recast's logging and timers.
    rcContext ctx(false);
    RecastParts parts;
    parts.solid = rcAllocHeightfield();
    if (!parts.solid || !rcCreateHeightfield(&ctx, *parts.solid, cfg.width, cfg.height, cfg.bmin,
                                             cfg.bmax, cfg.cs, cfg.ch))
        return Result<NavMesh>::Failure("could not make the height field");
    // Zero means not walkable, and the marking step changes only triangles that are flat enough.
    // Steep ones are still rasterised, so walls remain as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *parts.solid,
                              cfg.walkableClimb))
        return Result<NavMesh>::Failure("could not rasterise the triangles");
    // This filter can make spans walkable, such as a kerb within the climb height, while the next
    // two only take walkability away. Run after them, it could bring back spans they had ruled
    // out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.solid);

    parts.compact = rcAllocCompactHeightfield();
    if (!parts.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                     *parts.solid, *parts.compact))
        return Result<NavMesh>::Failure("could not make the compact height field");
    // Erosion comes first, so that the regions already keep the agent's radius from walls and its
    // centre may stand anywhere on the mesh. The region step reads the distance field and so must
    // follow it; its border is 0 because there is one tile with no neighbours.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *parts.compact) ||
        !rcBuildDistanceField(&ctx, *parts.compact) ||
        !rcBuildRegions(&ctx, *parts.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Result<NavMesh>::Failure("could not partition the walkable area");

    parts.contours = rcAllocContourSet();
    if (!parts.contours || !rcBuildContours(&ctx, *parts.compact, cfg.maxSimplificationError,
                                            cfg.maxEdgeLen, *parts.contours))
        return Result<NavMesh>::Failure("could not trace the contours");
    parts.polys = rcAllocPolyMesh();
    if (!parts.polys || !rcBuildPolyMesh(&ctx, *parts.contours, cfg.maxVertsPerPoly, *parts.polys))
        return Result<NavMesh>::Failure("could not make the polygons");
    parts.detail = rcAllocPolyMeshDetail();
    if (!parts.detail ||
        !rcBuildPolyMeshDetail(&ctx, *parts.polys, *parts.compact, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *parts.detail))
        return Result<NavMesh>::Failure("could not make the detail mesh");
    if (parts.polys->npolys == 0) return Result<NavMesh>::Failure("nothing is walkable");
    // Recast and Detour store vertex indices in 16 bits, and Detour refuses 0xffff vertices or
    // more.
    if (parts.polys->nverts >= 0xffff)
        return Result<NavMesh>::Failure("too many vertices for one tile");
    // Recast leaves the flags for the caller to set; polygons left at 0 would be shut out by the
    // filter.
    for (int i = 0; i < parts.polys->npolys; ++i)
        parts.polys->flags[i] = parts.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = parts.polys->verts;
    params.vertCount = parts.polys->nverts;
    params.polys = parts.polys->polys;
    params.polyAreas = parts.polys->areas;
    params.polyFlags = parts.polys->flags;
    params.polyCount = parts.polys->npolys;
    params.nvp = parts.polys->nvp;
    params.detailMeshes = parts.detail->meshes;
    params.detailVerts = parts.detail->verts;
    params.detailVertsCount = parts.detail->nverts;
    params.detailTris = parts.detail->tris;
    params.detailTriCount = parts.detail->ntris;
    // These are the settings in metres, unlike the rounded cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    // The polygon vertices are stored as cell offsets from this corner, so bounds and cell sizes
    // must be the ones the polygons were made with.
    rcVcopy(params.bmin, parts.polys->bmin);
    rcVcopy(params.bmax, parts.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets Detour find polygons near a point without testing the whole tile.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return Result<NavMesh>::Failure("Detour refused the polygons");
    // The buffer comes from Detour's allocator, and its ownership passes on with this call.
    return FromOwnedData(data, size);
}

Result<NavMesh> NavMesh::FromData(std::string_view bytes) {
    // The lower bound keeps the header copy inside the bytes; the upper one, 1 GiB, keeps the size
    // within an int.
    if (bytes.size() < sizeof(dtMeshHeader) || bytes.size() > (1u << 30))
        return Result<NavMesh>::Failure("not a navigation tile");
    dtMeshHeader header;
    // Copied out because the bytes of a string view need not be aligned for the header type.
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
        return Result<NavMesh>::Failure("not a navigation tile of this version");
    // The tile needs its own buffer, since the caller keeps the bytes, and it must come from
    // dtAlloc because the mesh releases it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
    if (!data) return Result<NavMesh>::Failure("out of memory");
    std::memcpy(data, bytes.data(), bytes.size());
    return FromOwnedData(data, static_cast<int>(bytes.size()));
}

// Takes over `data` whatever the outcome: it ends up in the mesh or is freed here.
Result<NavMesh> NavMesh::FromOwnedData(unsigned char* data, int size) {
    NavMesh mesh;
    // Copied before init, because Detour writes its links into the buffer when it adds the tile;
    // Data() thus returns the tile as it was handed in.
    mesh.mData.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    mesh.mMesh = dtAllocNavMesh();
    if (!mesh.mMesh) {
        dtFree(data);
        return Result<NavMesh>::Failure("out of memory");
    }
    // The mesh frees the data once the tile is in; a refused tile stays ours to free.
    if (dtStatusFailed(mesh.mMesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh.mMesh);
        // Cleared so that the destructor of the local mesh does not free it a second time.
        mesh.mMesh = nullptr;
        dtFree(data);
        return Result<NavMesh>::Failure("Detour refused the tile");
    }
    mesh.mQuery = dtAllocNavMeshQuery();
    // From here on the mesh owns the data, so a failure needs no clean-up of its own: the local
    // object's destructor frees everything.
    if (!mesh.mQuery || dtStatusFailed(mesh.mQuery->init(mesh.mMesh, kQueryNodes)))
        return Result<NavMesh>::Failure("could not make the query object");
    mesh.mFilter = std::make_unique<dtQueryFilter>();
    mesh.mFilter->setIncludeFlags(kWalkFlag);
    mesh.mFilter->setExcludeFlags(0);
    return mesh;
}

int NavMesh::PolygonCount() const {
    if (!mMesh) return 0;
    // The const pointer selects Detour's public getTile; the non-const overload is private.
    const dtNavMesh* mesh = mMesh;
    const dtMeshTile* tile = mesh->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

bool NavMesh::NearestPoint(const Vec3& point, const Vec3& halfExtents, Vec3& onMesh,
                           std::uint32_t* polygon) const {
    if (!mQuery) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success even when no polygon lies in the box and then leaves the reference 0,
    // so both are tested. On failure the caller's outputs stay untouched. Passing &point.x relies
    // on Vec3 holding x, y and z as consecutive floats.
    if (dtStatusFailed(
            mQuery->findNearestPoly(&point.x, &halfExtents.x, mFilter.get(), &ref, nearest)) ||
        ref == 0)
        return false;
    onMesh = Vec3(nearest[0], nearest[1], nearest[2]);
    if (polygon) *polygon = ref;
    return true;
}

float NavMesh::PathLength(const Vec3& from, const Vec3& to) const {
    // Half sizes: each end may lie up to 2 m to the side of the mesh and 4 m above or below it.
    const Vec3 extents(2, 4, 2);
    Vec3 a, b;
    std::uint32_t ra = 0, rb = 0;
    if (!NearestPoint(from, extents, a, &ra) || !NearestPoint(to, extents, b, &rb)) return -1;
    dtPolyRef path[kMaxPath];
    int count = 0;
    // For an unreachable goal Detour still succeeds, with a path to the closest polygon it could
    // reach. Comparing the last polygon with the goal's turns that into −1 rather than a length
    // that is too short.
    if (dtStatusFailed(
            mQuery->findPath(ra, rb, &a.x, &b.x, mFilter.get(), path, &count, kMaxPath)) ||
        count == 0 || path[count - 1] != rb)
        return -1;
    float straight[kMaxPath * 3];
    int corners = 0;
    // Pulls the polygon path tight into corner points; the null arguments are per-corner flags and
    // polygons, which the sum does not need.
    if (dtStatusFailed(mQuery->findStraightPath(&a.x, &b.x, path, count, straight, nullptr, nullptr,
                                                &corners, kMaxPath)))
        return -1;
    float length = 0;
    // Adds the distance from each corner to the one before: (0,0,0), (3,0,4), (3,0,10) give 5 + 6
    // = 11. A single corner gives 0.
    for (int i = 1; i < corners; ++i)
        length += Distance(Vec3(straight[i * 3 - 3], straight[i * 3 - 2], straight[i * 3 - 1]),
                           Vec3(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]));
    return length;
}

}  // namespace engine
