// The engine's physics against Bullet driven directly, the two run alternately in one process
// (A B, B A, ...) so that a noisy machine shifts both alike:
//  - step: spheres falling into piles on a plane, time and allocations per step;
//  - overlap: spheres resting on a floor while agents run a sphere overlap each, per query.
// `bench_physics [--pairs N] [--only step|overlap]`; `--side engine|raw --case NAME` runs one
// side once (for callgrind: --toggle-collect='*TimedSteps*' or '*TimedQueries*').
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Interleave.h"
#include "bench/common/RawBullet.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bullet's own heap use (its pools overflowing, its arrays growing) counts too.
void* CountedBulletAlloc(std::size_t size) {
    // Going through the global operator new puts Bullet's blocks into the count that
    // bench::AllocationCount reports. CountedBulletFree has to stay its matching partner.
    return ::operator new(size);
}
void CountedBulletFree(void* p) {
    ::operator delete(p);
}

constexpr float kStep = 0.02f;
constexpr float kRadius = 0.5f;
constexpr float kAngularDrag = 0.05f;  // the engine's default
constexpr float kQueryRadius = 8.0f;
constexpr float kFloorSpacing = 2.0f;

// One workload, run identically by both sides. The overlap flag chooses the layout of the spheres
// and whether queries follow each step. The steps field counts measured steps only; both runners
// make one more beforehand. Agents may be 0 in step cases because those return before anything is
// divided by the number of queries.
struct Case {
    const char* name;
    bool overlap;
    int bodies;
    int agents;
    int steps;
};
constexpr Case kCases[] = {
    {"step/100", false, 100, 0, 300},
    {"step/1000", false, 1000, 0, 300},
    {"overlap/200x100", true, 200, 100, 200},
    {"overlap/1000x300", true, 1000, 300, 100},
};

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Piles: a cube of spheres, each layer staggered so the piles topple instead of balancing.
engine::Vec3 PilePosition(int i, int n) {
    // The side is the smallest whole number whose cube holds n, barring rounding: 100 spheres give
    // 5. Sphere 37 is then x 2, z 2, layer 1, and lands at (3.3, 2.2, 3.2).
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    const int x = i % side, z = (i / side) % side, y = i / (side * side);
    // Spacings of 1.5 across and 1.2 up exceed the sphere diameter of 1, so nothing overlaps at
    // the start and the solver has no penetration to push apart.
    return {x * 1.5f + (y % 2) * 0.3f, 1.0f + y * 1.2f, z * 1.5f + (y % 3) * 0.2f};
}

int FloorSide(int n) {
    // Side of the smallest square grid with room for n: 100 gives 10, 200 gives 15 and 1000 gives
    // 32. The last row may be partly empty.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
}

// A square grid on the floor, the spheres just resting on it.
engine::Vec3 FloorPosition(int i, int n) {
    const int side = FloorSide(n);
    // A centre height of one radius puts the sphere's lowest point at 0, level with the plane. The
    // spacing of 2 leaves a gap of 1 between neighbours.
    return {(i % side) * kFloorSpacing, kRadius, (i / side) * kFloorSpacing};
}

// Agents walk small circles spread over the same square.
engine::Vec3 AgentPosition(int agent, int agents, int bodies, int step) {
    // For 200 bodies and 100 agents the grid is 28 wide and is cut into 10 by 10 cells of 2.8, so
    // agent 0 circles around (1.4, 1.4). The circle has radius 1 and advances 0.05 radians per
    // step; adding the agent number staggers the phases. The position depends only on the
    // arguments, so both sides query the same places.
    const float extent = (FloorSide(bodies) - 1) * kFloorSpacing;
    const int side = FloorSide(agents);
    const float cell = extent / static_cast<float>(side);
    const float angle = 0.05f * static_cast<float>(step) + static_cast<float>(agent);
    return {(static_cast<float>(agent % side) + 0.5f) * cell + std::cos(angle), kRadius,
            (static_cast<float>(agent / side) + 0.5f) * cell + std::sin(angle)};
}

engine::Vec3 StartPosition(const Case& c, int i) {
    return c.overlap ? FloorPosition(i, c.bodies) : PilePosition(i, c.bodies);
}

