// Runs the shipped gameplay scene (level 1) headless and prints the time and heap allocations
// per frame once it has settled, over several fresh runs (median and range):
// The briefing that freezes a level until it is closed is closed first.
//  - as shipped, with the profiler's timings off (as shipped) and on (as the debug panel shows
//    them);
//  - under load: the shipped monster prefabs (every fourth a ranged one) walking their own
//    routes on the level's ground, five monster trucks, and 200 truck shells ("EnemyBullet") in
//    flight, kept at 200 by launching a new one for each that ends; for 0, 25, 50, 100, 200 and
//    400 monsters, the counts run in rotating order so that a drift of the machine falls on all.
//    The cost per monster is the frame time above the run without monsters, divided by the
//    monsters, against that of 25 (linear growth keeps it near 1); the last line gives its
//    growth from 25 to 400 monsters, with the range over the runs. The ground is the same for
//    every count, so a bigger crowd is a denser one, whose avoidance in Detour's crowd step
//    costs more per agent; that step's time is shown (from the profiler, which is on for these
//    runs) and the cost per monster beside it.
// The load keeps out of the robot's sight and the trucks' range, so that the level stays in
// its steady state (nobody dies) while it is measured.
// `bench_gameplay [--runs N] [--frames N] [--only shipped|load] [--log N]`;
// `--monsters N` runs the load once with N monsters (for a profiler); `--trace N` prints the
// stacks of the first N allocations measured.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Interleave.h"
#include "bench/common/Scatter.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Profile.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneManager.h"
#include "engine/data/SceneSerializer.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/pool/Pool.h"
#include "engine/weapons/Projectile.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vec3;
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kFrameBudgetUs = 1e6 / 60.0;
constexpr int kSettleFrames = 180;  // the level's start-up (spawns, first animations) is over
constexpr int kLoadSettleFrames = 240;  // the load has joined the crowd and found its paths
constexpr int kTrucks = 5;
constexpr int kShells = 200;
constexpr float kShellHeight = 3.5f;  // above the monsters and the trucks
const int kMonsterCounts[] = {0, 25, 50, 100, 200, 400};
int gOnlyMonsters = -1;  // `--monsters N`: one loaded run of N monsters (for profiling)
int gTraceAllocations = 0;  // `--trace N`: stacks of the first N measured allocations

// Level 1's monster ground (its box collider and navigation mesh), metres.
constexpr float kGroundMinX = 112, kGroundMaxX = 168, kGroundMinZ = -8, kGroundMaxZ = 38;
constexpr float kClearOfPlayer = 33;  // beyond a monster's detection range (25) and its route
constexpr float kTrucksClearOfPlayer = 45;  // beyond a truck's firing distance (40)

// Counts log lines instead of printing them, so that the figures are the frame's own.
// `--log N` prints the first N lines of each run to stderr.
int gShowLines = 0;
class CountingSink final : public engine::LogSink {
public:
    void Write(const engine::LogEntry& e) override {
        if (lines++ < gShowLines) std::fprintf(stderr, "log: %s\n", e.text.c_str());
    }
    long long lines = 0;
};

struct Run {
    bench::SideRun frame;
    double logLines = 0;
    double shellsInFlight = 0;  // mean over the measured frames
    double shellHits = 0;  // shells that ended on something, per frame
    double crowdUs = 0;  // Detour's crowd step, per frame
};

std::filesystem::path gData;

// A fresh engine with level 1 of the gameplay scene, settled.
struct Level {
    CountingSink sink;
    engine::ScopedLogSink attach{sink};
    std::unique_ptr<engine::Engine> engine;

    explicit Level(bool profiling) {
        engine = std::make_unique<engine::Engine>();
        Orvan::GameManager::Instance().CurrentLevel = 1;
        engine::Profiler::SetEnabled(profiling);
        auto scene =
            engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf("GamePlay"));
        if (!scene) {
            std::fprintf(stderr, "bench_gameplay: %s\n", scene.Error().c_str());
            std::exit(1);
        }
        engine->SetActiveScene(std::move(scene.Value()));
        engine->StepFrames(1, kFrame);
        // The level waits, frozen, for its briefing to be closed: closed as a player would.
        auto* controller = engine->ActiveScene().FindComponent<Orvan_GameController>();
        if (!controller) {
            std::fprintf(stderr, "bench_gameplay: GamePlay has no Orvan_GameController\n");
            std::exit(1);
        }
        controller->CloseObjective();
        engine->StepFrames(kSettleFrames, kFrame);
    }
    ~Level() {
        engine.reset();
        engine::Profiler::SetEnabled(false);
    }
    engine::Scene& Scene() { return engine->ActiveScene(); }
};

