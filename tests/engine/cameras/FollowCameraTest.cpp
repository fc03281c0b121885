/*
 * Checks that a camera eases to a place behind and above a target, and stays put when it has no
 * target, is disabled or game time stands still. Each test moves the target or changes a setting,
 * steps the engine, and compares the camera's position with the one Wanted works out afresh. The
 * target is set through a static call rather than on the component, so the fixture sets it before
 * each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

class FollowCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene& scene = engine.ActiveScene();
        cameraObject = &scene.CreateObject("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<Camera>();
        follow = &cameraObject->AddComponent<FollowCamera>();
        follow->distance = 4;
        follow->height = 2;
        follow->lookHeight = 1;
        target = &scene.CreateObject("TPSCameraPosition");
        target->SetPosition({10, 0, 0});
        FollowCamera::SetTarget(Ref<SceneObject>(target));
    }
    // The target is shared by the whole class, so it is cleared while the engine and its scene
    // still exist.
    void TearDown() override { FollowCamera::SetTarget(nullptr); }

    // Where the camera settles: behind the target's heading and above it.
    Vec3 Wanted() const {
        // Despite its name this is the forward direction, flattened so that a tilted target does
        // not raise or lower the camera. The 4 and 2 below repeat the distance and height given in
        // SetUp and must change with them.
        Vec3 back = target->Forward();
        back.y = 0;
        return target->Position() - Normalized(back) * 4.0f + Vec3(0, 2, 0);
    }

    Engine engine;
    SceneObject* cameraObject = nullptr;
    FollowCamera* follow = nullptr;
    SceneObject* target = nullptr;
};

TEST_F(FollowCameraTest, SettlesBehindAndAboveTheTargetLookingAtIt) {
    engine.StepSeconds(3);
    EXPECT_LT(Distance(cameraObject->Position(), Wanted()), 1e-3f);
    // The 1 matches lookHeight. A dot product above 0.9999 allows an aim error of about 0.8
    // degrees.
    const Vec3 toFocus = Normalized(target->Position() + Vec3(0, 1, 0) - cameraObject->Position());
    EXPECT_GT(Dot(cameraObject->Forward(), toFocus), 0.9999f);
    EXPECT_EQ(Camera::Main()->GetComponent<FollowCamera>(), follow);
}

TEST_F(FollowCameraTest, MovesSmoothlyNotAtOnce) {
    engine.StepSeconds(3);
    target->SetPosition({20, 0, 0});
    target->SetRotation(Euler(0, 90, 0));
    // Taken after the target has moved and turned, so it is the whole gap to close; one frame must
    // close some of it, but less than half.
    const float before = Distance(cameraObject->Position(), Wanted());
    engine.Step(1.0f / 60);
    const float after = Distance(cameraObject->Position(), Wanted());
    EXPECT_LT(after, before);
    EXPECT_GT(after, before * 0.5f);
    engine.StepSeconds(3);
    EXPECT_LT(Distance(cameraObject->Position(), Wanted()), 1e-3f);
}

TEST_F(FollowCameraTest, SamePathAtAnyFrameRate) {
    engine.StepSeconds(1, 1.0f / 30);
    const Vec3 at30 = cameraObject->Position();
    // The second run needs the same start as the first, so both position and rotation are put
    // back.
    cameraObject->SetPosition(Vec3(0));
    cameraObject->SetRotation(Quat(1, 0, 0, 0));
    engine.StepSeconds(1, 1.0f / 120);
    // Position lerp and rotation slerp are each exponential; they interact only slightly.
    EXPECT_LT(Distance(cameraObject->Position(), at30), 0.05f);
}

TEST_F(FollowCameraTest, StopsMovingTheCameraWhileDisabled) {
    engine.StepSeconds(1);
    follow->SetEnabled(false);
    const Vec3 p = cameraObject->Position();
    const Quat r = cameraObject->Rotation();
    target->SetPosition({-30, 5, 8});
    engine.StepSeconds(1);
    // Exact equality: a disabled camera is not to be nudged even slightly, though its target has
    // moved.
    EXPECT_EQ(cameraObject->Position(), p);
    EXPECT_EQ(cameraObject->Rotation(), r);
    // Whatever else places the camera meanwhile (the aiming view) is left as it is.
    cameraObject->SetPosition({1, 1, 1});
    engine.StepSeconds(0.5);
    EXPECT_EQ(cameraObject->Position(), Vec3(1, 1, 1));
    follow->SetEnabled(true);
    engine.StepSeconds(3);
    EXPECT_LT(Distance(cameraObject->Position(), Wanted()), 1e-3f);
}

TEST_F(FollowCameraTest, LeavesTheCameraWithoutATarget) {
    cameraObject->SetPosition({3, 3, 3});
    FollowCamera::SetTarget(nullptr);
    engine.StepSeconds(0.5);
    EXPECT_EQ(cameraObject->Position(), Vec3(3, 3, 3));

    FollowCamera::SetTarget(Ref<SceneObject>(target));
    engine.ActiveScene().Destroy(*target);
    engine.Step(1.0f / 60);
    EXPECT_FALSE(FollowCamera::Target());
    // The fixture's target pointer must not be followed once its object is gone, so the check uses
    // a saved position instead of Wanted.
    const Vec3 p = cameraObject->Position();
    engine.StepSeconds(0.5);
    EXPECT_EQ(cameraObject->Position(), p);
}

TEST_F(FollowCameraTest, NoDampingSnapsAndTimeScaleZeroHolds) {
    follow->damping = 0;
    engine.Step(1.0f / 60);
    EXPECT_LT(Distance(cameraObject->Position(), Wanted()), 1e-4f);

    // Damping is back on for this part, so the hold is shown for the smoothed movement.
    follow->damping = 5;
    Time::SetScale(0);
    target->SetPosition({0, 0, 50});
    const Vec3 p = cameraObject->Position();
    engine.StepSeconds(0.5);
    EXPECT_EQ(cameraObject->Position(), p);
    Time::SetScale(1);
}

TEST_F(FollowCameraTest, SnapToTargetIsImmediate) {
    // No engine step follows, so the call itself must place the camera.
    follow->SnapToTarget();
    EXPECT_LT(Distance(cameraObject->Position(), Wanted()), 1e-4f);
}

}  // namespace