// Step and query hold averages per step and per single query, while found is a total over the
// measured queries that main divides later. Step cases leave query and found as they were
// initialised.
struct Figures {
    bench::SideRun step;
    bench::SideRun query;
    std::size_t found = 0;
};

// ---- engine side ----

__attribute__((noinline)) void EngineTimedSteps(engine::PhysicsWorld& world, int steps,
                                                Figures& f) {
    // The counter is read before the clock starts and again after it has stopped, so reading it
    // costs no measured time. The same order is kept in the other timed functions.
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    for (int s = 0; s < steps; ++s) world.Step(kStep);
    f.step.microseconds = Micros(Clock::now() - t0) / steps;
    f.step.allocations = static_cast<double>(bench::AllocationCount() - a0) / steps;
}

// Kept out of line so that a profiler can select this work by function name. Time, allocations and
// hits are added to the caller's totals, which must therefore start at zero; one call covers one
// query per agent for the given step.
__attribute__((noinline)) void EngineTimedQueries(const Case& c, int step,
                                                  std::vector<engine::Ref<engine::Collider>>& found,
                                                  Clock::duration& time, long long& allocations,
                                                  std::size_t& total) {
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    for (int a = 0; a < c.agents; ++a)
        total += engine::Physics::OverlapSphere(AgentPosition(a, c.agents, c.bodies, step),
                                                kQueryRadius, found);
    time += Clock::now() - t0;
    allocations += bench::AllocationCount() - a0;
}

// Builds a new engine for every run, so no piles, caches or grown buffers carry over from the
// previous one. RawRun follows the same sequence, and a change to the rounds here has to be made
// there too.
Figures EngineRun(const Case& c) {
    engine::Engine e;
    engine::Scene& scene = e.ActiveScene();
    scene.CreateObject("Ground").AddComponent<engine::PlaneCollider>();
    for (int i = 0; i < c.bodies; ++i) {
        engine::SceneObject& o = scene.CreateObject("Ball");
        o.SetPosition(StartPosition(c, i));
        o.AddComponent<engine::SphereCollider>().radius = kRadius;
        o.AddComponent<engine::Rigidbody>();
    }
    e.Step(0);  // set-up frame, no physics step
    // Stepping this world directly leaves the rest of the engine's frame out of the figures.
    engine::PhysicsWorld& world = *engine::PhysicsWorld::Of(scene);
    Figures f;
    if (!c.overlap) {
        world.Step(kStep);  // the first step builds every shape
        EngineTimedSteps(world, c.steps, f);
        return f;
    }
    std::vector<engine::Ref<engine::Collider>> found;
    Clock::duration stepTime{}, queryTime{};
    long long stepAllocations = 0, queryAllocations = 0;
    // One round more than is measured: overlap/200x100 makes 201 rounds and records 200, so
    // dividing by c.steps below is exact.
    for (int s = 0; s < c.steps + 1; ++s) {
        const long long a0 = bench::AllocationCount();
        const auto t0 = Clock::now();
        world.Step(kStep);
        if (s > 0) {  // the first round builds shapes and grows buffers
            stepTime += Clock::now() - t0;
            stepAllocations += bench::AllocationCount() - a0;
            // Queries follow the step within the round, so they meet a world that has just moved.
            // They keep their own clock and allocation totals, apart from those of the step.
            EngineTimedQueries(c, s, found, queryTime, queryAllocations, f.found);
        } else {
            Clock::duration ignored{};
            long long ignoredAllocations = 0;
            std::size_t ignoredFound = 0;
            // The same queries run once with throwaway totals, so that the result vector and other
            // buffers have grown before anything is recorded.
            EngineTimedQueries(c, s, found, ignored, ignoredAllocations, ignoredFound);
        }
    }
    f.step = {Micros(stepTime) / c.steps, static_cast<double>(stepAllocations) / c.steps};
    // 200 steps with 100 agents make 20,000 queries. The count is a double so that the divisions
    // below keep their fractions.
    const double queries = static_cast<double>(c.steps) * c.agents;
    f.query = {Micros(queryTime) / queries, static_cast<double>(queryAllocations) / queries};
    return f;
}

