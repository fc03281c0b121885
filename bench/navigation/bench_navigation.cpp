// Agents walking one navigation mesh: the engine's crowd step (agents as components that move
// their objects) against Detour's own crowd update on the same mesh with the same agents,
// measured in interleaved rounds in one run, and heap allocations per step in steady state.
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/RawDetour.h"
#include "bench/common/Scatter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"

using namespace engine;

namespace {

// Both sides advance by this same 0.02 s, 50 steps to a simulated second, so their times per step
// compare directly.
constexpr float kStep = 0.02f;
constexpr float kExtent = 40;
constexpr int kTargets = 1024;

// Detour's own allocations are counted too.
std::atomic<long long> gDetourAllocations{0};
// The relaxed increment is enough because only the total is read and it orders no other memory.
// The block comes from malloc, so it must go back through std::free, which main installs together
// with this function.
void* CountedAlloc(size_t size, dtAllocHint) {
    gDetourAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
// A running total since the process started, so callers take the difference of two readings.
long long Allocations() {
    return bench::AllocationCount() + gDetourAllocations.load();
}

// The same walk for both sides: start points and a fixed list of targets, taken in turn.
Vec3 PointOf(int i) {
    // Maps a unit pair to the ground square with a margin of 2 inside kExtent: a component of 0
    // gives -38, 0.5 gives 0 and 1 gives 38. The same index has to give the same point, since both
    // worlds look their targets up here.
    const Vec2 p = bench::ScatterUnit(i);
    return Vec3((p.x * 2 - 1) * (kExtent - 2), 0, (p.y * 2 - 1) * (kExtent - 2));
}

struct EngineWorld {
    Engine engine;
    NavigationSystem* nav = nullptr;
    std::vector<NavMeshAgent*> agents;
    std::vector<int> next;

    explicit EngineWorld(int count) {
        Scene& scene = engine.ActiveScene();
        SceneObject& ground = scene.CreateObject("Ground");
        ground.AddComponent<PlaneCollider>();
        auto& settings = ground.AddComponent<NavMeshSettings>();
        settings.planeExtent = kExtent;
        settings.cellSize = 0.3f;
        settings.useCache = false;
        // 25 pillars at x and z of -23, -9, 5, 19 and 33, which the paths have to bend around. The
        // height of 1.5 is half the box size of 3.
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) {
                SceneObject& pillar = scene.CreateObject("Pillar");
                pillar.SetPosition({x * 14.0f + 5, 1.5f, z * 14.0f + 5});
                pillar.AddComponent<BoxCollider>().size = Vec3(3, 3, 3);
            }
        for (int i = 0; i < count; ++i) {
            SceneObject& o = scene.CreateObject("Walker" + std::to_string(i));
            o.SetPosition(PointOf(i));
            auto& agent = o.AddComponent<NavMeshAgent>();
            agent.radius = 0.4f;
            agent.stoppingDistance = 0.5f;
            agents.push_back(&agent);
            next.push_back(i % kTargets);
        }
        engine.Step(kStep);  // builds the mesh and places the agents
        // Looked up only after the first step has built the mesh; DetourWorld reads the mesh
        // through this pointer.
        nav = NavigationSystem::Of(scene);
    }

    // Gives new targets to agents that have none or have arrived, then steps the navigation system
    // alone, so the rest of the engine's frame stays out of the measurement.
    void Step() {
        for (std::size_t i = 0; i < agents.size(); ++i) {
            NavMeshAgent& a = *agents[i];
            if (!a.HasDestination() || a.HasArrived()) {
                // 37 shares no factor with 1024, so an agent passes through the whole target list
                // before repeating. From 1000 it goes to 1037 % 1024 = 13.
                next[i] = (next[i] + 37) % kTargets;
                // The offset of 100000 keeps target indices apart from the start indices, which
                // run from 0 to count - 1.
                a.SetDestination(PointOf(100000 + next[i]));
            }
        }
        nav->FixedStep(kStep);
    }
};

struct DetourWorld {
    NavMesh mesh;
    dtCrowd* crowd = nullptr;
    std::vector<int> next;
    std::vector<bool> hasTarget;
    std::vector<Vec3> target;

