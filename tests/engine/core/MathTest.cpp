/*
 * Fixes the conventions of the math helpers: the order of Euler rotations, the sign of angles,
 * clamping, and the results for degenerate input. Rotations are compared by what they do to a
 * vector, because different angles or quaternions can describe the same rotation.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"

using namespace engine;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerAppliesZThenXThenY) {
    // z first: +90 about z turns right into up; then x: +90 about x turns up into forward;
    // then y: +90 about y turns forward into right.
    ExpectNear(Euler(0, 0, 90) * Axis::Right, Axis::Up);
    ExpectNear(Euler(90, 0, 0) * Axis::Up, Axis::Forward);
    ExpectNear(Euler(0, 90, 0) * Axis::Forward, Axis::Right);
    // In a quaternion product the right-hand factor acts first, so z stands last. The vector (1,
    // 2, 3) has unequal components, so swapped axes would show.
    const Quat composed = Euler(0, 90, 0) * Euler(90, 0, 0) * Euler(0, 0, 90);
    ExpectNear(Euler(90, 90, 90) * Vec3(1, 2, 3), composed * Vec3(1, 2, 3));
}

TEST(Math, EulerAnglesReadBack) {
    const Vec3 cases[] = {{10, 20, 30}, {350, 5, 180}, {45, 270, 0}, {0, 0, 0}, {300, 123, 17}};
    for (const Vec3& e : cases) {
        const Quat q = Euler(e);
        const Vec3 back = EulerAngles(q);
        ExpectNear(Euler(back) * Vec3(1, 2, 3), q * Vec3(1, 2, 3));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // With x within 90 degrees of level the angles themselves come back and can be compared
    // directly.
    ExpectNear(EulerAngles(Euler(10, 20, 30)), {10, 20, 30});
}

TEST(Math, LookRotationPointsForwardAlongDirection) {
    const Vec3 dir = Normalized({1, 0.5f, -2});
    const Quat q = LookRotation(dir, Axis::Up);
    ExpectNear(q * Axis::Forward, dir);
    EXPECT_NEAR(Dot(q * Axis::Right, Axis::Up), 0.0f, 1e-4f);  // no roll
    // A zero direction points nowhere, so forward stays where it was.
    ExpectNear(LookRotation({0, 0, 0}) * Axis::Forward, Axis::Forward);
    ExpectNear(LookRotation(Axis::Up, Axis::Up) * Axis::Forward, Axis::Up);  // degenerate up
}

TEST(Math, AnglesAndInterpolation) {
    EXPECT_NEAR(Angle(Axis::Forward, Axis::Right), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(Axis::Forward, -Axis::Forward), 180.0f, 1e-3f);
    EXPECT_EQ(Angle(Vec3(0), Axis::Right), 0.0f);
    EXPECT_NEAR(SignedAngle(Axis::Forward, Axis::Right, Axis::Up), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(0, 30, 0), Euler(0, 70, 0)), 40.0f, 1e-3f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp(-3, 0, 2), 0);
    // The factor is held to 0..1: 2 counts as 1 and gives 4, not 6.
    EXPECT_EQ(Lerp(2.0f, 4.0f, 2.0f), 4.0f);
    // Equal ends would mean dividing by zero; the answer is 0.
    EXPECT_EQ(InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_EQ(MoveTowards(0.9f, 1.0f, 0.25f), 1.0f);
    // The short way from 350 to 10 crosses 0, so it is +20 and not -340. Halfway is 360, which
    // LerpAngle does not wrap to 0.
    EXPECT_NEAR(DeltaAngle(350, 10), 20.0f, 1e-4f);
    EXPECT_NEAR(LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
}

TEST(Math, SmoothDampApproachesWithoutOvershoot) {
    // SmoothDamp updates velocity through the reference, so the same variable must be passed at
    // each step. 120 steps of 1/60 s make 2 s, ten times the smoothing time of 0.2 s.
    float value = 0, velocity = 0;
    float previous = value;
    for (int i = 0; i < 120; ++i) {
        value = SmoothDamp(value, 1.0f, velocity, 0.2f, 1.0f / 60);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 1.0f, 1e-3f);
}
