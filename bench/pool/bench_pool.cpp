// Hand-out and take-back of 10,000 pooled projectiles per frame, against two baselines in the
// same run: copying the template and destroying the copy (what the pool replaces), and a plain
// free list of structs doing the same activate/deactivate bookkeeping (the floor). The program
// replaces the global allocator to count heap allocations per frame in steady state, and fails
// when the pool allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "engine/pool/PoolListener.h"

using namespace engine;

namespace {

constexpr int kProjectiles = 10000;
constexpr float kFrame = 1.0f / 60;

// A projectile's own bookkeeping when handed out and taken back.
class BenchProjectile : public Component, public PoolListener {
public:
    float life = 5;
    int spawns = 0;
    float age = 0;
    void OnSpawned() override {
        ++spawns;
        age = 0;
    }
    void OnDespawned() override { age = life; }
};
const bool kRegistered =
    Registry::Component<BenchProjectile>("BenchProjectile").Field("life", &BenchProjectile::life);

// A scene with an inactive projectile template (with a trail child, as effects have) and a pool.
struct Arena {
    Engine engine;
    SceneObject* projectile = nullptr;
    ObjectPool* pool = nullptr;
    std::vector<SceneObject*> out;

    explicit Arena(int preload) {
        Scene& scene = engine.ActiveScene();
        projectile = &scene.CreateObject("Projectile");
        projectile->SetActive(false);
        projectile->AddComponent<BenchProjectile>();
        scene.CreateObject("Trail", projectile);
        SceneObject& holder = scene.CreateObject("Pools");
        holder.SetActive(false);
        pool = &holder.AddComponent<ObjectPool>();
        pool->poolName = "VBullet";
        pool->templateObject = Ref<SceneObject>(projectile);
        pool->preloadCount = preload;
        holder.SetActive(true);
        out.reserve(kProjectiles);
        engine.Step(kFrame);
    }
};

Vec3 Place(int i) {
    return Vec3(static_cast<float>(i % 100), 1, static_cast<float>(i / 100));
}

// One frame: every projectile handed out by pool name, all taken back, the frame run.
void PoolFrame(Arena& a) {
    const Quat rot(1, 0, 0, 0);
    for (int i = 0; i < kProjectiles; ++i) a.out.push_back(Pool::Spawn("VBullet", Place(i), rot));
    for (SceneObject* o : a.out) Pool::Despawn(o);
    a.out.clear();
    a.engine.Step(kFrame);
}

// One frame: every projectile handed out and asked back after 0 s, taken back by the frame's
// timed calls.
void PoolTimedFrame(Arena& a) {
    const Quat rot(1, 0, 0, 0);
    for (int i = 0; i < kProjectiles; ++i)
        Pool::Despawn(Pool::Spawn("VBullet", Place(i), rot), 0.0f);
    a.engine.Step(kFrame);
}

// The baseline the pool replaces: a fresh copy per shot, destroyed at the end of the frame.
void InstantiateFrame(Arena& a) {
    const Quat rot(1, 0, 0, 0);
    Scene& scene = a.engine.ActiveScene();
    for (int i = 0; i < kProjectiles; ++i) {
        SceneObject* o = scene.Instantiate(*a.projectile, Place(i), rot);
        o->SetActive(true);
        o->GetComponent<BenchProjectile>()->OnSpawned();
        a.out.push_back(o);
    }
    for (SceneObject* o : a.out) {
        o->GetComponent<BenchProjectile>()->OnDespawned();
        scene.Destroy(*o);
    }
    a.out.clear();
    a.engine.Step(kFrame);
}

// The floor: the same bookkeeping on plain structs in a vector free list.
struct PlainProjectile {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    bool active = false;
    int spawns = 0;
    float age = 0;
};
struct PlainPool {
    std::vector<PlainProjectile> items = std::vector<PlainProjectile>(kProjectiles);
    std::vector<std::uint32_t> free;
    std::vector<std::uint32_t> out;
    PlainPool() {
        free.reserve(kProjectiles);
        out.reserve(kProjectiles);
        for (std::uint32_t i = 0; i < kProjectiles; ++i) free.push_back(kProjectiles - 1 - i);
    }
    void Frame() {
        const Quat rot(1, 0, 0, 0);
        for (int i = 0; i < kProjectiles; ++i) {
            const std::uint32_t idx = free.back();
            free.pop_back();
            PlainProjectile& p = items[idx];
            p.position = Place(i);
            p.rotation = rot;
            p.active = true;
            ++p.spawns;
            p.age = 0;
            out.push_back(idx);
        }
        for (std::uint32_t idx : out) {
            items[idx].age = 5;
            items[idx].active = false;
            free.push_back(idx);
        }
        out.clear();
        benchmark::ClobberMemory();
    }
};

template <class Fn>
void CountAllocations(benchmark::State& state, Fn&& frame) {
    const long long before = bench::AllocationCount();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    state.counters["projectiles/s"] =
        benchmark::Counter(static_cast<double>(frames) * kProjectiles, benchmark::Counter::kIsRate);
}

void BM_PoolSpawnDespawn(benchmark::State& state) {
    Arena a(kProjectiles);
    // Warm: the start lists trade places once before both have their working size.
    for (int i = 0; i < 3; ++i) PoolFrame(a);
    CountAllocations(state, [&] { PoolFrame(a); });
}

void BM_PoolTimedReturn(benchmark::State& state) {
    Arena a(kProjectiles);
    for (int i = 0; i < 3; ++i) PoolTimedFrame(a);
    CountAllocations(state, [&] { PoolTimedFrame(a); });
}

void BM_BaselineInstantiateDestroy(benchmark::State& state) {
    Arena a(0);
    CountAllocations(state, [&] { InstantiateFrame(a); });
}

void BM_BaselinePlainFreeList(benchmark::State& state) {
    PlainPool p;
    CountAllocations(state, [&] { p.Frame(); });
}

BENCHMARK(BM_PoolSpawnDespawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolTimedReturn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineInstantiateDestroy)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BaselinePlainFreeList)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per frame and allocations per frame for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    struct Figures {
        double ms = 0;
        double allocs = 0;
    };
    std::map<std::string, Figures> figures;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Figures f;
            f.ms = r.GetAdjustedRealTime();
            auto it = r.counters.find("allocs/frame");
            if (it != r.counters.end()) f.allocs = it->second.value;
            // "name/iterations:5" and the like are filed under the plain name.
            const std::string name = r.benchmark_name();
            figures[name.substr(0, name.find('/'))] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& f = reporter.figures;
    auto get = [&](const char* name) -> const Collector::Figures* {
        auto it = f.find(name);
        return it == f.end() ? nullptr : &it->second;
    };
    const auto* pool = get("BM_PoolSpawnDespawn");
    const auto* timed = get("BM_PoolTimedReturn");
    const auto* copy = get("BM_BaselineInstantiateDestroy");
    const auto* plain = get("BM_BaselinePlainFreeList");
    std::printf("\n%d projectiles handed out and taken back per frame\n", kProjectiles);
    if (pool && copy)
        std::printf("pool vs copy-and-destroy: %.1f times faster (%.2f ms vs %.2f ms per frame)\n",
                    copy->ms / pool->ms, pool->ms, copy->ms);
    if (timed && copy)
        std::printf("pool with timed return vs copy-and-destroy: %.1f times faster\n",
                    copy->ms / timed->ms);
    if (pool && plain)
        std::printf("pool vs plain struct free list: %.1f times slower (%.3f ms per frame)\n",
                    pool->ms / plain->ms, plain->ms);
    bool allocates = false;
    for (const auto* p : {pool, timed}) {
        if (!p) continue;
        allocates = allocates || p->allocs != 0;
    }
    if (pool) std::printf("heap allocations per frame, pool: %.2f\n", pool->allocs);
    if (timed)
        std::printf("heap allocations per frame, pool with timed return: %.2f\n", timed->allocs);
    if (copy) std::printf("heap allocations per frame, copy-and-destroy: %.0f\n", copy->allocs);
    if (allocates) {
        std::printf("FAIL: the pool allocates in steady state\n");
        return 1;
    }
    return 0;
}
