#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "tests/engine/core/TempDir.h"

namespace navigation_test {

using namespace engine;

constexpr float kFrame = 1.0f / 50;  // one physics step per frame

/// A scene with a cache in a fresh data directory, stepped by hand; the log is captured.
class NavFixture : public ::testing::Test {
protected:
    NavFixture() : logScope(log) { DataFiles::SetDirectory(data.Path()); }
    ~NavFixture() override { DataFiles::SetDirectory(""); }

    Scene& S() { return engine.ActiveScene(); }
    NavigationSystem& Nav() { return *NavigationSystem::Of(S()); }

    /// A settings object and a ground plane of `extent` half size at height 0.
    NavMeshSettings& Ground(float extent = 12) {
        SceneObject& o = S().CreateObject("Ground");
        o.AddComponent<PlaneCollider>();
        auto& settings = o.AddComponent<NavMeshSettings>();
        settings.planeExtent = extent;
        settings.cellSize = 0.25f;
        return settings;
    }
    /// A static box standing on the ground.
    SceneObject& Wall(const std::string& name, const Vec3& center, const Vec3& size) {
        SceneObject& o = S().CreateObject(name);
        o.SetPosition(center);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
    NavMeshAgent& Agent(const std::string& name, const Vec3& at) {
        SceneObject& o = S().CreateObject(name);
        o.SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
    void Steps(int n) { engine.StepFrames(n, kFrame); }
    /// Steps until `done` or `maxSteps`; returns the steps taken.
    template <class F>
    int StepUntil(F done, int maxSteps) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return i;
            engine.Step(kFrame);
        }
        return maxSteps;
    }

    testing_support::TempDir data;
    CaptureSink log;
    ScopedLogSink logScope;
    Engine engine;
};

inline float Flat(const Vec3& a, const Vec3& b) {
    return Length(Vec3(a.x - b.x, 0, a.z - b.z));
}

}  // namespace navigation_test
