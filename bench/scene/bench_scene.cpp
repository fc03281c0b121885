// A whole scene as the game runs it: rigid spheres resting on a floor between pillars, and
// walkers on the navigation mesh that each look around with a radius-8 sphere overlap every
// 0.01 s (every frame) while the crowd steers them to one destination after another, physics at
// 50 Hz. The engine side is a real scene stepped frame by frame (objects with components); the
// baseline does the same work on Bullet and Detour directly. Both live side by side in one
// process and run in alternating rounds (A B, B A, ...), so a noisy machine shifts both alike.
// `bench_scene [--pairs N] [--steps N] [--warm N] [--only NAME]`; `--side engine|raw --case NAME`
// runs one side alone (for callgrind: --toggle-collect='*TimedRound*'). Exits with 1 when a
// measured engine step allocated.
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Interleave.h"
#include "bench/common/RawBullet.h"
#include "bench/common/RawDetour.h"
#include "bench/common/Scatter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;  // physics
constexpr float kFrame = 0.01f;  // one overlap per walker per frame
// Must remain kStep / kFrame (0.02 / 0.01 = 2). EngineSide turns steps into frames with it, and
// RawSide::Steps has two looks around written out to match.
constexpr int kFramesPerStep = 2;
constexpr float kHalf = 30;  // the walked square, metres from the centre
constexpr float kBallRadius = 0.5f;
constexpr float kAngularDrag = 0.05f;  // the engine's default
constexpr float kQueryRadius = 8;
constexpr float kWalkerRadius = 0.4f;
constexpr float kStoppingDistance = 0.5f;
constexpr float kPillarHalf = 1.5f;
constexpr int kTargets = 1024;
constexpr std::size_t kHitCapacity = 256;  // more than a look ever finds here

struct Case {
    const char* name;
    int spheres;
    int walkers;
};
constexpr Case kCases[] = {
    {"200/100", 200, 100},
    {"200/300", 200, 300},
    {"1000/300", 1000, 300},
};

// ---- The layout, the same for both sides ----

// Four by four pillars, the crowd's obstacles and the mesh's holes.
constexpr float kPillarLines[] = {-22.5f, -7.5f, 7.5f, 22.5f};

// Gives 16 centres. A height of kPillarHalf puts each cube's underside on the floor at y = 0.
std::vector<Vec3> Pillars() {
    std::vector<Vec3> out;
    for (float x : kPillarLines)
        for (float z : kPillarLines) out.push_back({x, kPillarHalf, z});
    return out;
}

// Tests against each pillar's square grown by margin on all sides; a point is near only if both
// axes are within reach. With margin 0.7 the reach is 1.5 + 0.7 = 2.2, so x = -20.9 is near the
// line at -22.5 (distance 1.6).
bool NearPillar(float x, float z, float margin) {
    auto near = [&](float a, float line) { return std::abs(a - line) < kPillarHalf + margin; };
    for (float px : kPillarLines)
        for (float pz : kPillarLines)
            if (near(x, px) && near(z, pz)) return true;
    return false;
}

// Spheres on a square grid over the walked square, none inside a pillar.
std::vector<Vec3> Balls(int count) {
    // Tries ever finer grids until enough points lie clear of the pillars. For 200 balls, side 15
    // has 225 points, of which 16 are blocked, and the first 200 of the other 209 are used. For
    // 1000, sides 32 and 33 leave only 960 and 989, so side 34 is taken.
    for (int side = static_cast<int>(std::ceil(std::sqrt(count)));; ++side) {
        std::vector<Vec3> out;
        // The outermost points land on -29 and 29, one metre inside the square. Side 15 gives 58 /
        // 14, about 4.14 m between neighbours.
        const float spacing = 2 * (kHalf - 1) / static_cast<float>(side - 1);
        for (int i = 0; i < side * side && static_cast<int>(out.size()) < count; ++i) {
            const float x = -(kHalf - 1) + static_cast<float>(i % side) * spacing;
            const float z = -(kHalf - 1) + static_cast<float>(i / side) * spacing;
            if (!NearPillar(x, z, kBallRadius + 0.2f)) out.push_back({x, kBallRadius, z});
        }
        // The inner loop stops at count, so a shorter list means this grid ran out of free points
        // and the next side is tried.
        if (static_cast<int>(out.size()) == count) return out;
    }
}

