// The Bullet result callbacks of the physics world's queries.

#include "engine/physics/detail/QueryCallbacks.h"

#include "engine/physics/detail/Proxy.h"

namespace engine::physics_detail {

namespace {

// Overlap queries accept points this far apart, metres (Bullet reports near misses too).
constexpr btScalar kOverlapSlop = 1e-5f;

// The child shape a query hit (the whole shape unless it is a compound with that child).
const btCollisionShape* HitPart(const btCollisionShape* own, int child) {
    // The index is a child number only for a compound. For other shapes it may be a triangle
    // number or -1, so the type and the range are checked before it is used.
    if (own->isCompound() && child >= 0 &&
        child < static_cast<const btCompoundShape*>(own)->getNumChildShapes())
        return static_cast<const btCompoundShape*>(own)->getChildShape(child);
    return own;
}

// A hit normal in world space.
btVector3 HitNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace) {
    // Only the rotation is applied, because a normal is a direction and must not pick up the
    // object's position.
    return inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
}

}  // namespace

// Tests a tiny sphere at the ray's start against this one object and looks for penetration. The
// sphere has a size, so a start just outside counts as well: 0.00005 from the surface gives a
// distance of about -0.00005. A null part accepts contact with any part of the object.
bool RayCallback::StartsInside(const btCollisionObject* object,
                               const btCollisionShape* part) const {
    btSphereShape point(1e-4f);
    btCollisionObject probe;
    probe.setCollisionShape(&point);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
    struct Inside : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* target;
        const btCollisionShape* part;
        bool inside = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet may pass the pair in either order, so the target's side is found by comparing
            // objects.
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == target ? w0 : w1;
            if (cp.getDistance() < 0 &&
                (!part || KeyShape(target, other->getCollisionShape()) == part))
                inside = true;
            return 0;
        }
    } cb;
    cb.target = object;
    cb.part = part;
    world->contactPairTest(&probe, const_cast<btCollisionObject*>(object), cb);
    return cb.inside;
}

btScalar RayCallback::addSingleResult(btCollisionWorld::LocalRayResult& r,
                                      bool normalInWorldSpace) {
    const btCollisionObject* object = r.m_collisionObject;
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const btCollisionShape* own = object->getCollisionShape();
    const btCollisionShape* part = HitPart(own, child);
    // A hit at the very start of the ray is dropped if the origin lies inside that convex part.
    // Returning the unchanged fraction leaves the ray at its current length, so shapes further on
    // are still found. Concave shapes skip the test and keep such hits.
    if (r.m_hitFraction <= 1e-6f && !own->isConcave() && StartsInside(object, part))
        return m_closestHitFraction;
    RaycastHit hit;
    const btVector3 point = from.lerp(to, r.m_hitFraction);
    btVector3 normal = HitNormal(object, r.m_hitNormalLocal, normalInWorldSpace);
    // A zero normal is left as it is, since normalizing it would divide by zero.
    if (normal.length2() > 0) normal.normalize();
    hit.point = FromBt(point);
    hit.normal = FromBt(normal);
    // The fraction runs from 0 at the start to 1 at the end: 0.25 on a ray of length 10 is a
    // distance of 2.5.
    hit.distance = (to - from).length() * r.m_hitFraction;
    Collider* c = ResolveCollider(object, part, child);
    hit.collider = c;
    if (const ProxyInfo* info = InfoOf(object)) hit.rigidbody = info->body;
    if (all) {
        hits.push_back(hit);
        m_collisionObject = object;
        // The closest fraction is not lowered in this mode, so Bullet does not cut the ray short
        // and hits behind this one are reported too.
        return m_closestHitFraction;
    }
    hits.assign(1, hit);
    m_collisionObject = object;
    // Shortens the ray to this hit, so anything farther is discarded and a later result can only
    // be nearer.
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
}

// Serves two uses. With colliders set it marks the collider behind each contact; otherwise it
// lists the touched object and shape pairs, which SphereCast passes to its sweep. That list may
// hold duplicates, one per contact point, which does no harm as it is only searched.
btScalar OverlapCollector::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0,
                                           int, int i0, const btCollisionObjectWrapper* w1, int,
                                           int i1) {
    if (cp.getDistance() > kOverlapSlop) return 0;
    const bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
    const btCollisionObject* object = other->getCollisionObject();
    if (colliders) {
        // The child index has to come from the same side as the object, hence i1 when the probe is
        // first.
        const ColliderState* s =
            ResolveState(object, other->getCollisionShape(), firstIsProbe ? i1 : i0);
        if (s && s->collider) colliders->Mark(*s);
    } else {
        parts.emplace_back(object, KeyShape(object, other->getCollisionShape()));
    }
    return 0;
}

btScalar SweepCallback::addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                        bool normalInWorldSpace) {
    const btCollisionObject* object = r.m_hitCollisionObject;
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const btCollisionShape* own = object->getCollisionShape();
    const btCollisionShape* part = HitPart(own, child);
    // Object and part must both match, so a sweep that starts in one child of a compound can still
    // hit another child of it.
    for (const auto& s : *skip)
        if (s.first == object && s.second == part) return m_closestHitFraction;
    btVector3 normal = HitNormal(object, r.m_hitNormalLocal, normalInWorldSpace);
    if (normal.length2() > 0) normal.normalize();
    RaycastHit h;
    // Used without a transform: Bullet gives this point in world space despite the member's name.
    h.point = FromBt(r.m_hitPointLocal);
    h.normal = FromBt(normal);
    h.distance = length * r.m_hitFraction;
    h.collider = ResolveCollider(object, part, child);
    if (const ProxyInfo* info = InfoOf(object)) h.rigidbody = info->body;
    // Overwrites the earlier hit. Lowering the closest fraction below makes Bullet pass on only
    // nearer results, so the last one stored is the nearest.
    hit = h;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
}

}  // namespace engine::physics_detail