// A point of the monster ground at least `clear` metres from `player`, the same for an index.
Vec3 GroundPoint(int index, std::uint32_t salt, const Vec3& player, float clear) {
    for (std::uint32_t s = salt;; s += 7919) {
        const engine::Vec2 u = bench::ScatterUnit(index, s);
        const Vec3 p(kGroundMinX + 4 + u.x * (kGroundMaxX - kGroundMinX - 8), 0,
                     kGroundMinZ + 4 + u.y * (kGroundMaxZ - kGroundMinZ - 8));
        if (engine::Distance(Vec3(p.x, 0, p.z), Vec3(player.x, 0, player.z)) >= clear) return p;
    }
}

// The monsters, trucks and shells of one loaded run.
struct Load {
    engine::Scene& scene;
    const engine::SceneObject* shellTemplate = nullptr;
    engine::Ref<engine::SceneObject> shooter;
    std::vector<engine::Ref<engine::SceneObject>> shells;
    Vec3 player{0};
    int launched = 0;
    long long hits = 0;

    Load(engine::Scene& s, int monsters) : scene(s) {
        if (const engine::SceneObject* p = scene.FindWithTag("Player")) player = p->Position();
        engine::SceneObject* level = scene.Find("Level1");
        for (int i = 0; i < monsters; ++i) {
            const Vec3 at = GroundPoint(i, 1, player, kClearOfPlayer);
            const char* prefab = i % 4 == 3 ? "RangedMonster" : "Monster";
            engine::SceneObject* m =
                engine::InstantiatePrefab(scene, prefab, at, engine::Quat(1, 0, 0, 0), level);
            if (!m) std::exit(1);
            auto* route = m->GetComponent<engine::WaypointFollower>();
            if (!route) continue;
            // A small square round its start, the way the shipped monsters patrol.
            for (const Vec3& corner :
                 {Vec3(-3, 0, -3), Vec3(3, 0, -3), Vec3(3, 0, 3), Vec3(-3, 0, 3)}) {
                engine::SceneObject& point = scene.CreateObject("BenchRoute", level);
                point.SetPosition(at + corner);
                route->route.emplace_back(&point);
            }
            engine::SceneObject& marker = scene.CreateObject("BenchRouteMarker", level);
            marker.SetPosition(at);
            route->target = &marker;
        }
        for (int i = 0; i < kTrucks; ++i) {
            const Vec3 at = GroundPoint(i, 2, player, kTrucksClearOfPlayer);
            engine::SceneObject* t = engine::InstantiatePrefab(scene, "MonsterTruck", at,
                                                               engine::Quat(1, 0, 0, 0), level);
            if (!t) std::exit(1);
            if (i == 0) shooter = t;
        }
        auto truck = engine::Prefabs::Get("MonsterTruck");
        if (!truck) {
            std::fprintf(stderr, "bench_gameplay: %s\n", truck.Error().c_str());
            std::exit(1);
        }
        shellTemplate = truck.Value()->FindChild("Shell");
        if (!shellTemplate || !shellTemplate->GetComponent<engine::Projectile>()) {
            std::fprintf(stderr, "bench_gameplay: MonsterTruck has no Shell projectile\n");
            std::exit(1);
        }
        shells.resize(kShells);
        TopUp();
    }

    // Every shell that ended (lifetime over, or hit something) is replaced by a new launch.
    int TopUp() {
        int inFlight = 0;
        for (engine::Ref<engine::SceneObject>& shell : shells) {
            if (engine::SceneObject* o = shell.Get(); o && engine::Pool::IsSpawned(o)) {
                ++inFlight;
                continue;
            }
            if (engine::SceneObject* o = shell.Get())
                if (const auto* p = o->GetComponent<engine::Projectile>(); p && p->HasHit()) ++hits;
            const int n = launched++;
            const engine::Vec2 u = bench::ScatterUnit(n, 3);
            const Vec3 from(kGroundMinX + u.x * (kGroundMaxX - kGroundMinX), kShellHeight,
                            kGroundMinZ + u.y * (kGroundMaxZ - kGroundMinZ));
            const float angle = bench::ScatterUnit(n, 4).x * 6.2831853f;
            const Vec3 direction(std::sin(angle), 0, std::cos(angle));
            engine::SceneObject* o = engine::Pool::SpawnOrProvide(
                scene, "BenchEnemyShells", *shellTemplate, from, engine::LookRotation(direction));
            if (!o) std::exit(1);
            o->SetTag("EnemyBullet");
            o->GetComponent<engine::Projectile>()->Launch(direction, shooter);
            shell = o;
            ++inFlight;
        }
        return inFlight;
    }
};

