// Bullet shapes of a physics world: a collider's shape from its description, and a body's shape
// from its solid colliders.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

// Frees the body's compound in a safe order. The Bullet body holds a raw shape pointer and the
// compound holds raw child pointers, so the body leaves the world and is switched to the empty
// shape before the compound goes. The dirty flag makes the next Sync call RebuildBodyShape, which
// adds the body back.
void PhysicsWorld::Impl::DetachBodyShape(BodyState& b) {
    RemoveBodyFromWorld(b);
    if (b.body) b.body->setCollisionShape(&b.empty);
    b.compound.reset();
    b.shapeDirty = true;
}

// The offset is the built centre times the signed scale: centre (0, 1, 0) at scale 2 gives (0, 2,
// 0). A collider on the body's own object returns it directly, so no rounding from inverting and
// multiplying poses can upset the exact identity test in RebuildBodyShape. BuildShape must have
// filled `built` first.
btTransform PhysicsWorld::Impl::ChildPose(const BodyState& b, const Collider& c,
                                          const ColliderState& s) {
    const btTransform offset(btQuaternion::getIdentity(), ToBt(s.built.center * s.built.scale));
    const SceneObject& bodyObject = b.self->Object();
    if (&c.Object() == &bodyObject) return offset;
    return PoseOf(bodyObject).inverse() * PoseOf(c.Object()) * offset;
}

// Chooses between the empty shape, a lone collider's own shape and a compound, with the body out
// of the world meanwhile.
void PhysicsWorld::Impl::RebuildBodyShape(Rigidbody& rb, BodyState& b) {
    RemoveBodyFromWorld(b);
    b.compound.reset();
    // Drops colliders that were destroyed. From here compound child i is solids[i], an order Sync
    // relies on when it moves children.
    std::erase_if(b.solids, [](const Ref<Collider>& r) { return !r; });
    btCollisionShape* shape = &b.empty;
    if (b.solids.size() == 1) {
        Collider& c = *b.solids[0];
        ColliderState& s = *c.mState;
        s.childPose = ChildPose(b, c, s);
        // A Bullet shape carries no offset of its own, so a lone collider can be used directly
        // only when its pose is exactly identity; a non-zero centre, for example, needs the
        // compound.
        if (s.childPose == btTransform::getIdentity()) shape = s.shape.get();
    }
    if (shape == &b.empty && !b.solids.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (const Ref<Collider>& r : b.solids) {
            ColliderState& s = *r->mState;
            s.childPose = ChildPose(b, *r, s);
            b.compound->addChildShape(s.childPose, s.shape.get());
        }
        shape = b.compound.get();
    }
    b.body->setCollisionShape(shape);
    b.info.hasShape = shape != &b.empty;
    if (b.info.hasShape) {
        b.localInertia = btVector3(0, 0, 0);
        // Computed for a mass of 1, so the result can be scaled by the body's mass later.
        shape->calculateLocalInertia(1, b.localInertia);
    } else {
        // Bullet treats zero inertia as unable to turn, so a body without solid colliders gets a
        // non-zero value: 1/6 on each axis, as for a 1 kg cube with 1 m sides.
        b.localInertia = btVector3(1, 1, 1) / 6;
    }
    b.shapeDirty = false;
    ApplySettings(rb, b, true);
    AddBodyToWorld(b);
}

