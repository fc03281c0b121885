#pragma once

// What the raw-Bullet baselines share, so that each comparison measures the same work.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace bench {

/// Every object a Bullet contact test's probe touches, once (its points arrive together).
struct RawCollect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<const btCollisionObject*>* out = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 1e-5f) return 0;
        const btCollisionObject* o =
            w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        if (out->empty() || out->back() != o) out->push_back(o);
        return 0;
    }
};

}  // namespace bench