Run RunShipped(int frames, bool profiling) {
    Level level(profiling);
    const long long lines0 = level.sink.lines;
    if (gTraceAllocations > 0) bench::TraceAllocations(gTraceAllocations);
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    level.engine->StepFrames(frames, kFrame);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    Run r;
    r.frame = {us / frames, static_cast<double>(bench::AllocationCount() - a0) / frames};
    r.logLines = static_cast<double>(level.sink.lines - lines0) / frames;
    return r;
}

// The profiler is on, for the crowd's share (its cost is a few clock reads a frame).
Run RunLoaded(int frames, int monsters) {
    Level level(true);
    Load load(level.Scene(), monsters);
    for (int f = 0; f < kLoadSettleFrames; ++f) {
        level.engine->StepFrames(1, kFrame);
        load.TopUp();
    }
    const long long hits0 = load.hits;
    const long long lines0 = level.sink.lines;
    long long inFlight = 0;
    if (gTraceAllocations > 0) bench::TraceAllocations(gTraceAllocations);
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    double crowdMs = 0;
    for (int f = 0; f < frames; ++f) {
        level.engine->StepFrames(1, kFrame);
        inFlight += load.TopUp();
        for (const engine::PhaseTiming& phase : engine::Profiler::LastFrame())
            if (phase.name == "crowd") crowdMs += phase.milliseconds;
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    Run r;
    r.frame = {us / frames, static_cast<double>(bench::AllocationCount() - a0) / frames};
    r.logLines = static_cast<double>(level.sink.lines - lines0) / frames;
    r.shellsInFlight = static_cast<double>(inFlight) / frames;
    r.shellHits = static_cast<double>(load.hits - hits0) / frames;
    r.crowdUs = 1000 * crowdMs / frames;
    return r;
}

struct Summary {
    bench::Spread us, allocations, lines, inFlight, hits;
};

Summary Summarise(const std::vector<Run>& list) {
    std::vector<double> us, allocations, lines, inFlight, hits;
    for (const Run& r : list) {
        us.push_back(r.frame.microseconds);
        allocations.push_back(r.frame.allocations);
        lines.push_back(r.logLines);
        inFlight.push_back(r.shellsInFlight);
        hits.push_back(r.shellHits);
    }
    return {bench::SpreadOf(us), bench::SpreadOf(allocations), bench::SpreadOf(lines),
            bench::SpreadOf(inFlight), bench::SpreadOf(hits)};
}

void Shipped(int runs, int frames) {
    std::vector<Run> off, on;
    // Alternated so that a drift of the machine falls on both.
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            off.push_back(RunShipped(frames, false));
            on.push_back(RunShipped(frames, true));
        } else {
            on.push_back(RunShipped(frames, true));
            off.push_back(RunShipped(frames, false));
        }
    }
    auto print = [&](const char* label, const std::vector<Run>& list) {
        const Summary s = Summarise(list);
        std::printf(
            "GamePlay level 1, profiler %s: %.2f us/frame (range %.2f-%.2f, %d runs of %d "
            "frames), allocations/frame %.2f (range %.2f-%.2f), log lines/frame %.2f\n",
            label, s.us.median, s.us.low, s.us.high, runs, frames, s.allocations.median,
            s.allocations.low, s.allocations.high, s.lines.median);
    };
    print("off", off);
    print("on", on);
    std::fflush(stdout);
}

