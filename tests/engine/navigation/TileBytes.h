#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/navigation/NavMesh.h"

namespace navigation_test {

/// Detour's tile format, written out here on its own so that the tests do not share the
/// engine's reading of it: a 100-byte header, then one array per count, each padded to four
/// bytes.
enum Part { kVerts, kPolys, kLinks, kDetailMeshes, kDetailVerts, kDetailTris, kBvNodes, kOffMesh };
constexpr int kPartCount = 8;
constexpr std::size_t kHeaderSize = 100;
constexpr std::array<std::size_t, kPartCount> kItemSize = {12, 32, 12, 12, 12, 4, 16, 36};
/// Where the header keeps each part's count.
constexpr std::array<std::size_t, kPartCount> kCountAt = {28, 24, 32, 36, 40, 44, 48, 52};

// Header fields.
constexpr std::size_t kTileX = 8, kPolyCount = 24, kOffMeshBase = 56, kBoundsMin = 72,
                      kBoundsMax = 84, kQuantFactor = 96;
// Polygon fields.
constexpr std::size_t kPolyVert = 4, kPolyNeighbour = 16, kPolyFlags = 28, kPolyVertCount = 30,
                      kPolyAreaAndType = 31;
// Detail mesh, BV node and off-mesh connection fields.
constexpr std::size_t kDetailVertBase = 0, kDetailTriBase = 4, kDetailVertCount = 8,
                      kDetailTriCount = 9, kBvIndex = 12, kOffMeshRadius = 24, kOffMeshPoly = 28,
                      kOffMeshFlags = 30, kOffMeshSide = 31;

/// A tile taken apart, so that a test can change one item and put the tile together again.
struct TileBytes {
    std::string header;
    std::array<std::string, kPartCount> parts;  // unpadded

    static TileBytes Split(const std::string& bytes) {
        TileBytes t;
        t.header = bytes.substr(0, kHeaderSize);
        std::size_t at = kHeaderSize;
        for (int p = 0; p < kPartCount; ++p) {
            const std::size_t size =
                kItemSize[p] * static_cast<std::size_t>(t.Header<int>(kCountAt[p]));
            t.parts[p] = bytes.substr(at, size);
            at += (size + 3) & ~std::size_t{3};
        }
        return t;
    }
    /// The tile's bytes, the header counting the parts as they are now.
    std::string Join() {
        for (int p = 0; p < kPartCount; ++p) SetHeader(kCountAt[p], Count(static_cast<Part>(p)));
        std::string out = header;
        for (const std::string& part : parts) {
            out += part;
            out.append((4 - part.size() % 4) % 4, '\0');
        }
        return out;
    }
    int Count(Part p) const { return static_cast<int>(parts[p].size() / kItemSize[p]); }

    template <class T>
    T Header(std::size_t at) const {
        T v;
        std::memcpy(&v, header.data() + at, sizeof v);
        return v;
    }
    template <class T>
    void SetHeader(std::size_t at, T v) {
        std::memcpy(header.data() + at, &v, sizeof v);
    }
    template <class T>
    T Get(Part p, int item, std::size_t at) const {
        T v;
        std::memcpy(&v, parts[p].data() + kItemSize[p] * static_cast<std::size_t>(item) + at,
                    sizeof v);
        return v;
    }
    template <class T>
    void Set(Part p, int item, std::size_t at, T v) {
        std::memcpy(parts[p].data() + kItemSize[p] * static_cast<std::size_t>(item) + at, &v,
                    sizeof v);
    }
    /// Appends a zeroed item and returns its index.
    int Add(Part p) {
        parts[p].append(kItemSize[p], '\0');
        return Count(p) - 1;
    }
};

/// Three walkable rectangles in a U round a gap 1 m wide at z = 0 (x from -6 to 4): walking
/// straight across the gap means going round by x = 5.
inline engine::NavGeometry GapGeometry() {
    engine::NavGeometry g;
    const auto rect = [&](float x0, float z0, float x1, float z1) {
        g.AddTriangle({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1});
        g.AddTriangle({x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0});
    };
    rect(-6, -6, 6, -0.5f);
    rect(-6, 0.5f, 6, 6);
    rect(4, -0.5f, 6, 0.5f);
    return g;
}

/// The tile Recast and Detour make of the gap geometry.
inline std::string GapTile() {
    engine::NavMeshBuildSettings settings;
    settings.cellSize = 0.25f;
    engine::Result<engine::NavMesh> mesh = engine::NavMesh::Build(GapGeometry(), settings);
    return mesh ? mesh->Data() : std::string();
}

/// The gap tile with a two-way off-mesh connection across the gap from (0, 0, -1.5) to
/// (0, 0, 1.5), laid out as Detour's builder lays one out: two more vertices, a polygon of
/// two vertices after the ground polygons, two more links and the connection.
inline std::string WithOffMeshLink(const std::string& tile) {
    TileBytes t = TileBytes::Split(tile);
    const int start = t.Add(kVerts), end = t.Add(kVerts);
    const float ends[6] = {0, 0, -1.5f, 0, 0, 1.5f};
    for (int i = 0; i < 3; ++i) {
        t.Set(kVerts, start, 4 * static_cast<std::size_t>(i), ends[i]);
        t.Set(kVerts, end, 4 * static_cast<std::size_t>(i), ends[3 + i]);
    }
    const int poly = t.Add(kPolys);
    t.Set(kPolys, poly, kPolyVert, static_cast<std::uint16_t>(start));
    t.Set(kPolys, poly, kPolyVert + 2, static_cast<std::uint16_t>(end));
    t.Set(kPolys, poly, kPolyFlags, std::uint16_t{1});
    t.Set(kPolys, poly, kPolyVertCount, std::uint8_t{2});
    t.Set(kPolys, poly, kPolyAreaAndType, std::uint8_t{1 << 6});
    t.Add(kLinks);
    t.Add(kLinks);
    const int con = t.Add(kOffMesh);
    for (int i = 0; i < 6; ++i) t.Set(kOffMesh, con, 4 * static_cast<std::size_t>(i), ends[i]);
    t.Set(kOffMesh, con, kOffMeshRadius, 0.5f);
    t.Set(kOffMesh, con, kOffMeshPoly, static_cast<std::uint16_t>(poly));
    t.Set(kOffMesh, con, kOffMeshFlags, std::uint8_t{1});  // both ways
    t.Set(kOffMesh, con, kOffMeshSide, std::uint8_t{0xff});  // lands inside the tile
    return t.Join();
}

}  // namespace navigation_test