// Replaces the collider's shape; whatever used the old one must have let go of it, which
// RefreshShape sees to. The shape is freed before the mesh because a mesh shape points into its
// triangles.
void PhysicsWorld::Impl::BuildShape(Collider& c, ColliderState& s, const ShapeDesc& d) {
    s.shape.reset();
    s.mesh.reset();
    // Box, sphere and capsule sizes ignore the sign of the scale; mesh vertices use the signed
    // scale below, so a negative axis mirrors them.
    const Vec3 scale = glm::abs(d.scale);
    const float maxScale = std::max(scale.x, std::max(scale.y, scale.z));
    switch (d.type) {
        case ShapeType::Box:
            // Bullet takes half extents: size 2 at scale 3 gives 3.
            s.shape = std::make_unique<btBoxShape>(ToBt(glm::abs(d.size) * scale * 0.5f));
            break;
        case ShapeType::Sphere:
            // A sphere cannot stretch, so the largest axis counts: radius 0.5 at scale (1, 2, 3)
            // gives 1.5.
            s.shape = std::make_unique<btSphereShape>(std::abs(d.radius) * maxScale);
            break;
        case ShapeType::Capsule: {
            // An invalid direction falls back to the y axis, which also keeps the index into
            // `scale` within range.
            const int axis = d.direction >= 0 && d.direction <= 2 ? d.direction : 1;
            if (axis != d.direction)
                Log::Error("CapsuleCollider on \"" + c.Object().Name() + "\": direction " +
                           std::to_string(d.direction) + " is not 0, 1 or 2");
            const float axisScale = scale[axis];
            const float other = axis == 0   ? std::max(scale.y, scale.z)
                                : axis == 1 ? std::max(scale.x, scale.z)
                                            : std::max(scale.x, scale.y);
            const float radius = std::abs(d.radius) * other;
            // Bullet's capsule height leaves out the two round caps: height 2 with radius 0.5
            // gives a cylinder of 1. A height below the diameter is clamped to 0, which leaves a
            // sphere.
            const float cylinder = std::max(0.0f, std::abs(d.height) * axisScale - 2 * radius);
            if (axis == 0)
                s.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (axis == 1)
                s.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            else
                s.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            break;
        }
        case ShapeType::Mesh: {
            const auto* mc = dynamic_cast<const MeshCollider*>(&c);
            if (!mc) break;
            const std::size_t n = mc->vertices.size();
            auto mesh = std::make_unique<btTriangleMesh>();
            bool bad = mc->triangles.size() % 3 != 0;
            for (std::size_t i = 0; !bad && i + 2 < mc->triangles.size(); i += 3) {
                const int ia = mc->triangles[i], ib = mc->triangles[i + 1],
                          ic = mc->triangles[i + 2];
                // Negative indices are ruled out first, since the cast to an unsigned type would
                // turn them into huge values.
                if (ia < 0 || ib < 0 || ic < 0 || static_cast<std::size_t>(ia) >= n ||
                    static_cast<std::size_t>(ib) >= n || static_cast<std::size_t>(ic) >= n) {
                    bad = true;
                    break;
                }
                mesh->addTriangle(ToBt(mc->vertices[ia] * d.scale),
                                  ToBt(mc->vertices[ib] * d.scale),
                                  ToBt(mc->vertices[ic] * d.scale));
            }
            if (bad) {
                Log::Error("MeshCollider on \"" + c.Object().Name() +
                           "\": triangle indices are not triples of vertex indices");
                break;
            }
            if (mesh->getNumTriangles() == 0) {
                Log::Warning("MeshCollider on \"" + c.Object().Name() + "\" has no triangles");
                break;
            }
            s.mesh = std::move(mesh);
            // The shape keeps a pointer to the triangles without owning them, so `s.mesh` must
            // hold them for as long as the shape lives.
            s.shape = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true);
            break;
        }
        case ShapeType::Plane:
            // The plane's normal is local +y at distance 0, so it passes through the object's
            // origin and scale has no effect.
            s.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
            break;
    }
    if (s.shape) s.shape->setUserPointer(&s);
    // Recorded even when no shape came out, so Sync does not rebuild and log the same error again
    // until the description changes.
    s.built = d;
    s.hasBuilt = true;
}

// Detaches each user of the old shape before BuildShape frees it: first the owner's compound, then
// the collider's separate object.
void PhysicsWorld::Impl::RefreshShape(Collider& c, ColliderState& s, const ShapeDesc& d) {
    BodyState* owner = s.inCompound && s.owner ? s.owner->mState.get() : nullptr;
    if (owner) DetachBodyShape(*owner);
    const bool hadObject = s.objectInWorld;
    if (hadObject) {
        EraseObject(s);
        s.objectInWorld = false;
    }
    if (s.object) s.object->setCollisionShape(nullptr);
    BuildShape(c, s, d);
    if (hadObject) AddColliderObject(c, s);
    // RebuildBodyShape hands each solid's shape to Bullet, so a solid that lost its shape needs
    // its owner resolved again before the bodies are rebuilt.
    if (!s.shape && s.inCompound) topologyDirty = true;
}

}  // namespace engine
