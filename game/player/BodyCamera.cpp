/*
 * Each update scans the bodies in list order and aims the camera at the first active one; enabling
 * arms a single snap, which stays armed through updates that find no active body.
 */
#include "game/player/BodyCamera.h"

#include "engine/cameras/VehicleCamera.h"
#include "engine/core/Registry.h"

namespace {
const bool kRegistered =
    engine::Registry::Component<BodyCamera>("BodyCamera").Field("bodies", &BodyCamera::bodies);
}  // namespace

void BodyCamera::OnEnable() {
    mCut = true;
}

void BodyCamera::OnUpdate() {
    engine::VehicleCamera* camera = GetComponent<engine::VehicleCamera>();
    if (!camera) return;
    for (const auto& body : bodies) {
        engine::SceneObject* o = body.Get();
        if (o && o->ActiveInHierarchy()) {
            camera->target = body;
            if (mCut) camera->SnapToTarget();
            mCut = false;
            return;
        }
    }
}