void Loaded(int runs, int frames) {
    constexpr std::size_t kCounts = std::size(kMonsterCounts);
    std::vector<std::vector<Run>> results(kCounts);
    std::vector<std::vector<double>> perMonster(kCounts);  // us above no monsters, per monster
    std::vector<std::vector<double>> perMonsterBeside(kCounts);  // the same, the crowd aside
    for (int i = 0; i < runs; ++i) {
        std::vector<double> us(kCounts), beside(kCounts);
        // Rotating order: each count runs first, second, ... in turn.
        for (std::size_t k = 0; k < kCounts; ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(i)) % kCounts;
            results[c].push_back(RunLoaded(frames, kMonsterCounts[c]));
            us[c] = results[c].back().frame.microseconds;
            beside[c] = us[c] - results[c].back().crowdUs;
        }
        for (std::size_t c = 1; c < kCounts; ++c) {
            perMonster[c].push_back((us[c] - us[0]) / kMonsterCounts[c]);
            perMonsterBeside[c].push_back((beside[c] - beside[0]) / kMonsterCounts[c]);
        }
    }
    std::printf(
        "GamePlay level 1 under load: %d trucks, %d shells in flight, N monsters (%d runs of %d "
        "frames; median, range)\n",
        kTrucks, kShells, runs, frames);
    std::printf("%9s %22s %8s %24s %16s %22s %10s %22s %10s %10s\n", "monsters", "ms/frame",
                "% 60Hz", "allocations/frame", "log lines/frame", "us/monster (vs 25)", "crowd ms",
                "beside crowd (vs 25)", "in flight", "hits/frame");
    const bench::Spread base = bench::SpreadOf(perMonster[1]);
    const bench::Spread baseBeside = bench::SpreadOf(perMonsterBeside[1]);
    for (std::size_t c = 0; c < kCounts; ++c) {
        const Summary s = Summarise(results[c]);
        char cost[64] = "-", costBeside[64] = "-";
        if (c > 0) {
            const bench::Spread m = bench::SpreadOf(perMonster[c]);
            std::snprintf(cost, sizeof cost, "%.2f (%.2f)", m.median,
                          base.median > 0 ? m.median / base.median : 0.0);
            const bench::Spread b = bench::SpreadOf(perMonsterBeside[c]);
            std::snprintf(costBeside, sizeof costBeside, "%.2f (%.2f)", b.median,
                          baseBeside.median > 0 ? b.median / baseBeside.median : 0.0);
        }
        std::vector<double> crowd;
        for (const Run& r : results[c]) crowd.push_back(r.crowdUs / 1000);
        char time[64], allocations[64];
        std::snprintf(time, sizeof time, "%.3f (%.3f-%.3f)", s.us.median / 1000, s.us.low / 1000,
                      s.us.high / 1000);
        std::snprintf(allocations, sizeof allocations, "%.2f (%.2f-%.2f)", s.allocations.median,
                      s.allocations.low, s.allocations.high);
        std::printf("%9d %22s %7.1f%% %24s %16.2f %22s %10.3f %22s %10.1f %10.2f\n",
                    kMonsterCounts[c], time, 100 * s.us.median / kFrameBudgetUs, allocations,
                    s.lines.median, cost, bench::SpreadOf(crowd).median, costBeside,
                    s.inFlight.median, s.hits.median);
    }
    // Growth of the cost per monster from the fewest to the most, run by run, so that the
    // range shows how far the machine's drift moves it.
    std::vector<double> growth;
    for (std::size_t i = 0; i < perMonster[1].size(); ++i)
        if (perMonster[1][i] > 0) growth.push_back(perMonster[kCounts - 1][i] / perMonster[1][i]);
    const bench::Spread last = bench::SpreadOf(perMonster[kCounts - 1]);
    const bench::Spread g = bench::SpreadOf(growth);
    std::printf(
        "cost per monster: %.2f us at %d, %.2f us at %d, growth %.2fx (median of runs %.2f, range "
        "%.2f-%.2f)\n",
        base.median, kMonsterCounts[1], last.median, kMonsterCounts[kCounts - 1],
        base.median > 0 ? last.median / base.median : 0.0, g.median, g.low, g.high);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7, frames = 600;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--monsters"))
            gOnlyMonsters = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--trace"))
            gTraceAllocations = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--log"))
            gShowLines = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (chdir(ROBOTRUCK_SOURCE_DIR) != 0) {
        std::perror("bench_gameplay: chdir");
        return 1;
    }
    gData = std::filesystem::temp_directory_path() / ("bench_gameplay_" + std::to_string(getpid()));
    engine::DataFiles::SetDirectory(gData.string());
    if (gOnlyMonsters >= 0) {
        const Run r = RunLoaded(frames, gOnlyMonsters);
        std::printf("%d monsters: %.3f ms/frame, %.2f allocations/frame\n", gOnlyMonsters,
                    r.frame.microseconds / 1000, r.frame.allocations);
        std::filesystem::remove_all(gData);
        return 0;
    }
    if (only.empty() || only == "shipped") Shipped(runs, frames);
    if (only.empty() || only == "load") Loaded(runs, frames);
    std::filesystem::remove_all(gData);
    return 0;
}
