/*
 * Describes a triangle mesh by a revision number instead of its data, so comparing two
 * descriptions stays cheap however large the mesh is.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<MeshCollider>("MeshCollider")
                             .Base<Collider>()
                             .Field("vertices", &MeshCollider::vertices)
                             .Field("triangles", &MeshCollider::triangles);
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.type = ShapeType::Mesh;
    d.meshRevision = mRevision;
    d.scale = ObjectScale();
    return d;
}

void MeshCollider::SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    // Raised even when the new triangles equal the old ones; without it the description would
    // compare equal and hide the swap.
    ++mRevision;
    MarkShapeChanged();
}

}  // namespace engine
