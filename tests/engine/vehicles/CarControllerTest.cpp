/*
 * Drives a CarController through TouchInput axes and held buttons, steps the engine, then reads
 * back speed, position, tilt and log lines. A typical test lays the ground, drops a car from a
 * little above it, waits for the wheels to settle and only then gives input. An axis or button
 * keeps its value until it is set again, so one setting lasts through many steps, and each phase
 * of a test starts from the motion the phase before it left. The bounds are loose on purpose of
 * tuning: they pin down behaviour such as stopping distance or staying upright, not exact physics
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PanelGroup.h"
#include "engine/vehicles/CarController.h"
#include "engine/vehicles/WheelDust.h"

using namespace engine;

namespace {

// Loops that count frames depend on this length: 150 frames are 2.5 seconds and 360 are 6.
constexpr float kFrame = 1.0f / 60;

class CarControllerTest : public ::testing::Test {
protected:
    Scene& GetScene() { return engine.ActiveScene(); }

    SceneObject& Ground() {
        SceneObject& g = GetScene().CreateObject("Ground");
        g.AddComponent<PlaneCollider>();
        return g;
    }
    // The body and its collider go on before the controller, which logs an error when its object
    // has no Rigidbody. The box is 0.8 high around a centre at 0.5, so it spans 0.1 to 0.9 above
    // the car's origin and leaves the space below to the wheels.
    CarController& Car(const Vec3& at, const Quat& rotation = Quat(1, 0, 0, 0)) {
        SceneObject& car = GetScene().CreateObject("Car");
        car.SetPositionAndRotation(at, rotation);
        auto& box = car.AddComponent<BoxCollider>();
        box.size = Vec3(2.0f, 0.8f, 4.2f);
        box.center = Vec3(0, 0.5f, 0);
        car.AddComponent<Rigidbody>().mass = 1500;
        return car.AddComponent<CarController>();
    }
    void Seconds(float s) { engine.StepSeconds(s, kFrame); }

    Engine engine;
    // Declared before the attachment that refers to it. Members are destroyed in reverse order, so
    // the sink is detached while it still exists.
    CaptureSink log;
    ScopedLogSink attach{log};
};

// Steps until the car is nearly still; returns the seconds it took (or the limit).
float UntilStill(Engine& engine, const CarController& car, float limit) {
    // Running out of time gives a value at or above the limit, so a caller that expects less than
    // that same limit fails if the car never settles.
    float t = 0;
    while (car.Speed() > 0.05f && t < limit) {
        engine.Step(kFrame);
        t += kFrame;
    }
    return t;
}

TEST_F(CarControllerTest, AcceleratesToTopSpeedThenBrakesAndRollsToRest) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    // The car starts 1.2 above the plane. This second lets it drop and settle, so the rest
    // position taken below is not a point in mid-air.
    Seconds(1);
    EXPECT_EQ(car.WheelsOnGround(), 4);
    const Vec3 rest = car.Object().Position();

    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(2);
    const float afterTwo = car.ForwardSpeed();
    EXPECT_GT(afterTwo, 12);
    Seconds(4);
    EXPECT_NEAR(car.ForwardSpeed(), car.topSpeed, 0.5f);
    // Together with the checks on x and on the up vector, this shows a straight, level run: over
    // 80 m along +z in six seconds with at most half a metre of sideways drift.
    EXPECT_GT(car.Object().Position().z, rest.z + 80);
    EXPECT_NEAR(car.Object().Position().x, rest.x, 0.5f);
    EXPECT_GT(car.Object().Up().y, 0.99f);

    // Brake pedal at top speed: stops within 45 m and does not go on into reverse at once.
    TouchInput::SetAxis("Joystick Move Y", -1);
    Vec3 from = car.Object().Position();
    float t = 0;
    // ForwardSpeed() is signed, so the loop also ends if a single step takes the car past zero
    // into reverse. The cap of 10 seconds keeps a car that never stops from hanging the test; the
    // check on t then fails.
    while (car.ForwardSpeed() > 0.05f && t < 10) {
        engine.Step(kFrame);
        t += kFrame;
    }
    EXPECT_LT(t, 4);
    EXPECT_LT(Distance(from, car.Object().Position()), 45);

    // Keeping it pressed reverses, limited to the reverse top speed.
    Seconds(4);
    // Reversing reads as a negative forward speed, so the two checks form a band: faster than 5
    // backwards, yet no more than 0.5 beyond the reverse limit.
    EXPECT_LT(car.ForwardSpeed(), -5);
    EXPECT_GT(car.ForwardSpeed(), -car.reverseTopSpeed - 0.5f);

    // Released: rolls out and comes to rest.
    TouchInput::SetAxis("Joystick Move Y", 0);
    EXPECT_LT(UntilStill(engine, car, 10), 10);
    from = car.Object().Position();
    // Speed below the threshold could still hide a slow creep, so the position is compared over
    // two more seconds.
    Seconds(2);
    EXPECT_LT(Distance(from, car.Object().Position()), 0.05f);
}

TEST_F(CarControllerTest, TouchButtonsDriveTheSameWay) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    Seconds(0.5f);
    TouchInput::SetButtonHeld("Accelerate", true);
    Seconds(2);
    EXPECT_GT(car.ForwardSpeed(), 12);
    TouchInput::SetButtonHeld("Accelerate", false);
    TouchInput::SetButtonHeld("Handbrake", true);
    // Half a second is enough to show the handbrake slowing the car, since the speed was above 12
    // just before and nothing else is held.
    Seconds(0.5f);
    EXPECT_LT(car.ForwardSpeed(), 12);
    TouchInput::SetButtonHeld("Handbrake", false);
    TouchInput::SetButtonHeld("Brake", true);
    // Long enough to use up the remaining forward speed and go on into reverse with the same
    // button.
    Seconds(5);
    EXPECT_LT(car.ForwardSpeed(), -3);
}

struct SteerCase {
    const char* name;
    float axis;  // steer axis value
    const char* button;  // or a held button
    // Multiplied into x so that one check serves both sides: a car that ends at x = -8 with side
    // -1 gives 8, which passes the bound of 5, while the wrong side gives a negative number.
    float expectSide;  // sign of the x the car ends at
};

TEST_F(CarControllerTest, SteersBothWaysWithoutRollingOver) {
    const SteerCase cases[] = {
        {"axis right", 1, nullptr, 1},
        {"axis left", -1, nullptr, -1},
        {"button right", 0, "Steer Right", 1},
        {"button left", 0, "Steer Left", -1},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ground() and Car() build in the active scene, so a new one for each case keeps the
        // previous car and its ground out of the way.
        Scene& scene = engine.NewScene("Steer");
        (void)scene;
        // Each case starts from controls at rest, as the last one left them.
        for (const char* axis : {"Joystick Move X", "Joystick Move Y"})
            TouchInput::SetAxis(axis, 0);
        // A case leaves its button held when it ends. Without this, "Steer Right" would still be
        // down while "button left" runs.
        for (const char* button : {"Steer Left", "Steer Right"})
            TouchInput::SetButtonHeld(button, false);
        Ground();
        CarController& car = Car(Vec3(0, 1.2f, 0));
        Seconds(0.5f);
        TouchInput::SetAxis("Joystick Move Y", 1);
        Seconds(1.5f);  // about 12 m/s
        TouchInput::SetAxis("Joystick Move X", c.axis);
        if (c.button) TouchInput::SetButtonHeld(c.button, true);
        float lowestUp = 1;
        for (int i = 0; i < 150; ++i) {
            engine.Step(kFrame);
            // Keeps the worst tilt of the whole turn, as a car that tipped and fell back would
            // look fine at the end. An up.y of 0.9 is a lean of about 26 degrees.
            lowestUp = std::min(lowestUp, car.Object().Up().y);
        }
        EXPECT_GT(car.Object().Position().x * c.expectSide, 5);
        // Heading turned towards that side by a good part of a circle.
        EXPECT_GT(car.Object().Forward().x * c.expectSide, 0.5f);
        EXPECT_GT(lowestUp, 0.9f);
        EXPECT_EQ(car.WheelsOnGround(), 4);
    }
}

TEST_F(CarControllerTest, FullLockAtTopSpeedKeepsItsWheelsDown) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    Seconds(0.5f);
    TouchInput::SetAxis("Joystick Move Y", 1);
    // The speed has to be high before the wheel is turned, because the steering limit checked at
    // the end shrinks with speed.
    Seconds(5);
    TouchInput::SetAxis("Joystick Move X", 1);
    float lowestUp = 1;
    for (int i = 0; i < 360; ++i) {
        engine.Step(kFrame);
        lowestUp = std::min(lowestUp, car.Object().Up().y);
    }
    EXPECT_GT(lowestUp, 0.9f);
    // The limit at speed is the narrow one.
    EXPECT_LT(std::fabs(car.SteerAngle()), car.maxSteerAngle * 0.6f);
}

TEST_F(CarControllerTest, ClimbsASlopeAndHoldsOnItWhenReleased) {
    Ground();
    // A 12 degree ramp rising along +z, its foot at z = 6.
    SceneObject& ramp = GetScene().CreateObject("Ramp");
    auto& box = ramp.AddComponent<BoxCollider>();
    box.size = Vec3(20, 1, 200);
    const float angle = 12;
    ramp.SetRotation(Euler(-angle, 0, 0));
    // The centre is raised by sin(12) * 100, about 20.8, less half the box's thickness. The top
    // edge at the low end then lies about level with the ground, so the wheels meet no step there.
    ramp.SetPosition(Vec3(0, std::sin(glm::radians(angle)) * 100 - 0.5f, 6 + 100));
    CarController& car = Car(Vec3(0, 1.2f, 0));
    Seconds(0.5f);
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(4);
    const float height = car.Object().Position().y;
    EXPECT_GT(height, 4);
    EXPECT_GT(car.ForwardSpeed(), 8);

    TouchInput::SetAxis("Joystick Move Y", 0);
    // The result is not needed here: a car still rolling after 12 seconds is caught by the
    // distance check that follows.
    UntilStill(engine, car, 12);
    const Vec3 parked = car.Object().Position();
    EXPECT_GT(parked.y, 3);
    // Three seconds with no input on the slope. A car that only rolled freely would slip back far
    // more than the 0.2 allowed.
    Seconds(3);
    EXPECT_LT(Distance(parked, car.Object().Position()), 0.2f);
}

TEST_F(CarControllerTest, DoesNotDriveWhileInactiveOrWithItsPanelHidden) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    Seconds(1);
    const Vec3 start = car.Object().Position();
    car.Object().SetActive(false);
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(2);
    // Exact equality is meant: an inactive car is not moved at all, not even by settling on its
    // suspension.
    EXPECT_EQ(car.Object().Position(), start);
    EXPECT_FALSE(car.TakesInput());

    SceneObject& panel = GetScene().CreateObject("DrivingPanel");
    auto& group = panel.AddComponent<PanelGroup>();
    car.drivingPanel = Ref<SceneObject>(&panel);
    // The axis is still at 1 from before, so when the car is switched on again the hidden group
    // alone keeps it from driving. Showing the group then sets it off with no new input.
    group.Hide();
    car.Object().SetActive(true);
    Seconds(1);
    EXPECT_LT(car.Speed(), 0.1f);
    group.Show();
    Seconds(1);
    EXPECT_GT(car.ForwardSpeed(), 5);
}

TEST_F(CarControllerTest, SwitchedOnAndPlacedByTheGameItDrivesFromThere) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    Seconds(0.5f);
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(2);
    // The game swaps bodies: off, then on again and placed where the robot stood.
    car.Object().SetActive(false);
    Seconds(0.5f);
    car.Object().SetActive(true);
    // Moved after it is switched on, so the controller has to accept a new place while active. A
    // yaw of -90 turns its heading from +z to -x.
    car.Object().SetPositionAndRotation(Vec3(50, 1.0f, -20), Euler(0, -90, 0));
    TouchInput::SetAxis("Joystick Move Y", 0);
    // The axis is back at 0, so speed seen after this single frame could only come from the
    // earlier drive.
    engine.Step(kFrame);
    EXPECT_LT(car.Speed(), 0.5f);  // no speed carried over from before
    Seconds(1.5f);
    EXPECT_NEAR(car.Object().Position().x, 50, 0.2f);
    EXPECT_NEAR(car.Object().Position().z, -20, 0.2f);
    EXPECT_EQ(car.WheelsOnGround(), 4);
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(1.5f);
    EXPECT_LT(car.Object().Position().x, 44);  // drives along its new heading (-x)
    EXPECT_NEAR(car.Object().Position().z, -20, 0.5f);
}

TEST_F(CarControllerTest, IsPutBackOnItsWheelsAfterLandingOnItsRoof) {
    Ground();
    // Rolled by 180 degrees onto its roof and yawed by 90, so it lies along x. A car put back with
    // a default heading would face z and fail the last check.
    CarController& car = Car(Vec3(0, 2, 0), Euler(0, 90, 180));
    Seconds(1.5f);
    // Still upside down after 1.5 seconds: the car is not righted at once, only within the next
    // three.
    EXPECT_LT(car.Object().Up().y, 0);
    Seconds(3);
    EXPECT_GT(car.Object().Up().y, 0.95f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "CarController: \"Car\" put back on its wheels"));
    // Facing the way it lay.
    EXPECT_NEAR(std::fabs(car.Object().Forward().x), 1, 0.05f);
}

TEST_F(CarControllerTest, WheelObjectsFollowTheSuspensionAndTurn) {
    Ground();
    CarController& car = Car(Vec3(0, 1.2f, 0));
    SceneObject& wheel = GetScene().CreateObject("FL", &car.Object());
    car.frontLeftWheel = Ref<SceneObject>(&wheel);
    Seconds(1);
    // Taken into the car's own space, so the side and front offsets hold wherever the car has
    // settled. Left is -x and front is +z.
    const Vec3 local = car.Object().InverseTransformPoint(wheel.Position());
    EXPECT_NEAR(local.x, -car.trackWidth / 2, 1e-3f);
    EXPECT_NEAR(local.z, car.wheelBase / 2, 1e-3f);
    // The plane is at height 0, so a wheel resting on it has its centre one radius up.
    EXPECT_NEAR(wheel.Position().y, car.wheelRadius, 0.05f);
    TouchInput::SetAxis("Joystick Move Y", 1);
    TouchInput::SetAxis("Joystick Move X", 1);
    Seconds(0.5f);
    EXPECT_GT(car.Vehicle().Wheel(0).rotation, 1);
    EXPECT_GT(car.SteerAngle(), 10);
}

TEST_F(CarControllerTest, MissingBodyIsOneErrorLine) {
    SceneObject& o = GetScene().CreateObject("Bare");
    o.AddComponent<CarController>();
    // Twelve frames, while the count below must be exactly 1: the error is logged once and not
    // again on each frame.
    Seconds(0.2f);
    const auto errors = log.Texts(LogLevel::Error);
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "CarController on \"Bare\" needs a Rigidbody on its object"),
              1);
}

}  // namespace

namespace {

// Dust comes from the wheels that slide while the car moves, and stops when either ends. A
// grip threshold above 1 counts every wheel on the ground as sliding, 0 none.
TEST_F(CarControllerTest, WheelDustFollowsSlidingWheelsOfAMovingCar) {
    Ground();
    struct Dusty {
        ParticleEffect* left;
        ParticleEffect* right;
    };
    // Builds a car with two dust effects in the last two wheel slots and leaves the first two
    // empty. The pointers it returns stay usable because the scene owns the objects.
    const auto dusty = [&](float x, float grip) {
        CarController& car = Car(Vec3(x, 1.2f, 0));
        SceneObject& left = GetScene().CreateObject("DustLeft");
        SceneObject& right = GetScene().CreateObject("DustRight");
        left.SetParent(&car.Object());
        right.SetParent(&car.Object());
        auto& l = left.AddComponent<ParticleEffect>();
        auto& r = right.AddComponent<ParticleEffect>();
        l.loop = r.loop = true;
        auto& dust = car.Object().AddComponent<WheelDust>();
        dust.grip = grip;
        dust.effects = {nullptr, nullptr, Ref<ParticleEffect>(&l), Ref<ParticleEffect>(&r)};
        return Dusty{&l, &r};
    };
    // Both cars answer to the same axis and stand 20 apart, so they do the same drive without
    // touching and differ only in their grip threshold.
    const Dusty sliding = dusty(0, 1.01f), gripping = dusty(20, 0);
    Seconds(1);
    EXPECT_FALSE(sliding.left->IsEmitting()) << "a car standing still throws no dust";
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(2);
    EXPECT_TRUE(sliding.left->IsEmitting());
    EXPECT_TRUE(sliding.right->IsEmitting());
    EXPECT_FALSE(gripping.left->IsEmitting());
    EXPECT_FALSE(gripping.right->IsEmitting());
    // Braking to a stop ends the dust.
    TouchInput::SetAxis("Joystick Move Y", -1);
    Seconds(3);
    // Holding the brake would carry on into reverse, and a moving car may throw dust again.
    // Letting go brings it to a real standstill.
    TouchInput::SetAxis("Joystick Move Y", 0);
    Seconds(3);
    EXPECT_FALSE(sliding.left->IsEmitting());
}

}  // namespace