// ---- raw Bullet side ----

using bench::RawCollect;

// Member order matters: world is built from the configuration, dispatcher, broadphase and solver
// declared above it, and is destroyed before them. The plane, the shared sphere shape and the
// bodies come after it and die first, which is why the destructor takes the objects out of the
// world.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape planeShape{btVector3(0, 1, 0), 0};
    btCollisionObject plane;
    btSphereShape sphere{kRadius};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit RawWorld(const Case& c) {
        world.setGravity(btVector3(0, -9.81f, 0));
        plane.setCollisionShape(&planeShape);
        world.addCollisionObject(&plane);
        // Computed once for mass 1, since every body has the same shape and mass.
        btVector3 inertia(0, 0, 0);
        sphere.calculateLocalInertia(1, inertia);
        // Bullet multiplies the angular velocity by (1 - damping) to the power of the step time,
        // whereas this drag divides it by 1 + drag * step. The damping is chosen so that both
        // agree at kStep: 1 / 1.001 is about 0.9990 per step, its 50th power is about 0.951, and
        // the damping comes to about 0.049. Changing kStep changes the result, so it must stay
        // derived.
        const double perStep = 1.0 / (1.0 + static_cast<double>(kAngularDrag) * kStep);
        const auto angularDamping = static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / kStep));
        for (int i = 0; i < c.bodies; ++i) {
            // Without a motion state the body takes its first pose from m_startWorldTransform, so
            // that field must be filled in before the body is constructed.
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, inertia);
            const engine::Vec3 p = StartPosition(c, i);
            info.m_startWorldTransform =
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setDamping(0, angularDamping);
            world.addRigidBody(bodies.back().get());
        }
    }
    ~RawWorld() {
        // The world keeps plain pointers to the bodies, so they are removed while both still
        // exist; the vector frees them afterwards.
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&plane);
    }
};

__attribute__((noinline)) void RawTimedSteps(btDiscreteDynamicsWorld& world, int steps,
                                             Figures& f) {
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    // With 0 as the maximum number of substeps, Bullet makes one step of exactly the time passed
    // in, with no leftover time carried to the next call. One call is thus one simulation step, as
    // the averages assume.
    for (int s = 0; s < steps; ++s) world.stepSimulation(kStep, 0, kStep);
    f.step.microseconds = Micros(Clock::now() - t0) / steps;
    f.step.allocations = static_cast<double>(bench::AllocationCount() - a0) / steps;
}

__attribute__((noinline)) void RawTimedQueries(const Case& c, int step, btCollisionWorld& world,
                                               std::vector<const btCollisionObject*>& found,
                                               Clock::duration& time, long long& allocations,
                                               std::size_t& total) {
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    // The probe is only a query object and is not added to the world, so it cannot push the
    // spheres. One probe and shape serve the whole batch, and their set-up is part of the measured
    // time.
    btSphereShape querySphere(kQueryRadius);
    btCollisionObject probe;
    probe.setCollisionShape(&querySphere);
    for (int a = 0; a < c.agents; ++a) {
        const engine::Vec3 p = AgentPosition(a, c.agents, c.bodies, step);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        // Emptied for each agent so that its size afterwards is that agent's hits alone. Clearing
        // keeps the capacity, so later queries can reuse the memory.
        found.clear();
        RawCollect cb;
        cb.probe = &probe;
        cb.out = &found;
        world.contactTest(&probe, cb);
        total += found.size();
    }
    time += Clock::now() - t0;
    allocations += bench::AllocationCount() - a0;
}

