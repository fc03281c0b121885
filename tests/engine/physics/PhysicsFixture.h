/*
 * Shared ground for the physics tests: an engine with a captured log, helpers that place simple
 * shapes in the active scene, and a component that turns contact callbacks into text lines. A test
 * builds objects, advances time with Steps() and then reads the recorded lines, the log or the
 * physics world.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using namespace engine;

constexpr float kStep = 0.02f;

/// Writes every contact and trigger callback of its object as a line.
class Recorder : public Component {
public:
    std::vector<std::string> lines;
    // Full copies of the enter events, in step with the "collision enter" lines; exits and
    // triggers leave only text.
    std::vector<Collision> entered;
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("collision enter " + c.object->Name());
        entered.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override {
        lines.push_back("collision exit " + c.object->Name());
    }
    void OnTriggerEnter(Collider& other) override {
        lines.push_back("trigger enter " + other.Object().Name());
    }
    void OnTriggerExit(Collider& other) override {
        lines.push_back("trigger exit " + other.Object().Name());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Scene& GetScene() { return engine.ActiveScene(); }
    // Looked up on every call, so it follows the engine to a new scene.
    PhysicsWorld& World() { return *PhysicsWorld::Of(GetScene()); }

    SceneObject& Ground(int layer = 0) {
        SceneObject& g = GetScene().CreateObject("Ground");
        g.SetLayer(layer);
        // With no Rigidbody added, the plane is static.
        g.AddComponent<PlaneCollider>();
        return g;
    }
    // Pass body = false for a static sphere.
    SceneObject& Ball(const std::string& name, const Vec3& at, float radius = 0.5f,
                      bool body = true) {
        SceneObject& o = GetScene().CreateObject(name);
        o.SetPosition(at);
        o.AddComponent<SphereCollider>().radius = radius;
        if (body) o.AddComponent<Rigidbody>();
        return o;
    }
    SceneObject& Box(const std::string& name, const Vec3& at, const Vec3& size,
                     bool trigger = false) {
        SceneObject& o = GetScene().CreateObject(name);
        o.SetPosition(at);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kStep);
    }

    // Destruction runs in reverse: the sink is detached first, then the log goes, then the engine.
    // The engine is built before the sink is attached, so messages from its construction are not
    // captured.
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
};

inline void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace physics_test