// A scattered point of the walked square clear of the pillars, the same for a given index.
Vec3 PointOf(int i) {
    // Rejects points near a pillar and draws again with the next salt. The result depends on the
    // index alone, which is what lets both sides ask for the same point separately.
    for (std::uint32_t salt = 0;; ++salt) {
        const Vec2 p = bench::ScatterUnit(i, salt);
        // Maps a unit coordinate to -28..28: 0.75 becomes 0.5 * 28 = 14.
        const float x = (p.x * 2 - 1) * (kHalf - 2), z = (p.y * 2 - 1) * (kHalf - 2);
        if (!NearPillar(x, z, 2.5f)) return {x, 0, z};
    }
}

// The offset keeps destination indices apart from the walkers' starting indices, which begin at 0
// and stay below 300 in these cases.
Vec3 TargetOf(int k) {
    return PointOf(100000 + k);
}

// Every heap allocation counts, Bullet's and Detour's included.
void* CountedBulletAlloc(std::size_t size) {
    return ::operator new(size);
}
// Frees blocks from both hooks above, so it has to stay the counterpart of the operator new they
// call.
void CountedFree(void* p) {
    ::operator delete(p);
}
void* CountedDetourAlloc(size_t size, dtAllocHint) {
    return ::operator new(size);
}

// Counts log lines instead of printing them: the figures are the scene's own.
class CountingSink final : public LogSink {
public:
    void Write(const LogEntry&) override { ++lines; }
    long long lines = 0;
};

/// What one round of steps did beyond its time: hits found, destinations reached.
struct Work {
    // Running totals since construction, warm-up included. main subtracts a snapshot to get the
    // measured part.
    long long hits = 0;
    long long queries = 0;
    long long destinations = 0;
};

// ---- Engine side: a scene of objects with components ----

// A walker's own behaviour: a look around every frame, a new destination once it has arrived.
class Scout : public Component {
public:
    // Reserving here keeps the hit list from growing, and so from allocating, during the measured
    // frames.
    void OnStart() override {
        mAgent = GetComponent<NavMeshAgent>();
        mHits.reserve(kHitCapacity);
    }
    void OnFixedUpdate() override {
        if (mAgent->HasDestination() && !mAgent->HasArrived()) return;
        // 37 shares no factor with 1024, so a walker passes through all the targets before one
        // repeats; from 999 it goes on to 1036 % 1024 = 12. The index advances even if the
        // destination is refused, so the next fixed update tries a different one.
        next = (next + 37) % kTargets;
        if (mAgent->SetDestination(TargetOf(next))) ++work->destinations;
    }
    void OnUpdate() override {
        work->hits += static_cast<long long>(
            Physics::OverlapSphere(Object().Position(), kQueryRadius, mHits));
        ++work->queries;
    }

    int next = 0;
    // Shared by all the walkers of a scene and not owned. It must be set before the first step, as
    // both update methods write through it unchecked.
    Work* work = nullptr;

private:
    NavMeshAgent* mAgent = nullptr;
    std::vector<Ref<Collider>> mHits;
};

// Runs during static initialisation, so the component is registered before main builds a scene.
const bool kScoutRegistered = Registry::Component<Scout>("BenchScout");

// Every Scout keeps the address of work, so this object must not move once built; Make holds it by
// unique_ptr.
struct EngineSide {
    Engine engine;
    Work work;

    explicit EngineSide(const Case& c) {
        Scene& scene = engine.ActiveScene();
        SceneObject& ground = scene.CreateObject("Ground");
        ground.AddComponent<PlaneCollider>();
        auto& settings = ground.AddComponent<NavMeshSettings>();
        settings.planeExtent = kHalf + 2;
        settings.cellSize = 0.3f;
        settings.useCache = false;
        for (const Vec3& p : Pillars()) {
            SceneObject& pillar = scene.CreateObject("Pillar");
            pillar.SetPosition(p);
            // The collider takes full edge lengths, 3 m here, whereas Bullet's box shape in
            // RawSide takes half of that.
            pillar.AddComponent<BoxCollider>().size = Vec3(2 * kPillarHalf);
        }
        for (const Vec3& p : Balls(c.spheres)) {
            SceneObject& ball = scene.CreateObject("Ball");
            ball.SetPosition(p);
            ball.AddComponent<SphereCollider>().radius = kBallRadius;
            ball.AddComponent<Rigidbody>();
        }
        for (int i = 0; i < c.walkers; ++i) {
            SceneObject& o = scene.CreateObject("Walker");
            o.SetPosition(PointOf(i));
            auto& agent = o.AddComponent<NavMeshAgent>();
            agent.radius = kWalkerRadius;
            agent.stoppingDistance = kStoppingDistance;
            auto& scout = o.AddComponent<Scout>();
            scout.next = i % kTargets;
            scout.work = &work;
        }
        // Physics advances by 0.02 s while Steps feeds frames of 0.01 s, so a physics step falls
        // due once every two frames.
        Time::SetFixedDelta(kStep);
    }

