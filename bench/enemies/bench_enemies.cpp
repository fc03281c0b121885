// Monsters ticking, seeing and walking in one scene: the shipped "Monster" prefab on a plain
// navigation mesh, each on a route of its own, with a stand-in player per ten monsters for the
// cones to find and the monsters to chase. Time and heap allocations per frame in steady state
// for 50, 100, 200 and 500 monsters (median and range of several fresh runs, the counts in
// rotating order), and the cost per monster against 50 (linear growth keeps it near 1):
//  - on one ground for all counts (more monsters, more crowding: the crowd's avoidance and the
//    cones' broadphase work per monster grow with the density, in Detour and Bullet alike);
//  - at one density (the ground grows with the count), which shows the engine's own scaling.
// `bench_enemies [--runs N] [--frames N]`; `--density N` runs N monsters once at one density,
// `--ground N` once on the one ground (for a profiler); BENCH_TRACE_ALLOCATIONS=N prints the
// stacks of the first N measured allocations.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Interleave.h"
#include "bench/common/Scatter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"
#include "engine/data/SceneSerializer.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 50;
constexpr float kFixedExtent = 60;  // half the side of the one ground
constexpr int kDensityMonsters = 100;  // ... at this count the two layouts agree
// The monsters find their targets at no fixed time: before about a thousand frames the crowd
// is still closing in (and the frame cost still climbing), so the measure starts later.
int gWarmFrames = 1200;
const int kCounts[] = {50, 100, 200, 500};

// A quiet log: the monsters' info lines are not what is measured.
class NullSink final : public LogSink {
public:
    void Write(const LogEntry&) override {}
};

Vec3 PointOf(int i, float extent) {
    const Vec2 p = bench::ScatterUnit(i);
    return Vec3((p.x * 2 - 1) * (extent - 4), 0, (p.y * 2 - 1) * (extent - 4));
}

bench::SideRun Run(int count, bool sameDensity, int measuredFrames) {
    const float extent =
        sameDensity ? kFixedExtent * std::sqrt(static_cast<float>(count) / kDensityMonsters)
                    : kFixedExtent;
    Engine engine;
    Scene& scene = engine.ActiveScene();
    SceneObject& ground = scene.CreateObject("Ground");
    ground.AddComponent<PlaneCollider>();
    auto& settings = ground.AddComponent<NavMeshSettings>();
    settings.planeExtent = extent;
    settings.cellSize = 0.4f;
    settings.useCache = false;
    for (int i = 0; i < count / 10 + 1; ++i) {
        SceneObject& player = scene.CreateObject("Player" + std::to_string(i));
        player.SetLayer(9);
        player.SetPosition(PointOf(100000 + i, extent) + Vec3(0, 1, 0));
        player.AddComponent<SphereCollider>().radius = 0.5f;
    }
    for (int i = 0; i < count; ++i) {
        const Vec3 at = PointOf(i, extent);
        SceneObject* o = engine::InstantiatePrefab(scene, "Monster", at, Quat(1, 0, 0, 0));
        if (!o) std::exit(1);
        auto* route = o->GetComponent<WaypointFollower>();
        if (!route) continue;
        for (const Vec3& corner :
             {Vec3(-4, 0, -4), Vec3(4, 0, -4), Vec3(4, 0, 4), Vec3(-4, 0, 4)}) {
            SceneObject& point = scene.CreateObject("Route");
            point.SetPosition(at + corner);
            route->route.emplace_back(&point);
        }
        SceneObject& marker = scene.CreateObject("Marker");
        marker.SetPosition(at);
        route->target = &marker;
    }
    engine.StepFrames(gWarmFrames, kFrame);
    if (const char* trace = std::getenv("BENCH_TRACE_ALLOCATIONS"))
        bench::TraceAllocations(std::atoi(trace));
    const long long allocationsBefore = bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    engine.StepFrames(measuredFrames, kFrame);
    const auto end = std::chrono::steady_clock::now();
    const long long allocations = bench::AllocationCount() - allocationsBefore;
    bench::TraceAllocations(0);  // the trace is of the measured frames only
    return {std::chrono::duration<double, std::micro>(end - start).count() / measuredFrames,
            static_cast<double>(allocations) / measuredFrames};
}

void Table(bool sameDensity, int runs, int frames) {
    constexpr std::size_t kN = std::size(kCounts);
    std::vector<std::vector<bench::SideRun>> results(kN);
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < kN; ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(i)) % kN;
            results[c].push_back(Run(kCounts[c], sameDensity, frames));
        }
    std::printf(
        "%s (%d runs of %d frames; median, range)\n",
        sameDensity ? "One density (ground grows with the count)" : "One ground (120 m square)",
        runs, frames);
    std::printf("%10s %24s %24s %20s\n", "monsters", "ms/frame", "allocations/frame",
                "cost/monster vs 50");
    const double base = bench::Field(results[0], &bench::SideRun::microseconds).median / kCounts[0];
    for (std::size_t c = 0; c < kN; ++c) {
        const bench::Spread t = bench::Field(results[c], &bench::SideRun::microseconds);
        const bench::Spread a = bench::Field(results[c], &bench::SideRun::allocations);
        char time[64], allocations[64];
        std::snprintf(time, sizeof time, "%.3f (%.3f-%.3f)", t.median / 1000, t.low / 1000,
                      t.high / 1000);
        std::snprintf(allocations, sizeof allocations, "%.2f (%.2f-%.2f)", a.median, a.low, a.high);
        std::printf("%10d %24s %24s %20.2f\n", kCounts[c], time, allocations,
                    t.median / kCounts[c] / base);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7, frames = 300, once = 0;
    bool onceSameDensity = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--warm"))
            gWarmFrames = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--density") || !std::strcmp(argv[i], "--ground")) {
            once = std::max(1, std::atoi(argv[i + 1]));
            onceSameDensity = !std::strcmp(argv[i], "--density");
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // The prefabs are read from the source tree's content.
    if (chdir(ROBOTRUCK_SOURCE_DIR) != 0) {
        std::perror("bench_enemies: chdir");
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("bench_enemies_" + std::to_string(getpid()));
    DataFiles::SetDirectory(data.string());
    NullSink sink;
    ScopedLogSink quiet(sink);
    if (once > 0) {
        const bench::SideRun r = Run(once, onceSameDensity, frames);
        std::printf("%d monsters (%s): %.3f ms/frame, %.2f allocations/frame\n", once,
                    onceSameDensity ? "one density" : "one ground", r.microseconds / 1000,
                    r.allocations);
    } else {
        Table(false, runs, frames);
        Table(true, runs, frames);
    }
    std::filesystem::remove_all(data);
    return 0;
}
