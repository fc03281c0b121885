/*
 * Tests how cameras are chosen and what they see. Main picks by tag and Current by greatest depth,
 * and both pass over disabled cameras and inactive objects, so the two can name different cameras.
 * The remaining tests place a camera in a fresh engine's active scene and check its aspect, its
 * sphere visibility and its matrices against hand-computed geometry. The view aspect is set
 * through the class rather than on one camera, so a value left there would carry over to later
 * tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"

#include <functional>

using namespace engine;

namespace {

TEST(Camera, MainIsTheEnabledCameraOnTheActiveMainCameraObject) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    // Each step below adds or removes one condition. Tag, camera component, enabled flag and
    // active object must all hold together, or Main returns null.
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

TEST(Camera, TheViewUsesTheActiveCameraOfHighestDepth) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    EXPECT_EQ(Camera::Current(), nullptr);
    SceneObject& mainObject = scene.CreateObject("Main");
    mainObject.SetTag("MainCamera");
    // Depth stays at its default of 0, which places this camera between low at -1 and the two at
    // 5.
    Camera& main = mainObject.AddComponent<Camera>();
    Camera& low = scene.CreateObject("Low").AddComponent<Camera>();
    low.depth = -1;
    Camera& high = scene.CreateObject("High").AddComponent<Camera>();
    high.depth = 5;
    Camera& tie = scene.CreateObject("Tie").AddComponent<Camera>();
    tie.depth = 5;
    struct Step {
        const char* what;
        std::function<void()> change;
        Camera* view;
    };
    // The changes add up, since no row undoes an earlier one unless it says so. With high inactive
    // the other 5 wins, with tie disabled the 0 beats -1, and with main disabled only low is left.
    // Reactivating high then puts a 5 back on top.
    const Step steps[] = {
        {"highest depth, first of a tie", [] {}, &high},
        {"switched by activation", [&] { high.Object().SetActive(false); }, &tie},
        {"a disabled camera does not count", [&] { tie.SetEnabled(false); }, &main},
        {"a negative depth loses to 0", [] {}, &main},
        {"the main camera is one like the others", [&] { main.SetEnabled(false); }, &low},
        {"back on", [&] { high.Object().SetActive(true); }, &high},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(Camera::Current(), s.view) << s.what;
    }
    main.SetEnabled(true);
    EXPECT_EQ(Camera::Main(), &main);  // still the tagged one, whatever the view
    EXPECT_EQ(Camera::Current(), &high);
}

TEST(Camera, AspectFollowsTheViewUnlessSet) {
    Engine engine;
    Camera& cam = engine.ActiveScene().CreateObject("Main").AddComponent<Camera>();
    const Json defaults = Registry::Find("Camera")->Defaults();
    EXPECT_EQ(defaults["fieldOfView"], 60.0);
    EXPECT_NEAR(defaults["nearClipPlane"].get<double>(), 0.3, 1e-6);
    EXPECT_EQ(defaults["farClipPlane"], 1000.0);
    // An aspect of 0 means "follow the view", which is why the untouched camera reports the view's
    // ratio below and why setting it back to 0 later restores that.
    EXPECT_EQ(defaults["aspect"], 0.0);
    EXPECT_EQ(defaults["depth"], 0.0);
    EXPECT_FLOAT_EQ(cam.Aspect(), 16.0f / 9.0f);  // no window
    Camera::SetViewAspect(2);
    EXPECT_FLOAT_EQ(cam.Aspect(), 2);
    cam.aspect = 1.5f;
    EXPECT_FLOAT_EQ(cam.Aspect(), 1.5f);
    // Also leaves the shared view aspect at its starting value for the tests that follow.
    Camera::SetViewAspect(-1);  // nonsense goes back to 16:9
    EXPECT_FLOAT_EQ(Camera::ViewAspect(), 16.0f / 9.0f);
    cam.aspect = 0;
    const Mat4 p = cam.ProjectionMatrix();
    // In a perspective matrix the y scale is 1/tan(fov/2) and the x scale is that divided by the
    // aspect, so their quotient gives the aspect back.
    EXPECT_NEAR(p[1][1] / p[0][0], 16.0f / 9.0f, 1e-5f);
}

TEST(Camera, SeesWhatIsInFrontWithinItsPlanes) {
    Engine engine;
    SceneObject& o = engine.ActiveScene().CreateObject("Main");
    Camera& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 60;
    // With a square view the horizontal half angle equals the vertical one, 30 degrees, so the
    // sideways cases can be worked out from the field of view alone.
    cam.aspect = 1;
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 100;
    // The camera looks along +z from z = -10, so a point's depth is z + 10: the near plane lies at
    // z = -9.5 and the far plane at z = 90.
    o.SetPosition({0, 0, -10});
    struct Case {
        Vec3 point;
        float radius;
        bool seen;
    };
    // A sphere is seen when any part of it reaches inside the planes. The centre (7, 0, 0) lies
    // 7·cos 30° - 10·sin 30°, about 1.06, outside the side plane, so radius 0 misses and radius 2
    // reaches in. Beyond the far plane, z = 92 with radius 1 gets no nearer than 91 and is not
    // seen.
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
    // After the half turn depth is measured the other way: z = -20 is now 10 ahead and z = 0 is 10
    // behind.
    EXPECT_TRUE(cam.SeesSphere({0, 0, -20}, 0));
    EXPECT_FALSE(cam.SeesSphere({0, 0, 0}, 0));
}

TEST(Camera, MatricesMapTheViewDirectionToTheScreenCentre) {
    Engine engine;
    SceneObject& o = engine.ActiveScene().CreateObject("Main");
    Camera& cam = o.AddComponent<Camera>();
    o.SetPosition({1, 2, 3});
    o.SetRotation(Euler(0, 90, 0));  // looking along +x
    // The point lies 10 units along +x from the camera at (1, 2, 3), straight down its line of
    // sight.
    const Vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * Vec4(11, 2, 3, 1);
    // Checked before dividing, because a point directly behind the camera would also land on the
    // centre, but with a negative w.
    EXPECT_GT(clip.w, 0);
    EXPECT_NEAR(clip.x / clip.w, 0, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0, 1e-5f);
    // One unit higher must come out with a positive y, which catches a vertically flipped
    // projection that the centre point cannot show.
    const Vec4 above = cam.ProjectionMatrix() * cam.ViewMatrix() * Vec4(11, 3, 3, 1);
    EXPECT_GT(above.y / above.w, 0);
}

}  // namespace
