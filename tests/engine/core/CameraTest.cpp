#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

TEST(Camera, MainIsTheEnabledCameraOnTheActiveMainCameraObject) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    EXPECT_EQ(Camera::Main(), nullptr);
    SceneObject& other = scene.CreateObject("Other");
    other.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr);  // a camera, but not tagged
    SceneObject& main = scene.CreateObject("Main");
    main.SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), nullptr);  // tagged, but no camera
    Camera& cam = main.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &cam);
    cam.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    cam.SetEnabled(true);
    main.SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(Camera, SeesWhatIsInFrontWithinItsPlanes) {
    Engine engine;
    SceneObject& o = engine.ActiveScene().CreateObject("Main");
    Camera& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 60;
    cam.aspect = 1;
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 100;
    o.SetPosition({0, 0, -10});
    struct Case {
        Vec3 point;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, true},  // straight ahead
        {{0, 0, -20}, 1, false},  // behind
        {{0, 0, 85}, 0, true},  // inside the far plane (depth 95)
        {{0, 0, 90.5f}, 1, true},  // straddles the far plane
        {{0, 0, 92}, 1, false},  // beyond it
        {{5, 0, 0}, 0, true},  // 26.6 degrees to the side of a 30-degree half angle
        {{7, 0, 0}, 0, false},  // 35 degrees to the side
        {{7, 0, 0}, 2, true},  // but a big enough sphere reaches in
        {{0, -7, 0}, 0, false},  // below
        {{0, 0, -9.8f}, 0, false},  // nearer than the near plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(cam.SeesSphere(c.point, c.radius), c.seen)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    // Turned round, it sees what was behind it.
    o.SetRotation(Euler(0, 180, 0));
    EXPECT_TRUE(cam.SeesSphere({0, 0, -20}, 0));
    EXPECT_FALSE(cam.SeesSphere({0, 0, 0}, 0));
}

TEST(Camera, MatricesMapTheViewDirectionToTheScreenCentre) {
    Engine engine;
    SceneObject& o = engine.ActiveScene().CreateObject("Main");
    Camera& cam = o.AddComponent<Camera>();
    o.SetPosition({1, 2, 3});
    o.SetRotation(Euler(0, 90, 0));  // looking along +x
    const Vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * Vec4(11, 2, 3, 1);
    EXPECT_GT(clip.w, 0);
    EXPECT_NEAR(clip.x / clip.w, 0, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0, 1e-5f);
    const Vec4 above = cam.ProjectionMatrix() * cam.ViewMatrix() * Vec4(11, 3, 3, 1);
    EXPECT_GT(above.y / above.w, 0);
}

}  // namespace
