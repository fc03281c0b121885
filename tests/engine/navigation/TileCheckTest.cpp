/*
 * Loads navigation tiles from bytes and checks that sound ones are taken unchanged and that
 * spoiled ones are refused with a message saying what is wrong. A sound tile is built from the gap
 * geometry, split into header and parts, changed by one entry of a table and joined again before
 * loading. Joining rewrites the header's counts from the parts, so a false count has to be written
 * into the bytes afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/engine/navigation/TileBytes.h"

namespace navigation_test {
namespace {

using engine::NavMesh;
using engine::Result;
using engine::Vec3;

// What agents do with a mesh: find themselves on it anywhere and walk across it.
void Walk(const NavMesh& mesh) {
    Vec3 on;
    for (float x = -7; x <= 7; x += 1.5f)
        for (float z = -7; z <= 7; z += 1.5f) {
            // Results are ignored here: what matters is that the queries return. The grid runs
            // from -7 to 6.5, so it also asks about places outside the ground, which ends at 6
            // either way.
            mesh.NearestPoint({x, 0, z}, Vec3(0.5f, 2, 0.5f), on);
            mesh.PathLength({x, 0, z}, {-z, 0, -x});
        }
}

TEST(TileCheckTest, TilesAsDetourLaysThemOutAreTakenAsTheyAre) {
    const std::string ground = GapTile();
    // GapTile gives an empty string when the build fails; stopping here keeps that apart from a
    // tile refused on loading.
    ASSERT_FALSE(ground.empty());
    Result<NavMesh> plain = NavMesh::FromData(ground);
    ASSERT_TRUE(plain) << plain.Error();
    EXPECT_EQ(plain->Data(), ground);
    // Going round by x = 5 takes about 6.1 + 1 + 6.1 = 13.2 m, against 8 m straight across.
    const float around = plain->PathLength({0, 0, -4}, {0, 0, 4});
    EXPECT_GT(around, 12.0f);  // by x = 5

    // The connection across the gap is walked: the engine never makes one, but a tile that
    // holds one is still a sound tile.
    Result<NavMesh> linked = NavMesh::FromData(WithOffMeshLink(ground));
    ASSERT_TRUE(linked) << linked.Error();
    // The connection lies on the straight line: 2.5 m to its start, 3 m over it and 2.5 m on. The
    // way back is checked as well because the connection is flagged for both directions.
    EXPECT_NEAR(linked->PathLength({0, 0, -4}, {0, 0, 4}), 8.0f, 0.5f);
    EXPECT_NEAR(linked->PathLength({0, 0, 4}, {0, 0, -4}), 8.0f, 0.5f);
}

// One way to spoil a tile. The function may change the split tile and returns the bytes to load;
// the last field is a piece of the expected error, not all of it. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct Damage {
    const char* name;
    bool linked;  // starts from the tile with an off-mesh connection
    std::function<std::string(TileBytes&)> apply;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

// Writes four bytes into the joined tile. A count set in the header before joining would be lost,
// since Join recomputes it.
std::string Poke(TileBytes& t, std::size_t at, int value) {
    std::string bytes = t.Join();
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

// Sets the index of every BV node below the root that is a leaf, or an escape.
void SetBvNodes(TileBytes& t, bool leaves, int index) {
    // The sign tells the kinds apart: a leaf holds a polygon index of 0 or more, an escape a
    // negative number. INT_MAX therefore leaves a leaf a leaf, and INT_MIN leaves an escape an
    // escape.
    for (int i = 1; i < t.Count(kBvNodes); ++i)
        if ((t.Get<int>(kBvNodes, i, kBvIndex) >= 0) == leaves) t.Set(kBvNodes, i, kBvIndex, index);
}

// Every ordered comparison with NaN is false, so a test for "below the minimum or above the
// maximum" would let it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each of these was taken as it was and then crashed inside Detour, wrote over memory or
// gave an agent a mesh it could never find itself on.
const Damage kDamages[] = {
    {"Truncated", false,
     [](TileBytes& t) {
         // The header still counts the full parts, so it asks for 16 bytes more than there are.
         std::string b = t.Join();
         b.resize(b.size() - 16);
         return b;
     },
     "the header's counts need"},
    {"PolygonCountPastTheData", false, [](TileBytes& t) { return Poke(t, kPolyCount, 1 << 20); },
     "the header's counts need"},
    {"NegativeVertexCount", false, [](TileBytes& t) { return Poke(t, kCountAt[kVerts], -1000); },
     "vertCount is -1000"},
    {"NoLinks", false,
     [](TileBytes& t) {
         // Join writes a link count of 0 to match, so the sizes agree and only a check on the
         // links themselves can refuse this.
         t.parts[kLinks].clear();
         return t.Join();
     },
     "no links"},
    {"DetailMeshMissing", false,
     [](TileBytes& t) {
         t.parts[kDetailMeshes].resize(t.parts[kDetailMeshes].size() - kItemSize[kDetailMeshes]);
         return t.Join();
     },
     "detailMeshCount"},
    {"OffTheGridOrigin", false,
     [](TileBytes& t) {
         t.SetHeader(kTileX, 1);
         return t.Join();
     },
     "grid cell 1, 0, 0"},
    {"BoundsFarAway", false,
     [](TileBytes& t) {
         // Still below the maximum, so the bounds are in order and it is their reach that is
         // refused.
         t.SetHeader(kBoundsMin, -1e30f);
         return t.Join();
     },
     "the tile's bounds are upside down or not within"},
    {"NarrowerThanAMetre", false,
     [](TileBytes& t) {
         // Only x and z are narrowed; the height, the float between them, stays as it was.
         t.SetHeader(kBoundsMax, t.Header<float>(kBoundsMin) + 0.001f);
         t.SetHeader(kBoundsMax + 8, t.Header<float>(kBoundsMin + 8) + 0.001f);
         return t.Join();
     },
     "narrower than a metre"},
    {"QuantisationNotANumber", false,
     [](TileBytes& t) {
         t.SetHeader(kQuantFactor, kNaN);
         return t.Join();
     },
     "bvQuantFactor nan does not step across"},
    {"VertexNotANumber", false,
     [](TileBytes& t) {
         t.Set(kVerts, 3, 0, kNaN);
         return t.Join();
     },
     "vertex 3 is not within"},
    {"VertexFarAway", false,
     [](TileBytes& t) {
         t.Set(kVerts, 3, 0, 1e30f);
         return t.Join();
     },
     "vertex 3 is not within"},
    {"PolygonOfUnknownType", false,
     [](TileBytes& t) {
         // The type sits in the top two bits of the byte: 2 << 6 is type 2 with area 0.
         t.Set(kPolys, 0, kPolyAreaAndType, std::uint8_t{2 << 6});
         return t.Join();
     },
     "polygon 0 has unknown type 2"},
    {"PolygonOfSevenCorners", false,
     [](TileBytes& t) {
         // A polygon has room for six corners: 12 bytes of two-byte indices before the neighbours
         // begin.
         t.Set(kPolys, 0, kPolyVertCount, std::uint8_t{7});
         return t.Join();
     },
     "polygon 0 has 7 corners"},
    {"GroundPolygonOfTwoCorners", false,
     [](TileBytes& t) {
         // Two corners are right for the polygon of an off-mesh connection, so the check has to
         // depend on the polygon's type.
         t.Set(kPolys, 1, kPolyVertCount, std::uint8_t{2});
         return t.Join();
     },
     "polygon 1 has 2 corners"},
    {"PolygonVertexPastTheVertices", false,
     [](TileBytes& t) {
         t.Set(kPolys, 0, kPolyVert + 2, std::uint16_t{0xfffe});
         return t.Join();
     },
     "polygon 0, corner 1: vertex 65534 is past the"},
    {"NeighbourPastThePolygons", false,
     [](TileBytes& t) {
         // Neighbours are stored one higher than their index, with 0 for none: 0x7fff is 32767 and
         // means polygon 32766.
         t.Set(kPolys, 0, kPolyNeighbour, std::uint16_t{0x7fff});
         return t.Join();
     },
     "polygon 0, edge 0: neighbour 32766 is past the"},
    {"DetailVerticesPastTheArray", false,
     [](TileBytes& t) {
         // The first triangle's first corner is the mesh's own first detail vertex.
         t.Set(kDetailMeshes, 0, kDetailVertBase, 0x10000000u);
         t.Set(kDetailMeshes, 0, kDetailVertCount, std::uint8_t{1});
         const auto first = t.Get<unsigned>(kDetailMeshes, 0, kDetailTriBase);
         // Corner numbers below the polygon's corner count mean its own corners, and the detail
         // vertices follow. With 4 corners, 0 to 3 are the polygon's and 4 is the first detail
         // vertex, looked up at the spoiled base.
         t.Set(kDetailTris, static_cast<int>(first), 0,
               t.Get<std::uint8_t>(kPolys, 0, kPolyVertCount));
         return t.Join();
     },
     "detail mesh 0: vertices 268435456 to 268435456 are past the"},
    {"DetailTrianglesPastTheArray", false,
     [](TileBytes& t) {
         t.Set(kDetailMeshes, 0, kDetailTriBase, 0x10000000u);
         return t.Join();
     },
     "detail mesh 0: triangles 268435456 to"},
    {"DetailMeshWithoutTriangles", false,
     [](TileBytes& t) {
         t.Set(kDetailMeshes, 1, kDetailTriCount, std::uint8_t{0});
         return t.Join();
     },
     "detail mesh 1 has no triangles"},
    {"DetailTrianglesOffTheOutline", false,
     [](TileBytes& t) {
         const auto first = t.Get<unsigned>(kDetailMeshes, 1, kDetailTriBase);
         // The fourth byte of a triangle flags its edges on the outline. All triangles of the mesh
         // are cleared, since one flagged edge left over would be enough.
         for (int i = 0; i < t.Get<std::uint8_t>(kDetailMeshes, 1, kDetailTriCount); ++i)
             t.Set(kDetailTris, static_cast<int>(first) + i, 3, std::uint8_t{0});
         return t.Join();
     },
     "detail mesh 1 has no triangle edge on the polygon's outline"},
    {"DetailTriangleCornerPastTheVertices", false,
     [](TileBytes& t) {
         const auto first = t.Get<unsigned>(kDetailMeshes, 2, kDetailTriBase);
         t.Set(kDetailTris, static_cast<int>(first), 1, std::uint8_t{255});
         return t.Join();
     },
     "of polygon 2: corner 1 is 255, past the"},
    {"BvLeafPastThePolygons", false,
     [](TileBytes& t) {
         SetBvNodes(t, true, INT_MAX);
         return t.Join();
     },
     ": polygon 2147483647 is past the"},
    {"BvEscapeBackwards", false,
     [](TileBytes& t) {
         // INT_MIN has no positive counterpart in an int, so negating it to get the escape
         // distance would overflow.
         SetBvNodes(t, false, INT_MIN);
         return t.Join();
     },
     ": escape -2147483648 leaves the"},
    {"OffMeshConnectionPastThePolygons", true,
     [](TileBytes& t) {
         t.Set(kOffMesh, 0, kOffMeshPoly, std::uint16_t{0xffff});
         return t.Join();
     },
     "off-mesh connection 0: polygon 65535 is not polygon"},
    {"OffMeshConnectionOnAGroundPolygon", true,
     [](TileBytes& t) {
         // Polygon 0 exists, so a range check alone would pass it; the connection must name its
         // own polygon, which comes after the ground polygons.
         t.Set(kOffMesh, 0, kOffMeshPoly, std::uint16_t{0});
         return t.Join();
     },
     "off-mesh connection 0: polygon 0 is not polygon"},
    {"OffMeshConnectionsCountedAsGround", true,
     [](TileBytes& t) {
         // Puts the start of the connection polygons past the last polygon, so the two-corner one
         // falls among the ground polygons.
         t.SetHeader(kOffMeshBase, t.Count(kPolys));
         return t.Join();
     },
     "offMeshBase"},
    {"OffMeshRadiusNotANumber", true,
     [](TileBytes& t) {
         t.Set(kOffMesh, 0, kOffMeshRadius, kNaN);
         return t.Join();
     },
     "off-mesh connection 0: radius is not finite"},
};

class DamagedTileTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTileTest, IsRefusedSayingWhatIsWrong) {
    const std::string ground = GapTile();
    ASSERT_FALSE(ground.empty());
    // Split afresh for each case, so no damage carries over to the next.
    TileBytes tile = TileBytes::Split(GetParam().linked ? WithOffMeshLink(ground) : ground);
    Result<NavMesh> mesh = NavMesh::FromData(GetParam().apply(tile));
    // Walked before the assertion, so that a tile wrongly accepted also shows what it does to the
    // queries.
    if (mesh) Walk(mesh.Value());  // where a tile taken as it was went wrong
    ASSERT_FALSE(mesh);
    EXPECT_NE(mesh.Error().find(GetParam().says), std::string::npos) << mesh.Error();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace navigation_test