    // 100 steps become 200 frames, or 2 s of simulated time.
    void Steps(int steps) { engine.StepFrames(steps * kFramesPerStep, kFrame); }
};

// ---- Baseline: Bullet and Detour driven directly ----

using bench::RawCollect;

std::vector<const btCollisionObject*> Reserved(std::size_t n) {
    std::vector<const btCollisionObject*> v;
    v.reserve(n);
    return v;
}

// Member order matters: the world points to the configuration, dispatcher, broadphase and solver,
// so they are declared first and destroyed after it. The collision objects are declared later and
// die before the world, which is why the destructor has to take them out by hand.
struct RawSide {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape planeShape{btVector3(0, 1, 0), 0};
    btBoxShape pillarShape{btVector3(kPillarHalf, kPillarHalf, kPillarHalf)};
    btSphereShape ballShape{kBallRadius};
    btSphereShape probeShape{kQueryRadius};
    btCollisionObject plane, probe;
    std::vector<std::unique_ptr<btCollisionObject>> pillars;
    std::vector<std::unique_ptr<btRigidBody>> balls;
    std::vector<const btCollisionObject*> found = Reserved(kHitCapacity);

    NavMesh mesh;
    dtCrowd* crowd = nullptr;
    int walkers = 0;
    std::vector<int> next;
    std::vector<bool> hasTarget;
    std::vector<Vec3> target, position;
    Work work;

