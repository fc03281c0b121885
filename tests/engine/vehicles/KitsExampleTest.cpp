/*
 * Loads the KitsExample scene from the content files and plays it through its own on-screen
 * controls, so it checks the scene's wiring as well as the components. Objects are found by path
 * and their controls held or released, and the effect is read after the engine has been stepped.
 * Renaming an object in the scene file, or moving it under another parent, breaks the paths used
 * here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/input/TouchControl.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/PanelGroup.h"
#include "engine/vehicles/CarController.h"
#include "engine/vehicles/FlightController.h"
#include "engine/vehicles/FlightHealth.h"
#include "engine/weapons/DeathHook.h"
#include "engine/weapons/WeaponLauncher.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// The kits' example scene, stepped frame by frame and played through its on-screen controls.
class KitsExampleTest : public ::testing::Test {
protected:
    // The log sink is a member and already attached at this point, so messages from loading are
    // captured for the test that expects none. A scene that can't be read stops here with its
    // error, and the test body is not run. The single step lets the scene start up before a test
    // looks at it.
    void SetUp() override {
        auto read = SceneManager::ReadSceneFile(Content::PathOf("scenes/KitsExample.json"));
        ASSERT_TRUE(read) << read.Error();
        engine.SetActiveScene(std::move(read.Value()));
        engine.Step(kFrame);
    }
    SceneObject& Find(const char* path) {
        SceneObject* o = engine.ActiveScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& Get(const char* path) {
        T* c = Find(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // Presses the control object itself instead of setting TouchInput, so a control with a wrong
    // name or a hidden panel makes a difference.
    void Hold(const char* path) { Get<TouchControl>(path).Hold(); }
    void Release(const char* path) { Get<TouchControl>(path).Release(); }
    void Seconds(float s) { engine.StepSeconds(s, kFrame); }

    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
};

TEST_F(KitsExampleTest, LoadsCleanly) {
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
    // Addresses are compared, so the tag has to lead to this very object and not to another one
    // that carries the same tag.
    EXPECT_EQ(engine.ActiveScene().FindWithTag("WeaponLauncher"), &Find("Car/CarGun"));
    EXPECT_EQ(engine.ActiveScene().FindWithTag("FlyingControl"), &Find("Controls/FlightControls"));
}

TEST_F(KitsExampleTest, DrivesWithTheOnScreenPedalsAndItsCameraFollows) {
    CarController& car = Get<CarController>("Car");
    Seconds(1);
    EXPECT_EQ(car.WheelsOnGround(), 4);
    // The engine idles quietly at a standstill and grows louder and higher with the speed.
    const float idling = Get<AudioSource>("Car/CarEngine").volume;
    EXPECT_NEAR(idling, car.idleVolume, 0.02f);
    Hold("Controls/DrivingPanel/Accelerate");
    Seconds(2);
    EXPECT_GT(car.ForwardSpeed(), 12);
    EXPECT_GT(Get<AudioSource>("Car/CarEngine").pitch, car.idlePitch + 0.3f);
    EXPECT_GT(Get<AudioSource>("Car/CarEngine").volume, idling + 0.15f);
    EXPECT_TRUE(Get<AudioSource>("Car/CarEngine").IsPlaying());

    const Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->Object(), &Find("CarCamera"));
    // Points from the camera to the car. After normalizing, a dot product above 0.9 with the
    // camera's forward means the car is within about 26 degrees of the centre of view.
    const Vec3 toCar = car.Object().Position() - main->Object().Position();
    EXPECT_LT(Length(toCar), 14);
    EXPECT_GT(Dot(Normalized(toCar), main->Object().Forward()), 0.9f);  // looking at it

    Release("Controls/DrivingPanel/Accelerate");
    Hold("Controls/DrivingPanel/SteerLeft");
    Hold("Controls/DrivingPanel/Brake");
    Seconds(2);
    EXPECT_LT(car.ForwardSpeed(), 1);
    // Left is negative, matching the steer axis.
    EXPECT_LT(car.SteerAngle(), -20);
    // Hiding the driving panel lets go of its controls and the car's input.
    Find("Controls/DrivingPanel").SetActive(false);
    // Either outcome is enough: the button is no longer held, or the car has stopped taking input.
    EXPECT_FALSE(TouchInput::GetButton("Brake") && car.TakesInput());
}

TEST_F(KitsExampleTest, TheCarsGunDestroysTheTargetAhead) {
    WeaponLauncher& gun = Get<WeaponLauncher>("Car/CarGun");
    FlightHealth& target = Get<FlightHealth>("Target");
    DeathHook& hook = Get<DeathHook>("Target");
    Seconds(1);
    Hold("Controls/DrivingPanel/Fire");
    Seconds(0.5f);
    // Holding the button keeps the gun firing, so half a second gives more than one shot.
    EXPECT_GE(gun.ShotsFired(), 2);
    EXPECT_GT(Get<ParticleEffect>("Car/CarGun/Muzzle").EmittedCount(), 0u);
    Seconds(2);
    Release("Controls/DrivingPanel/Fire");
    EXPECT_TRUE(target.IsDestroyed());
    EXPECT_EQ(hook.DeathCount(), 1);
    // The gun sits under the car in the scene, and the kill is credited to the car.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "DeathHook: \"Target\" destroyed by \"Car\""));
    EXPECT_FALSE(target.Object().ActiveSelf());  // gone, leaving its blast behind
    EXPECT_NE(engine.ActiveScene().Find("WeaponEffects"), nullptr);  // impact pool made on use
}

TEST_F(KitsExampleTest, FliesWithTheFlightControlsOnceTheyAreShown) {
    FlightController& flyer = Get<FlightController>("FlyingTruck");
    Hold("Controls/FlightControls/FlyUp");  // hidden: not pressable, nothing happens
    Seconds(1);
    EXPECT_NEAR(flyer.Object().Position().y, 40, 0.2f);

    Get<PanelGroup>("Controls/FlightControls").Show();
    // The hold made while the controls were hidden did not count as a press. Letting go and
    // holding again gives a new one now that they are shown.
    Release("Controls/FlightControls/FlyUp");
    Hold("Controls/FlightControls/FlyUp");
    Seconds(1.5f);
    EXPECT_GT(flyer.Object().Position().y, 52);
    Release("Controls/FlightControls/FlyUp");
    // Time for the climb to level out before the height is taken.
    Seconds(0.5f);
    const float held = flyer.Object().Position().y;
    Hold("Controls/FlightControls/TurnRight");
    Seconds(2);
    EXPECT_NEAR(flyer.Object().Position().y, held, 0.5f);
    EXPECT_GT(flyer.Heading(), 100);
}

TEST_F(KitsExampleTest, TheTurretsHomingShotsHitTheFlyingTruck) {
    WeaponLauncher& turret = Get<WeaponLauncher>("Turret");
    FlightHealth& health = Get<FlightHealth>("FlyingTruck");
    // Fatal if no shot leaves, because the next line reads the tag through the last shot.
    ASSERT_TRUE(turret.Fire());
    EXPECT_EQ(turret.LastShot()->Tag(), "EnemyBullet");
    Seconds(4);
    // Only one shot is fired, so the exact health and ammo show one hit landed and one round used.
    // The four seconds before leave the shell time to reach the moving truck.
    EXPECT_EQ(health.health, 90);
    EXPECT_EQ(turret.ammo, 9);
}

}  // namespace
