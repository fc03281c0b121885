// Steps scenes of falling, piling spheres with sphere overlaps every step, through the engine and
// through Bullet directly, and prints the engine's time per step as a ratio of Bullet's.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kSteps = 300;  // every run covers the same stretch of the simulation
constexpr float kRadius = 0.5f;
constexpr float kQueryRadius = 1.5f;
constexpr int kBodiesPerQuery = 10;

engine::Vec3 StartPosition(int i, int n) {
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    const int x = i % side, z = (i / side) % side, y = i / (side * side);
    // A slight stagger per layer so the piles topple instead of balancing.
    return {x * 1.5f + (y % 2) * 0.3f, 1.0f + y * 1.2f, z * 1.5f + (y % 3) * 0.2f};
}

void EngineScene(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    engine::Scene& scene = e.ActiveScene();
    scene.CreateObject("Ground").AddComponent<engine::PlaneCollider>();
    std::vector<engine::SceneObject*> bodies;
    for (int i = 0; i < n; ++i) {
        engine::SceneObject& o = scene.CreateObject("Ball");
        o.SetPosition(StartPosition(i, n));
        o.AddComponent<engine::SphereCollider>().radius = kRadius;
        o.AddComponent<engine::Rigidbody>();
        bodies.push_back(&o);
    }
    e.Step(0);  // set-up frame, no physics step
    std::vector<engine::Ref<engine::Collider>> found;
    std::size_t total = 0;
    for (auto _ : state) {
        e.Step(kStep);
        for (int i = 0; i < n; i += kBodiesPerQuery)
            total += engine::Physics::OverlapSphere(bodies[static_cast<std::size_t>(i)]->Position(),
                                                    kQueryRadius, found);
    }
    benchmark::DoNotOptimize(total);
    state.counters["found/step"] = static_cast<double>(total) / kSteps;
}

struct RawCollect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<const btCollisionObject*>* out = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 1e-5f) return 0;
        const btCollisionObject* o =
            w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        if (std::find(out->begin(), out->end(), o) == out->end()) out->push_back(o);
        return 0;
    }
};

void RawBullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btStaticPlaneShape planeShape(btVector3(0, 1, 0), 0);
    btCollisionObject plane;
    plane.setCollisionShape(&planeShape);
    world.addCollisionObject(&plane);
    btSphereShape sphere(kRadius);
    btVector3 inertia(0, 0, 0);
    sphere.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < n; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, inertia);
        const engine::Vec3 p = StartPosition(i, n);
        info.m_startWorldTransform =
            btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setDamping(0, 1 - std::pow(1 / (1 + 0.05 * kStep), 1 / kStep));
        world.addRigidBody(bodies.back().get());
    }
    btSphereShape querySphere(kQueryRadius);
    btCollisionObject probe;
    probe.setCollisionShape(&querySphere);
    std::vector<const btCollisionObject*> found;
    std::size_t total = 0;
    for (auto _ : state) {
        world.stepSimulation(kStep, 0, kStep);
        for (int i = 0; i < n; i += kBodiesPerQuery) {
            probe.setWorldTransform(
                btTransform(btQuaternion::getIdentity(),
                            bodies[static_cast<std::size_t>(i)]->getWorldTransform().getOrigin()));
            found.clear();
            RawCollect cb;
            cb.probe = &probe;
            cb.out = &found;
            world.contactTest(&probe, cb);
            total += found.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["found/step"] = static_cast<double>(total) / kSteps;
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&plane);
}

BENCHMARK(RawBullet)->Arg(100)->Arg(1000)->Iterations(kSteps)->Repetitions(5)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(EngineScene)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kSteps)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

/// Keeps each run's time per step so that the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                mTimes[r.run_name.function_name + "/" + r.run_name.args].push_back(
                    r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& key) {
        std::vector<double> v = mTimes[key];
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"100", "1000"}) {
        const double raw = reporter.Median(std::string("RawBullet/") + n);
        const double eng = reporter.Median(std::string("EngineScene/") + n);
        if (raw <= 0 || eng <= 0) continue;
        std::printf(
            "%s bodies: engine %.1f us/step, Bullet %.1f us/step, ratio %.3f (overhead %+.1f%%)\n",
            n, eng, raw, eng / raw, (eng / raw - 1) * 100);
    }
    return 0;
}
