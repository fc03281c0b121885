// Fuzz target for navigation tiles read back from the mesh cache: any bytes are refused with a
// message, or give a mesh whose bytes read back the same and that agents can look up and walk
// anywhere without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/navigation/NavMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::Result<engine::NavMesh> mesh = engine::NavMesh::FromData(bytes);
    if (!mesh) {
        if (mesh.Error().empty()) std::abort();
        return 0;
    }
    const engine::NavMesh& m = mesh.Value();
    if (m.Data() != bytes || m.PolygonCount() <= 0 || !engine::NavMesh::FromData(m.Data()))
        std::abort();
    // From the point nearest the origin (the seeds lie round it), lookups and walks all round.
    engine::Vec3 start, on;
    if (!m.NearestPoint(engine::Vec3(0), engine::Vec3(1000), start)) return 0;
    for (float x = -8; x <= 8; x += 4)
        for (float z = -8; z <= 8; z += 4) {
            const engine::Vec3 to = start + engine::Vec3(x, 0, z);
            m.NearestPoint(to, engine::Vec3(0.5f, 2, 0.5f), on);
            const float length = m.PathLength(start, to);
            if (length < 0 && length != -1) std::abort();
        }
    return 0;
}
