// Monsters ticking, seeing and walking in one scene: time and heap allocations per frame in
// steady state for 50, 100, 200 and 500 monsters, and the cost per monster against the
// smallest crowd of the same run (linear growth keeps the ratio near 1).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Scatter.h"
#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/enemies/BaseBehaviour.h"
#include "game/enemies/FieldOfView.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 50;
constexpr float kExtent = 60;

// A quiet log: the monsters' info lines are not what is measured.
class NullSink final : public LogSink {
public:
    void Write(const LogEntry&) override {}
};

Vec3 PointOf(int i) {
    const Vec2 p = bench::ScatterUnit(i);
    return Vec3((p.x * 2 - 1) * (kExtent - 4), 0, (p.y * 2 - 1) * (kExtent - 4));
}

struct Measure {
    int monsters;
    double msPerFrame;
    double allocationsPerFrame;
};

Measure Run(int count, int warmFrames, int measuredFrames) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    SceneObject& ground = scene.CreateObject("Ground");
    ground.AddComponent<PlaneCollider>();
    auto& settings = ground.AddComponent<NavMeshSettings>();
    settings.planeExtent = kExtent;
    settings.cellSize = 0.4f;
    settings.useCache = false;
    // One stand-in player per ten monsters, for the cones to find and the monsters to chase.
    for (int i = 0; i < count / 10 + 1; ++i) {
        SceneObject& player = scene.CreateObject("Player" + std::to_string(i));
        player.SetLayer(9);
        player.SetPosition(PointOf(100000 + i) + Vec3(0, 1, 0));
        player.AddComponent<SphereCollider>().radius = 0.5f;
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = "Monster" + std::to_string(i);
        SceneObject& o = scene.CreateObject(name);
        o.SetActive(false);
        o.SetLayer(10);
        o.SetPosition(PointOf(i));
        o.AddComponent<Animator>().controller = "animation/monster.json";
        o.AddComponent<NavMeshAgent>();
        auto& route = o.AddComponent<WaypointFollower>();
        SceneObject& marker = scene.CreateObject(name + " marker");
        route.target = &marker;
        for (const Vec3& corner :
             {Vec3(-4, 0, -4), Vec3(4, 0, -4), Vec3(4, 0, 4), Vec3(-4, 0, 4)}) {
            SceneObject& point = scene.CreateObject(name + " route");
            point.SetPosition(o.Position() + corner);
            route.route.emplace_back(&point);
        }
        auto& view = o.AddComponent<FieldOfView>();
        view.viewAngle = 120;
        view.targetMask = LayerMask::Of(9);
        auto& monster = o.AddComponent<BaseBehaviour>();
        monster.useAnimation = true;
        monster.Health = 100;
        monster.UpdateDelay = 0.2f;
        monster.DetectionRange = 12;
        monster.AttackRange = 1.5f;
        monster.Speed = 3;
        o.AddComponent<CapsuleCollider>();
        o.SetActive(true);
    }
    engine.StepFrames(warmFrames, kFrame);
    const long long allocationsBefore = bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    engine.StepFrames(measuredFrames, kFrame);
    const auto end = std::chrono::steady_clock::now();
    const long long allocations = bench::AllocationCount() - allocationsBefore;
    return {count, std::chrono::duration<double, std::milli>(end - start).count() / measuredFrames,
            static_cast<double>(allocations) / measuredFrames};
}

}  // namespace

int main() {
    NullSink sink;
    ScopedLogSink quiet(sink);
    std::vector<Measure> results;
    for (int count : {50, 100, 200, 500}) results.push_back(Run(count, 300, 500));
    const double basePerMonster = results.front().msPerFrame / results.front().monsters;
    std::printf("%10s %14s %18s %22s\n", "monsters", "ms/frame", "allocations/frame",
                "cost/monster vs 50");
    for (const Measure& r : results)
        std::printf("%10d %14.3f %18.2f %22.2f\n", r.monsters, r.msPerFrame, r.allocationsPerFrame,
                    r.msPerFrame / r.monsters / basePerMonster);
    return 0;
}
