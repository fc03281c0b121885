/*
 * Builds a walkable navigation mesh from triangles with Recast, restores one from saved bytes, and
 * answers nearest-point and path-length queries with Detour. Both routes end in FromOwnedData,
 * which makes the single tile, its query object and the filter that the queries share. Bytes from
 * outside first pass TileProblem, which checks the header, then the vertices, polygons, tree nodes
 * and off-mesh connections, in an order where each test relies on the earlier ones. Failures come
 * back as a Result with a reason, or as false or -1 from the queries.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace engine {

// Polygon references leave this class as 32-bit integers and come back as dtPolyRef. A Detour
// built with 64-bit references has to stop the compile here.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t));

namespace {

// Build sets this bit on walkable polygons and the query filter asks for it. The two must agree,
// and saved tiles carry the bit, so changing it makes older tiles unwalkable.
constexpr unsigned short kWalkFlag = 1;
// Detour refuses polygons with more than DT_VERTS_PER_POLYGON corners, so this may not exceed
// that.
constexpr int kMaxVertsPerPolygon = 6;
// Search nodes one path query may use; a search that runs out of them ends with a partial path.
constexpr int kQueryNodes = 4096;
// Limits both the polygons and the corners of a path, which PathLength keeps in arrays on the
// stack.
constexpr int kMaxPath = 512;

// Recast's intermediate results, freed whatever step fails.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    // Recast's free functions accept null, so a return after any step releases just what had been
    // made by then.
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

// Copies the value out because the bytes need not be aligned for T. It checks no range: the caller
// must know that the whole value lies inside `bytes`, and T must be trivially copyable.
template <class T>
T ReadAt(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Coordinates no level reaches; squared distances between them stay far below the float
// range, which Detour's nearest-edge searches rely on to find any edge at all.
constexpr float kFarthest = 1e9f;  // metres
// Says kFarthest in words, 1e9 metres being a million kilometres, so the two have to change
// together.
constexpr const char* kFarthestText = "within 1000000 km of the origin";
// Queries visit every tile-sized cell their box covers: a tile far narrower than any level
// would make each search of a few hundred metres walk millions of cells.
constexpr float kNarrowest = 1;  // metre

// NaN compares false and infinity is too large, so both fail along with distant coordinates.
bool WithinReach(const float* v, int n) {
    return std::all_of(v, v + n, [](float f) { return std::abs(f) <= kFarthest; });
}

std::string N(long long n) {
    return std::to_string(n);
}

// Where Detour finds each array of a tile: after the header, in this order, each padded to
// four bytes (dtNavMesh::addTile).
struct TileLayout {
    // Byte offsets from the start of the tile; `end` is the size the whole tile must have.
    std::size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons,
        end;
};

// The counts must not be negative, since one would turn into a huge size here. HeaderProblem rules
// that out before it calls this.
TileLayout LayoutOf(const dtMeshHeader& h) {
    std::size_t at = (sizeof(dtMeshHeader) + 3) & ~std::size_t{3};
    // Each call hands out the current offset and moves past the array, so the order of the calls
    // below is the format itself. Rounding goes up to the next multiple of four: 13 bytes take 16,
    // while five vertices of 12 bytes stay at 60.
    const auto next = [&at](std::size_t itemSize, int count) {
        const std::size_t start = at;
        at += (itemSize * static_cast<std::size_t>(count) + 3) & ~std::size_t{3};
        return start;
    };
    TileLayout l{};
    l.verts = next(sizeof(float) * 3, h.vertCount);
    l.polys = next(sizeof(dtPoly), h.polyCount);
    l.links = next(sizeof(dtLink), h.maxLinkCount);
    l.detailMeshes = next(sizeof(dtPolyDetail), h.detailMeshCount);
    l.detailVerts = next(sizeof(float) * 3, h.detailVertCount);
    l.detailTris = next(4, h.detailTriCount);
    l.bvTree = next(sizeof(dtBVNode), h.bvNodeCount);
    l.offMeshCons = next(sizeof(dtOffMeshConnection), h.offMeshConCount);
    l.end = at;
    return l;
}

// Returns the first problem found, or an empty string. Many range tests are written as !(a >= b)
// because a NaN makes every comparison false and so is refused too.
std::string HeaderProblem(const dtMeshHeader& h, std::size_t size) {
    const std::pair<const char*, int> counts[] = {{"polyCount", h.polyCount},
                                                  {"vertCount", h.vertCount},
                                                  {"maxLinkCount", h.maxLinkCount},
                                                  {"detailMeshCount", h.detailMeshCount},
                                                  {"detailVertCount", h.detailVertCount},
                                                  {"detailTriCount", h.detailTriCount},
                                                  {"bvNodeCount", h.bvNodeCount},
                                                  {"offMeshConCount", h.offMeshConCount},
                                                  {"offMeshBase", h.offMeshBase}};
    for (const auto& [name, count] : counts)
        if (count < 0) return std::string(name) + " is " + N(count);
    const std::size_t need = LayoutOf(h).end;
    // The size must match exactly: missing bytes would be read past the end, and extra ones mean
    // the counts do not describe this tile. The later checks rely on this when they index the
    // arrays.
    if (need != size)
        return "the header's counts need " + N(static_cast<long long>(need)) +
               " bytes, the tile has " + N(static_cast<long long>(size));
    if (h.polyCount == 0) return "the tile has no polygons";
    // addTile starts its free list at the last link.
    if (h.maxLinkCount == 0) return "the tile has no links";
    // Queries look the tile up by grid cell from its bounds: one elsewhere is never found.
    if (h.x != 0 || h.y != 0 || h.layer != 0)
        return "the tile is at grid cell " + N(h.x) + ", " + N(h.y) + ", " + N(h.layer) +
               " instead of the origin";
    for (const auto& [name, value] :
         {std::pair<const char*, float>{"walkableHeight", h.walkableHeight},
          {"walkableRadius", h.walkableRadius},
          {"walkableClimb", h.walkableClimb}})
        if (!std::isfinite(value)) return std::string(name) + " is not finite";
    if (!WithinReach(h.bmin, 3) || !WithinReach(h.bmax, 3) || !(h.bmin[1] <= h.bmax[1]))
        return std::string("the tile's bounds are upside down or not ") + kFarthestText;
    // Every position that looks the tile up is divided by its width.
    if (!(h.bmax[0] - h.bmin[0] >= kNarrowest) || !(h.bmax[2] - h.bmin[2] >= kNarrowest))
        return "the tile is narrower than a metre";
    // Queries turn positions in the tile into 16-bit steps of this size.
    for (int axis = 0; axis < 3; ++axis)
        if (!(h.bvQuantFactor > 0) || !(h.bvQuantFactor * (h.bmax[axis] - h.bmin[axis]) <= 65534))
            return "bvQuantFactor " + std::to_string(h.bvQuantFactor) +
                   " does not step across the tile's bounds in 16 bits";
    // Ground polygons come first and the connections last: with offMeshBase 10 and two
    // connections, polygons 10 and 11 are the connections and polyCount must be 12. The sum is
    // taken in 64 bits so that it cannot overflow.
    if (static_cast<long long>(h.offMeshBase) + h.offMeshConCount != h.polyCount)
        return "offMeshBase " + N(h.offMeshBase) + " and offMeshConCount " + N(h.offMeshConCount) +
               " do not add up to polyCount " + N(h.polyCount);
    // With one detail mesh per ground polygon, a ground polygon's number can be used directly as
    // its detail mesh's index.
    if (h.detailMeshCount != h.offMeshBase)
        return "detailMeshCount " + N(h.detailMeshCount) + " is not the " + N(h.offMeshBase) +
               " ground polygons";
    return {};
}

// Relies on a header that HeaderProblem has passed, since the array offsets and the limits come
// from it. The corner count is checked before the corner loop because dtPoly holds arrays of fixed
// length.
std::string PolygonProblem(std::string_view bytes, const dtMeshHeader& h, const TileLayout& at,
                           int i) {
    const auto poly =
        ReadAt<dtPoly>(bytes, at.polys + sizeof(dtPoly) * static_cast<std::size_t>(i));
    const auto name = [i] { return "polygon " + N(i); };
    if (poly.getType() > DT_POLYTYPE_OFFMESH_CONNECTION)
        return name() + " has unknown type " + N(poly.getType());
    // Detour finds an off-mesh connection's own record from the polygon's place.
    const bool offMesh = i >= h.offMeshBase;
    if ((poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) != offMesh)
        return name() + (offMesh ? " is a ground polygon among the off-mesh connections"
                                 : " is an off-mesh connection among the ground polygons");
    // Queries copy a polygon's corners into arrays of DT_VERTS_PER_POLYGON.
    if (offMesh ? poly.vertCount != 2 : poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
        return name() + " has " + N(poly.vertCount) + " corners";
    for (int j = 0; j < poly.vertCount; ++j) {
        if (poly.verts[j] >= h.vertCount)
            return name() + ", corner " + N(j) + ": vertex " + N(poly.verts[j]) + " is past the " +
                   N(h.vertCount) + " vertices";
        // 0 means no neighbour, n means polygon n - 1, and with DT_EXT_LINK set the remaining bits
        // name a side of the tile, 0 to 7. So 5 points to polygon 4 and needs at least five
        // polygons.
        const unsigned nei = poly.neis[j];
        if (nei & DT_EXT_LINK) {
            if ((nei & ~unsigned{DT_EXT_LINK}) > 7)
                return name() + ", edge " + N(j) + ": link to tile side " +
                       N(nei & ~unsigned{DT_EXT_LINK});
        } else if (nei != 0 && nei - 1 >= static_cast<unsigned>(h.polyCount)) {
            return name() + ", edge " + N(j) + ": neighbour " + N(nei - 1) + " is past the " +
                   N(h.polyCount) + " polygons";
        }
    }
    // Connections have no detail mesh, and i would lie past the end of that array.
    if (offMesh) return {};

    const auto detail = ReadAt<dtPolyDetail>(
        bytes, at.detailMeshes + sizeof(dtPolyDetail) * static_cast<std::size_t>(i));
    // Base and count are added in 64 bits so that a huge base cannot wrap round into range. Base
    // 90 with 20 vertices reaches 109, which is refused when there are only 100.
    if (detail.vertCount > 0 &&
        static_cast<long long>(detail.vertBase) + detail.vertCount > h.detailVertCount)
        return "detail mesh " + N(i) + ": vertices " + N(detail.vertBase) + " to " +
               N(static_cast<long long>(detail.vertBase) + detail.vertCount - 1) +
               " are past the " + N(h.detailVertCount) + " detail vertices";
    if (detail.triCount > 0 &&
        static_cast<long long>(detail.triBase) + detail.triCount > h.detailTriCount)
        return "detail mesh " + N(i) + ": triangles " + N(detail.triBase) + " to " +
               N(static_cast<long long>(detail.triBase) + detail.triCount - 1) + " are past the " +
               N(h.detailTriCount) + " detail triangles";
    // The nearest point of a polygon is looked for along the edges of its triangles that lie
    // on its outline, and Detour takes one is found.
    if (detail.triCount == 0) return "detail mesh " + N(i) + " has no triangles";
    bool outline = false;
    // A corner below the polygon's count is one of its own vertices, the rest its detail ones.
    const int corners = poly.vertCount + detail.vertCount;
    for (int t = 0; t < detail.triCount; ++t) {
        const std::size_t tri = detail.triBase + static_cast<std::size_t>(t);
        for (int k = 0; k < 3; ++k) {
            const auto corner =
                ReadAt<unsigned char>(bytes, at.detailTris + tri * 4 + static_cast<std::size_t>(k));
            if (corner >= corners)
                return "detail triangle " + N(static_cast<long long>(tri)) + " of " + name() +
                       ": corner " + N(k) + " is " + N(corner) + ", past the polygon's " +
                       N(poly.vertCount) + " + " + N(detail.vertCount) + " vertices";
        }
        // The fourth byte of a detail triangle packs the flags of its three edges. One boundary
        // edge in any of the polygon's triangles is enough.
        const auto edges = ReadAt<unsigned char>(bytes, at.detailTris + tri * 4 + 3);
        for (int k = 0; k < 3; ++k)
            outline = outline || (dtGetDetailTriEdgeFlags(edges, k) & DT_DETAIL_EDGE_BOUNDARY);
    }
    if (!outline) return "detail mesh " + N(i) + " has no triangle edge on the polygon's outline";
    return {};
}

// Why Detour must not be given the tile, or empty. Detour trusts every count and index of a
// tile, so bytes read back from a file are held to the layout dtCreateNavMeshData writes.
std::string TileProblem(std::string_view bytes, const dtMeshHeader& h) {
    // Comes first because LayoutOf and every read below depend on counts that are not negative and
    // fit the size.
    if (std::string problem = HeaderProblem(h, bytes.size()); !problem.empty()) return problem;
    const TileLayout at = LayoutOf(h);
    // Both arrays hold three floats per vertex, so one loop serves them, with the name kept for
    // the message.
    for (const auto& [kind, start, count] :
         {std::tuple<const char*, std::size_t, int>{"vertex ", at.verts, h.vertCount},
          {"detail vertex ", at.detailVerts, h.detailVertCount}})
        for (int i = 0; i < count; ++i) {
            const auto v = ReadAt<std::array<float, 3>>(
                bytes, start + sizeof(float) * 3 * static_cast<std::size_t>(i));
            if (!WithinReach(v.data(), 3)) return kind + N(i) + " is not " + kFarthestText;
        }
    for (int i = 0; i < h.polyCount; ++i)
        if (std::string problem = PolygonProblem(bytes, h, at, i); !problem.empty()) return problem;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto node =
            ReadAt<dtBVNode>(bytes, at.bvTree + sizeof(dtBVNode) * static_cast<std::size_t>(i));
        // A leaf names its polygon; any other node how far to skip past its subtree.
        if (node.i >= 0 && node.i >= h.polyCount)
            return "BV node " + N(i) + ": polygon " + N(node.i) + " is past the " + N(h.polyCount) +
                   " polygons";
        // The escape is stored negated: node 3 with -4 continues at node 7. Landing exactly on the
        // node count is allowed, as that ends the walk.
        if (node.i < 0 && i - static_cast<long long>(node.i) > h.bvNodeCount)
            return "BV node " + N(i) + ": escape " + N(node.i) + " leaves the " + N(h.bvNodeCount) +
                   " nodes";
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        const auto con = ReadAt<dtOffMeshConnection>(
            bytes, at.offMeshCons + sizeof(dtOffMeshConnection) * static_cast<std::size_t>(i));
        // The six floats are the connection's two end points, three each.
        if (!WithinReach(con.pos, 6))
            return "off-mesh connection " + N(i) + " is not " + kFarthestText;
        if (!std::isfinite(con.rad))
            return "off-mesh connection " + N(i) + ": radius is not finite";
        // Ties each record to its polygon in order: record 1 behind ten ground polygons must name
        // polygon 11.
        if (con.poly != h.offMeshBase + i)
            return "off-mesh connection " + N(i) + ": polygon " + N(con.poly) + " is not polygon " +
                   N(h.offMeshBase + i) + ", its own";
    }
    return {};
}

}  // namespace

// Adds three new vertices each time, without looking for equal ones. After one triangle there are
// 9 floats, so the next has base 3 and indices 3, 4, 5. The order of a, b and c decides which way
// the triangle faces, and only those facing up become walkable.
void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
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

// The query points to the mesh, so it goes first. Freeing the mesh also frees the tile's bytes,
// which it owns.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(mQuery);
    dtFreeNavMesh(mMesh);
}

// The source is left with null pointers, so its destructor frees nothing. The query stays valid
// because the mesh it points to does not change its address.
NavMesh::NavMesh(NavMesh&& other) noexcept
    : mMesh(std::exchange(other.mMesh, nullptr)),
      mQuery(std::exchange(other.mQuery, nullptr)),
      mFilter(std::move(other.mFilter)),
      mData(std::move(other.mData)) {}

NavMesh& NavMesh::operator=(NavMesh&& other) noexcept {
    // Assigning an object to itself would otherwise free the mesh it is about to keep.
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

// Only for a mesh that came from Build or FromData: the filter is made in FromOwnedData, and an
// empty or moved-from mesh has none to refer to.
const dtQueryFilter& NavMesh::Filter() const {
    return *mFilter;
}

// Goes from triangles to voxels, to regions, to contours, to polygons, each step working on the
// result of the one before. The finished polygons are then packed into one Detour tile.
Result<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavMeshBuildSettings& s) {
    if (geometry.Empty()) return Result<NavMesh>::Failure("no static geometry to build from");
    // The cell sizes are divisors below, so they must be above zero. Radius and climb may be 0.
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
    cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
    // Rounded so that the agent is never made smaller or more able than asked. With cells 0.2
    // high, a height of 1.7 becomes 9 cells and a climb of 0.5 becomes 2; a radius of 0.6 on cells
    // 0.25 wide becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // World units turned into cells: with cells of 0.25, edges along the border are split at 48
    // cells.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in cells. With cells of 0.25, separate regions under 4 square units are
    // dropped and those under 25 are merged into a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPolygon;
    // Heights are sampled every six cells, and the detail surface may be off by one cell height.
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // Room above the highest surface, so that agents standing on it have their headroom.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Caps the grid, and with it memory and build time, at 16.8 million cells: 1024 by 1024 units
    // with cells of 0.25. The product is taken in 64 bits so that a huge grid cannot overflow past
    // the test.
    if (cfg.width <= 0 || cfg.height <= 0 ||
        static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL)
        return Result<NavMesh>::Failure("the geometry is too large for its cell size");

    // False turns off Recast's logging and timing.
    rcContext ctx(false);
    RecastParts parts;
    parts.solid = rcAllocHeightfield();
    if (!parts.solid || !rcCreateHeightfield(&ctx, *parts.solid, cfg.width, cfg.height, cfg.bmin,
                                             cfg.bmax, cfg.cs, cfg.ch))
        return Result<NavMesh>::Failure("could not make the height field");
    // Area 0 is not walkable, and marking changes only triangles that face up and are gentle
    // enough. The steep ones are still rasterised, so they block the way as walls.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *parts.solid,
                              cfg.walkableClimb))
        return Result<NavMesh>::Failure("could not rasterise the triangles");
    // The order matters: this filter makes low obstacles such as kerbs walkable, and run after the
    // ledge filter it would give back spans that one had ruled out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.solid);

    parts.compact = rcAllocCompactHeightfield();
    if (!parts.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                     *parts.solid, *parts.compact))
        return Result<NavMesh>::Failure("could not make the compact height field");
    // Shrinking by the agent's radius comes first, so that later queries can treat the agent as a
    // point. The regions are grown from the distance field and need it built before them.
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
    // Recast counts an empty result as success, for example when every surface is too steep or too
    // narrow.
    if (parts.polys->npolys == 0) return Result<NavMesh>::Failure("nothing is walkable");
    // Vertex indices have 16 bits and 0xffff marks an unused corner, so it cannot be a vertex.
    if (parts.polys->nverts >= 0xffff)
        return Result<NavMesh>::Failure("too many vertices for one tile");
    // A polygon left with flags 0 never passes the filter, so queries ignore it.
    for (int i = 0; i < parts.polys->npolys; ++i)
        parts.polys->flags[i] = parts.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    // Zeroed fields mean no off-mesh connections and grid cell 0, 0, 0, which is where
    // HeaderProblem expects the tile when it is read back.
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
    // These three are world units again, not the rounded cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, parts.polys->bmin);
    rcVcopy(params.bmax, parts.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // On success `data` is a new block from Detour's allocator, and FromOwnedData takes it over.
    if (!dtCreateNavMeshData(&params, &data, &size))
        return Result<NavMesh>::Failure("Detour refused the polygons");
    return FromOwnedData(data, size);
}

Result<NavMesh> NavMesh::FromData(std::string_view bytes) {
    // The lower limit lets the header be read at all; the upper one keeps the size within an int
    // for Detour.
    if (bytes.size() < sizeof(dtMeshHeader) || bytes.size() > (1u << 30))
        return Result<NavMesh>::Failure("not a navigation tile");
    dtMeshHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
        return Result<NavMesh>::Failure("not a navigation tile of this version");
    if (const std::string problem = TileProblem(bytes, header); !problem.empty())
        return Result<NavMesh>::Failure("damaged tile: " + problem);
    // Detour writes its links into the tile and later frees it with dtFree, so it needs its own
    // copy from dtAlloc.
    auto* data = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
    if (!data) return Result<NavMesh>::Failure("out of memory");
    std::memcpy(data, bytes.data(), bytes.size());
    return FromOwnedData(data, static_cast<int>(bytes.size()));
}

// Takes over `data` whatever the outcome: on failure it is freed here or together with the mesh.
Result<NavMesh> NavMesh::FromOwnedData(unsigned char* data, int size) {
    NavMesh mesh;
    // Copied before init, because adding the tile writes links into the bytes and mData is to keep
    // them as they were made.
    mesh.mData.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    mesh.mMesh = dtAllocNavMesh();
    if (!mesh.mMesh) {
        dtFree(data);
        return Result<NavMesh>::Failure("out of memory");
    }
    // The mesh frees the data once the tile is in; a refused tile stays ours to free.
    if (dtStatusFailed(mesh.mMesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh.mMesh);
        // The destructor of `mesh` still runs on return and would free the mesh a second time
        // without this.
        mesh.mMesh = nullptr;
        dtFree(data);
        return Result<NavMesh>::Failure("Detour refused the tile");
    }
    // From here on the mesh owns the data. A failure just returns, and the destructor frees query,
    // mesh and bytes.
    mesh.mQuery = dtAllocNavMeshQuery();
    if (!mesh.mQuery || dtStatusFailed(mesh.mQuery->init(mesh.mMesh, kQueryNodes)))
        return Result<NavMesh>::Failure("could not make the query object");
    mesh.mFilter = std::make_unique<dtQueryFilter>();
    mesh.mFilter->setIncludeFlags(kWalkFlag);
    mesh.mFilter->setExcludeFlags(0);
    return mesh;
}

int NavMesh::PolygonCount() const {
    if (!mMesh) return 0;
    // The const pointer selects the overload of getTile that is public. The count takes in
    // off-mesh connections, which are polygons too.
    const dtNavMesh* mesh = mMesh;
    const dtMeshTile* tile = mesh->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

// Searches the box that reaches halfExtents to each side of the point. Detour reports success with
// reference 0 when the box holds no polygon, so both are tested, and the outputs stay untouched on
// false.
bool NavMesh::NearestPoint(const Vec3& point, const Vec3& halfExtents, Vec3& onMesh,
                           std::uint32_t* polygon) const {
    if (!mQuery) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(
            mQuery->findNearestPoly(&point.x, &halfExtents.x, mFilter.get(), &ref, nearest)) ||
        ref == 0)
        return false;
    onMesh = Vec3(nearest[0], nearest[1], nearest[2]);
    if (polygon) *polygon = ref;
    return true;
}

// Measures the walk between the mesh points nearest to the two ends, and returns -1 when either
// end is off the mesh or no full path joins them.
float NavMesh::PathLength(const Vec3& from, const Vec3& to) const {
    const Vec3 extents(2, 4, 2);
    Vec3 a, b;
    std::uint32_t ra = 0, rb = 0;
    if (!NearestPoint(from, extents, a, &ra) || !NearestPoint(to, extents, b, &rb)) return -1;
    dtPolyRef path[kMaxPath];
    int count = 0;
    // For a goal it cannot reach, Detour still succeeds with a path to the polygon closest to it.
    // Only a last polygon equal to the goal's proves that the path arrives.
    if (dtStatusFailed(
            mQuery->findPath(ra, rb, &a.x, &b.x, mFilter.get(), path, &count, kMaxPath)) ||
        count == 0 || path[count - 1] != rb)
        return -1;
    float straight[kMaxPath * 3];
    int corners = 0;
    // Pulls the corridor of polygons tight into corner points, start and end included, three
    // floats each.
    if (dtStatusFailed(mQuery->findStraightPath(&a.x, &b.x, path, count, straight, nullptr, nullptr,
                                                &corners, kMaxPath)))
        return -1;
    float length = 0;
    // Corners (0, 0, 0), (3, 0, 0) and (3, 0, 4) add up to 3 + 4 = 7.
    for (int i = 1; i < corners; ++i)
        length += Distance(Vec3(straight[i * 3 - 3], straight[i * 3 - 2], straight[i * 3 - 1]),
                           Vec3(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]));
    return length;
}

}  // namespace engine
