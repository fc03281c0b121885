#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// Static triangle geometry in the object's local frame. It never moves with a simulated body:
/// under a rigid body it stays separate geometry that follows its object's transform.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;  ///< metres, local
    std::vector<int> triangles;  ///< three vertex indices per triangle

    /// The mesh revision with the object's current world scale; the triangles come from the fields.
    ShapeDesc Describe() const override;
    /// Replaces the triangles; the shape is rebuilt before the next step or query.
    void SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles);
    /// Tells the collider that `vertices` or `triangles` were edited in place.
    void MarkMeshChanged() {
        ++mRevision;
        MarkShapeChanged();
    }

private:
    std::uint64_t mRevision = 1;
};

}  // namespace engine