Figures RawRun(const Case& c) {
    RawWorld raw(c);
    Figures f;
    if (!c.overlap) {
        // An unmeasured first step, matching the one EngineRun makes, so both sides begin timing
        // from the same point of the fall.
        raw.world.stepSimulation(kStep, 0, kStep);
        RawTimedSteps(raw.world, c.steps, f);
        return f;
    }
    std::vector<const btCollisionObject*> found;
    Clock::duration stepTime{}, queryTime{};
    long long stepAllocations = 0, queryAllocations = 0;
    for (int s = 0; s < c.steps + 1; ++s) {
        const long long a0 = bench::AllocationCount();
        const auto t0 = Clock::now();
        raw.world.stepSimulation(kStep, 0, kStep);
        if (s > 0) {
            stepTime += Clock::now() - t0;
            stepAllocations += bench::AllocationCount() - a0;
            // As on the engine side, round 0 is discarded and later rounds add to the totals, so
            // hits and times cover the same steps and agent positions.
            RawTimedQueries(c, s, raw.world, found, queryTime, queryAllocations, f.found);
        } else {
            Clock::duration ignored{};
            long long ignoredAllocations = 0;
            std::size_t ignoredFound = 0;
            RawTimedQueries(c, s, raw.world, found, ignored, ignoredAllocations, ignoredFound);
        }
    }
    f.step = {Micros(stepTime) / c.steps, static_cast<double>(stepAllocations) / c.steps};
    const double queries = static_cast<double>(c.steps) * c.agents;
    f.query = {Micros(queryTime) / queries, static_cast<double>(queryAllocations) / queries};
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before Bullet allocates anything, because a block must be freed by the partner of
    // the function that supplied it.
    btAlignedAllocSetCustom(&CountedBulletAlloc, &CountedBulletFree);
    int pairs = 9;
    std::string only, side, caseName;
    // Options are read as name and value together, hence the stride of 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        // At least one pair is run: atoi gives 0 for text that is not a number, and the maximum
        // raises that to 1.
        if (!std::strcmp(argv[i], "--pairs"))
            pairs = std::max(1, std::atoi(argv[i + 1]));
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
    // Single-side mode makes one run of one named case and exits without pairing, so a profile
    // holds just that side's work. The name must match in full here, unlike the prefix that --only
    // accepts.
    if (!side.empty()) {
        for (const Case& c : kCases)
            if (caseName == c.name) {
                const Figures f = side == "raw" ? RawRun(c) : EngineRun(c);
                std::printf("%s %s: %.2f us/step, %.1f allocations/step, %.3f us/query\n",
                            side.c_str(), c.name, f.step.microseconds, f.step.allocations,
                            f.query.microseconds);
                return 0;
            }
        std::fprintf(stderr, "no case %s\n", caseName.c_str());
        return 2;
    }
    for (const Case& c : kCases) {
        // Searching backwards from position 0 tests for a prefix: "overlap" keeps both overlap
        // cases, and "step/100" also keeps "step/1000". An empty filter keeps everything.
        if (!only.empty() && std::string(c.name).rfind(only, 0) != 0) continue;
        std::vector<Figures> engineRuns, rawRuns;
        // Interleave receives only the step figures, so the lambdas store the complete results on
        // the side. The query comparison below then comes from the same runs and needs no second
        // pass.
        const bench::PairedRuns steps = bench::Interleave(
            pairs,
            [&] {
                engineRuns.push_back(EngineRun(c));
                return engineRuns.back().step;
            },
            [&] {
                rawRuns.push_back(RawRun(c));
                return rawRuns.back().step;
            });
        bench::PrintPaired((std::string(c.name) + " step").c_str(), "step", steps);
        if (!c.overlap) continue;
        bench::PairedRuns queries;
        // Entry i of both vectors comes from the same pair, so each ratio compares runs made close
        // together in time. A ratio above 1 means the engine's query took longer.
        for (std::size_t i = 0; i < engineRuns.size(); ++i) {
            queries.engine.push_back(engineRuns[i].query);
            queries.raw.push_back(rawRuns[i].query);
            queries.ratios.push_back(engineRuns[i].query.microseconds /
                                     rawRuns[i].query.microseconds);
        }
        bench::PrintPaired((std::string(c.name) + " query").c_str(), "query", queries);
        // Taken from the first run of each side, as a check that both do comparable work: widely
        // different hit counts would make the query times incomparable.
        std::printf("  found per query: engine %.1f, baseline %.1f\n",
                    static_cast<double>(engineRuns[0].found) / (c.steps * c.agents),
                    static_cast<double>(rawRuns[0].found) / (c.steps * c.agents));
    }
    return 0;
}