    RawSide(const Case& c, const NavMesh& engineMesh) : walkers(c.walkers) {
        world.setGravity(btVector3(0, -9.81f, 0));
        plane.setCollisionShape(&planeShape);
        world.addCollisionObject(&plane);
        for (const Vec3& p : Pillars()) {
            pillars.push_back(std::make_unique<btCollisionObject>());
            pillars.back()->setCollisionShape(&pillarShape);
            // The transform is set before the object is added, because adding it computes its
            // broadphase box from the current position.
            pillars.back()->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(pillars.back().get());
        }
        btVector3 inertia(0, 0, 0);
        ballShape.calculateLocalInertia(1, inertia);
        // Converts the engine's drag into Bullet's damping. Drag scales the spin by 1 / (1 + 0.05
        // * 0.02), about 0.999, per step, while Bullet scales it by (1 - damping) ^ dt. Raising
        // the step factor to the power 1 / 0.02 = 50 and subtracting it from 1 gives a damping of
        // about 0.0488, which yields the same 0.999 per step.
        const double perStep = 1.0 / (1.0 + static_cast<double>(kAngularDrag) * kStep);
        const auto angularDamping = static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / kStep));
        for (const Vec3& p : Balls(c.spheres)) {
            // Mass 1 and no motion state, so the body takes its starting place from
            // m_startWorldTransform.
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ballShape, inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            balls.push_back(std::make_unique<btRigidBody>(info));
            balls.back()->setDamping(0, angularDamping);
            world.addRigidBody(balls.back().get());
        }
        // The probe is never added to the world. It serves contactTest only and so cannot push the
        // balls.
        probe.setCollisionShape(&probeShape);

        // The engine's mesh, copied: both sides walk the same polygons.
        auto copy = NavMesh::FromData(engineMesh.Data());
        if (!copy) {
            std::fprintf(stderr, "bench_scene: %s\n", copy.Error().c_str());
            std::exit(1);
        }
        mesh = std::move(copy.Value());
        crowd = bench::MakeBaselineCrowd(mesh.Detour(), walkers);
        // Half extents of the search box: 2 m sideways and 4 m up and down around the wanted
        // point.
        const float extents[3] = {2, 4, 2};
        for (int i = 0; i < walkers; ++i) {
            const Vec3 want = PointOf(i);
            dtPolyRef ref = 0;
            float start[3];
            mesh.Query()->findNearestPoly(&want.x, extents, &mesh.Filter(), &ref, start);
            const dtCrowdAgentParams p = bench::BaselineAgentParams(kWalkerRadius);
            // Agents go into an empty crowd in order, so agent i is walker i. Walk depends on this
            // when it indexes the crowd and the vectors with the same number.
            crowd->addAgent(start, &p);
            next.push_back(i % kTargets);
            position.emplace_back(start[0], start[1], start[2]);
        }
        // With no target set, the first Walk requests a destination for every walker.
        hasTarget.assign(walkers, false);
        target.assign(walkers, Vec3(0));
    }
    ~RawSide() {
        // The crowd works on the mesh's data, so it is freed here, before the mesh member is
        // destroyed.
        dtFreeCrowd(crowd);
        for (auto& b : balls) world.removeRigidBody(b.get());
        for (auto& p : pillars) world.removeCollisionObject(p.get());
        world.removeCollisionObject(&plane);
    }

    // The counterpart of Scout::OnUpdate, run for all walkers in one loop. It reads the positions
    // that the last Walk stored.
    void LookAround() {
        for (int i = 0; i < walkers; ++i) {
            const Vec3& p = position[i];
            probe.setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Clearing keeps the capacity, so the list is reused without a new allocation.
            found.clear();
            RawCollect cb;
            cb.probe = &probe;
            cb.out = &found;
            world.contactTest(&probe, cb);
            work.hits += static_cast<long long>(found.size());
            ++work.queries;
        }
    }

    // Does for all walkers what Scout::OnFixedUpdate does for one, then advances the crowd. New
    // requests go in before the update so that it can already work on them.
    void Walk() {
        const float extents[3] = {2, 4, 2};
        for (int i = 0; i < walkers; ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(i);
            // Arrival needs a finished path request as well as closeness: while the crowd is still
            // planning, the walker just waits. The distance ignores height, and the limit is 0.5 +
            // 0.05 = 0.55 m.
            const bool arrived = hasTarget[i] && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                                 dtVdist2D(ag->npos, &target[i].x) < kStoppingDistance + 0.05f;
            if (hasTarget[i] && !arrived) continue;
            // The same stride and starting index as in Scout, so walker i gets the same sequence
            // of destinations on both sides.
            next[i] = (next[i] + 37) % kTargets;
            const Vec3 want = TargetOf(next[i]);
            dtPolyRef ref = 0;
            float snapped[3];
            mesh.Query()->findNearestPoly(&want.x, extents, &mesh.Filter(), &ref, snapped);
            // If no polygon is found or the crowd refuses, the old target stays in place. As next
            // has already moved on, the following step tries another point.
            if (ref && crowd->requestMoveTarget(i, ref, snapped)) {
                // Stores the point on the mesh rather than the wanted one, since arrival is
                // measured against where the agent really heads.
                target[i] = Vec3(snapped[0], snapped[1], snapped[2]);
                hasTarget[i] = true;
                ++work.destinations;
            }
        }
        crowd->update(kStep, nullptr);
        for (int i = 0; i < walkers; ++i) {
            const float* p = crowd->getAgent(i)->npos;
            position[i] = Vec3(p[0], p[1], p[2]);
        }
    }

    // One physics step's worth: two frames, each with its look around, the step in the second.
    void Steps(int steps) {
        for (int s = 0; s < steps; ++s) {
            LookAround();
            Walk();
            // Zero substeps makes Bullet advance once by exactly the time given, with no
            // accumulation or interpolation.
            world.stepSimulation(kStep, 0, kStep);
            LookAround();
        }
    }
};

// ---- Measuring ----

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Kept out of line so that the function has its own symbol, which the callgrind filter matches by
// name. Results are per step, so steps must be at least 1.
template <class Side>
__attribute__((noinline)) bench::SideRun TimedRound(Side& side, int steps) {
    // The allocation count is read outside the clock readings at both ends, so reading it is not
    // part of the measured time.
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    side.Steps(steps);
    const double us = Micros(Clock::now() - t0);
    return {us / steps, static_cast<double>(bench::AllocationCount() - a0) / steps};
}

struct Sides {
    std::unique_ptr<EngineSide> engine;
    std::unique_ptr<RawSide> raw;
};

// Steps before measuring: paths found, spheres at rest, buffers at their size.
int gWarmSteps = 500;

// Builds both sides in a fixed order: the engine's first step has to create the navigation mesh
// before RawSide can copy it.
Sides Make(const Case& c) {
    Sides s;
    s.engine = std::make_unique<EngineSide>(c);
    s.engine->Steps(1);  // builds the mesh and places the walkers
    const NavMesh* mesh = NavigationSystem::Of(s.engine->engine.ActiveScene())->Mesh();
    if (!mesh) {
        std::fprintf(stderr, "bench_scene: the scene has no navigation mesh\n");
        std::exit(1);
    }
    s.raw = std::make_unique<RawSide>(c, *mesh);
    s.engine->Steps(gWarmSteps);
    // The extra step makes up for the one the engine took to build its mesh. By default both sides
    // enter the measurement after 501 steps.
    s.raw->Steps(gWarmSteps + 1);
    return s;
}