    // Needs an EngineWorld that has already made its first step, and should be built before that
    // world walks on, because the start positions are read from its agents.
    DetourWorld(const EngineWorld& world, int count) {
        // Rebuilds a separate mesh from the engine mesh's data, so both crowds walk the same
        // polygons without sharing an object.
        auto copy = NavMesh::FromData(world.nav->Mesh()->Data());
        if (!copy) std::exit(2);
        mesh = std::move(copy.Value());
        crowd = bench::MakeBaselineCrowd(mesh.Detour(), count);
        for (int i = 0; i < count; ++i) {
            const Vec3 start = world.agents[i]->Object().Position();
            const dtCrowdAgentParams p = bench::BaselineAgentParams(0.4f);
            // A new crowd fills its slots from the first free one, so walker i gets slot i, and
            // Step can use one index for the crowd and the vectors here.
            crowd->addAgent(&start.x, &p);
            next.push_back(i % kTargets);
        }
        hasTarget.assign(count, false);
        target.assign(count, Vec3(0));
    }
    // Runs before the members are destroyed, so the crowd goes while the mesh it walks on still
    // exists.
    ~DetourWorld() { dtFreeCrowd(crowd); }

    void Step() {
        const float extents[3] = {2, 4, 2};
        // getAgentCount() is the capacity; the first `hasTarget.size()` slots are ours.
        for (int i = 0; i < static_cast<int>(hasTarget.size()); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(i);
            // A target counts as reached only once Detour has accepted it as valid and the agent
            // is within 0.55 on the ground plane; height is ignored.
            const bool arrived = hasTarget[i] && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                                 dtVdist2D(ag->npos, &target[i].x) < 0.55f;
            if (!hasTarget[i] || arrived) {
                next[i] = (next[i] + 37) % kTargets;
                const Vec3 want = PointOf(100000 + next[i]);
                dtPolyRef ref = 0;
                float snapped[3];
                mesh.Query()->findNearestPoly(&want.x, extents, &mesh.Filter(), &ref, snapped);
                // A ref of 0 means no polygon lay within the search box. The index has already
                // moved on, so a failed request is followed by a different target on the next
                // step.
                if (ref && crowd->requestMoveTarget(i, ref, snapped)) {
                    // Keeps the snapped point instead of the wanted one, because arrival is
                    // measured against the place on the mesh the agent can walk to.
                    target[i] = Vec3(snapped[0], snapped[1], snapped[2]);
                    hasTarget[i] = true;
                }
            }
        }
        crowd->update(kStep, nullptr);
    }
};

template <class F>
double NanosPerStep(F&& step, int steps) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) step();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / steps;
}

// Takes a copy because sorting reorders it, and needs at least one value. With 31 rounds, index 15
// is the true middle, so a few disturbed rounds barely move the result.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns whether the steady state allocated nothing.
bool Run(int count) {
    EngineWorld world(count);
    DetourWorld plain(world, count);
    // Warm up: paths found, buffers at their size.
    for (int i = 0; i < 500; ++i) {
        world.Step();
        plain.Step();
    }
    constexpr int kCounted = 500;
    // Only the engine side steps between the two readings, so Detour allocations counted here
    // belong to the engine's crowd.
    const long long before = Allocations();
    for (int i = 0; i < kCounted; ++i) world.Step();
    const long long allocations = Allocations() - before;

    constexpr int kRounds = 31, kStepsPerRound = 20;
    std::vector<double> engineTimes, detourTimes;
    for (int r = 0; r < kRounds; ++r) {
        engineTimes.push_back(NanosPerStep([&] { world.Step(); }, kStepsPerRound));
        detourTimes.push_back(NanosPerStep([&] { plain.Step(); }, kStepsPerRound));
    }
    const double e = Median(engineTimes), d = Median(detourTimes);
    std::printf(
        "%d agents on %d polygons: engine %.1f us/step, Detour alone %.1f us/step, "
        "ratio %.3f; heap allocations per step %.3f\n",
        count, world.nav->Mesh()->PolygonCount(), e / 1000, d / 1000, e / d,
        static_cast<double>(allocations) / kCounted);
    return allocations == 0;
}

}  // namespace

int main() {
    // Must come before the first Detour object, so that no block is taken from one allocator and
    // released by another.
    dtAllocSetCustom(CountedAlloc, std::free);
    bool ok = true;
    // Run stands before the && so that the 500-agent case still runs and prints after the
    // 100-agent case has failed.
    for (int count : {100, 500}) ok = Run(count) && ok;
    return ok ? 0 : 1;
}