// Shows whether both sides did comparable work, without which their times could not be compared.
// Two overlaps per walker per step are expected: 660,000 queries by 300 walkers in 1100 steps give
// 2.00.
void PrintWork(const char* label, const Work& w, int walkers, long long steps) {
    std::printf(
        "  %s: %.1f hits per query, %.2f overlaps per walker per step, %.3f "
        "destinations per walker per step\n",
        label, w.queries ? static_cast<double>(w.hits) / w.queries : 0.0,
        static_cast<double>(w.queries) / walkers / steps,
        static_cast<double>(w.destinations) / walkers / steps);
}

}  // namespace

int main(int argc, char** argv) {
    // Both hooks are installed before the first Bullet or Detour object exists, so that
    // CountedFree only receives blocks that came from the matching functions.
    btAlignedAllocSetCustom(&CountedBulletAlloc, &CountedFree);
    dtAllocSetCustom(&CountedDetourAlloc, &CountedFree);
    int pairs = 11, steps = 100;
    std::string only, side, caseName;
    for (int i = 1; i + 1 < argc; i += 2) {
        // For the numeric options, atoi turns text that is not a number into 0, and the lower
        // limit of 1 keeps later divisions by steps valid.
        if (!std::strcmp(argv[i], "--pairs"))
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--steps"))
            steps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--warm"))
            gWarmSteps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--side"))
            side = argv[i + 1];
        else if (!std::strcmp(argv[i], "--case"))
            caseName = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    CountingSink sink;
    ScopedLogSink attach(sink);
    if (!side.empty()) {
        for (const Case& c : kCases)
            if (caseName == c.name) {
                // Both sides are built and warmed even when one is timed, because the baseline
                // needs the engine's mesh.
                Sides s = Make(c);
                const bench::SideRun r =
                    side == "raw" ? TimedRound(*s.raw, steps) : TimedRound(*s.engine, steps);
                std::printf("%s %s: %.2f us/step, %.2f allocations/step\n", side.c_str(), c.name,
                            r.microseconds, r.allocations);
                return 0;
            }
        std::fprintf(stderr, "no case %s\n", caseName.c_str());
        return 2;
    }
    bool steady = true;
    for (const Case& c : kCases) {
        if (!only.empty() && only != c.name) continue;
        Sides s = Make(c);
        // Snapshots taken after the warm-up, so the work printed below covers the measured rounds
        // only.
        const Work engineBefore = s.engine->work, rawBefore = s.raw->work;
        const long long lines0 = sink.lines;
        const bench::PairedRuns runs = bench::Interleave(
            pairs, [&] { return TimedRound(*s.engine, steps); },
            [&] { return TimedRound(*s.raw, steps); });
        const std::string label = std::string("spheres/walkers ") + c.name;
        bench::PrintPaired(label.c_str(), "step", runs);
        std::printf("  ms/step: engine %.3f, baseline %.3f (medians)\n",
                    bench::Field(runs.engine, &bench::SideRun::microseconds).median / 1000,
                    bench::Field(runs.raw, &bench::SideRun::microseconds).median / 1000);
        Work e = s.engine->work, r = s.raw->work;
        e.hits -= engineBefore.hits;
        e.queries -= engineBefore.queries;
        e.destinations -= engineBefore.destinations;
        r.hits -= rawBefore.hits;
        r.queries -= rawBefore.queries;
        r.destinations -= rawBefore.destinations;
        // Steps per side over all rounds, 11 * 100 = 1100 by default. Widening before the
        // multiplication avoids int overflow with large options.
        const long long measured = static_cast<long long>(pairs) * steps;
        PrintWork("engine", e, c.walkers, measured);
        PrintWork("baseline", r, c.walkers, measured);
        if (sink.lines != lines0)
            std::printf("  log lines while measured: %lld\n", sink.lines - lines0);
        // A single allocation in any engine round fails the run. The baseline's allocations are
        // left out of the verdict. Comparing with exactly 0 works because the figure is a whole
        // count divided by steps.
        for (const bench::SideRun& run : runs.engine) steady = steady && run.allocations == 0;
    }
    return steady ? 0 : 1;
}
