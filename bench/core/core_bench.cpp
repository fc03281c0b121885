// Message dispatch by name against a direct virtual call, one frame of 1,000 components against
// the same per-frame work called in a plain loop, template copies per copy, and the timer queue
// with 10,000 pending calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

using namespace engine;

namespace {

// The work in each method is a single float addition, so the timings show mostly the cost of
// reaching the method.
class Target : public Component {
public:
    float total = 0;
    virtual void Damage(float amount) { total += amount; }
    void OnUpdate() override { total += Time::Delta(); }
};
// Initialised before main runs, so the name "Damage" is registered by the time a benchmark sends
// it as a message.
const bool kRegistered =
    Registry::Component<Target>("BenchTarget").Operation("Damage", &Target::Damage);

void BM_DirectVirtualCall(benchmark::State& state) {
    Engine engine;
    auto& t = engine.ActiveScene().CreateObject("t").AddComponent<Target>();
    // The pointer itself is volatile: it is read again on each iteration, and the compiler cannot
    // carry over what it knows about the object's type.
    Target* volatile target = &t;  // keep the call virtual
    for (auto _ : state) {
        target->Damage(1.0f);
        benchmark::DoNotOptimize(t.total);
    }
}
BENCHMARK(BM_DirectVirtualCall);

void BM_MessageByName(benchmark::State& state) {
    Engine engine;
    auto& o = engine.ActiveScene().CreateObject("t");
    auto& t = o.AddComponent<Target>();
    // Built once outside the loop, so the figure covers finding and calling the operation but not
    // wrapping the float.
    const Arg value(1.0f);
    for (auto _ : state) {
        o.SendMessage("Damage", value);
        benchmark::DoNotOptimize(t.total);
    }
}
BENCHMARK(BM_MessageByName);

void BM_PlainLoopOf1000(benchmark::State& state) {
    Engine engine;
    std::vector<std::unique_ptr<Target>> targets;
    for (int i = 0; i < 1000; ++i) targets.push_back(std::make_unique<Target>());
    for (auto _ : state) {
        // The qualified name bypasses virtual dispatch, leaving the bare update work as the
        // baseline for the frame of 1,000 components.
        for (auto& t : targets) t->Target::OnUpdate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopOf1000);

void BM_FrameOf1000Components(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) engine.ActiveScene().CreateObject("t").AddComponent<Target>();
    // A step of zero length before timing keeps any first-frame work out of the measured frames.
    engine.Step(0.0f);
    for (auto _ : state) {
        engine.Step(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameOf1000Components);

// A template like a small enemy: a root and a child, four components, references inside.
class Part : public Component {
public:
    float health = 100;
    int team = 2;
    std::string label = "part";
    Vec3 offset{1, 2, 3};
    Ref<SceneObject> other;
    std::vector<float> weights{1, 2, 3};
};
class Link : public Component {
public:
    Ref<Part> part;
    bool armed = true;
};
const bool kPartRegistered = Registry::Component<Part>("BenchPart")
                                 .Field("health", &Part::health)
                                 .Field("team", &Part::team)
                                 .Field("label", &Part::label)
                                 .Field("offset", &Part::offset)
                                 .Field("other", &Part::other)
                                 .Field("weights", &Part::weights);
const bool kLinkRegistered =
    Registry::Component<Link>("BenchLink").Field("part", &Link::part).Field("armed", &Link::armed);

// Builds references that cross the hierarchy both ways: each Part refers to the other object, and
// each Link to the Part on the other object. Copying therefore has to deal with references inside
// the template as well as plain values. The scene owns the result, so the reference is good only
// while the scene keeps the object.
SceneObject& MakeTemplate(Scene& scene) {
    SceneObject& root = scene.CreateObject("Enemy");
    SceneObject& child = scene.CreateObject("Turret", &root);
    Part& a = root.AddComponent<Part>();
    Link& b = root.AddComponent<Link>();
    Part& c = child.AddComponent<Part>();
    Link& d = child.AddComponent<Link>();
    a.other = Ref<SceneObject>(child);
    c.other = Ref<SceneObject>(root);
    b.part = Ref<Part>(c);
    d.part = Ref<Part>(a);
    root.SetActive(false);
    return root;
}

// Copies per iteration; the copies are destroyed in batches outside the timing.
void BM_InstantiatePerCopy(benchmark::State& state) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    SceneObject& original = MakeTemplate(scene);
    engine.Step(0.0f);
    std::vector<SceneObject*> copies;
    for (auto _ : state) {
        copies.push_back(scene.Instantiate(original, Vec3(1, 0, 0), Quat(1, 0, 0, 0)));
        // Pausing the timer has a cost of its own, so it happens once per 256 copies. The batch
        // also bounds how many copies are alive at a time, and the list is emptied because its
        // pointers are dead after the flush. Fewer than 256 copies may remain when the loop ends.
        if (copies.size() == 256) {
            state.PauseTiming();
            for (SceneObject* c : copies) scene.Destroy(*c);
            scene.FlushDestroyed();
            copies.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InstantiatePerCopy);

class Ticker : public Component {
public:
    int calls = 0;
    void Tick() { ++calls; }
};
const bool kTickerRegistered =
    Registry::Component<Ticker>("BenchTicker").Operation("Tick", &Ticker::Tick);

// One frame with 10,000 timed calls pending far ahead and one call due every frame.
void BM_FrameWith10000PendingCalls(benchmark::State& state) {
    Engine engine;
    Ticker& t = engine.ActiveScene().CreateObject("t").AddComponent<Ticker>();
    engine.Step(0.0f);
    // The delays run from 1,000,000 to 1,009,999, far beyond what steps of 1/60 reach in a run, so
    // these calls stay in the queue. Floats of this size are 0.0625 apart, so the whole-number
    // delays remain distinct.
    for (int i = 0; i < 10000; ++i) t.Invoke("Tick", 1e6f + static_cast<float>(i));
    t.InvokeRepeating("Tick", 0.0f, 1.0f / 60);
    for (auto _ : state) {
        engine.Step(1.0f / 60);
        benchmark::DoNotOptimize(t.calls);
    }
}
BENCHMARK(BM_FrameWith10000PendingCalls);

// Scheduling one call and running it, with 10,000 others pending.
void BM_TimedCallWith10000Pending(benchmark::State& state) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    Ticker& t = scene.CreateObject("t").AddComponent<Ticker>();
    engine.Step(0.0f);
    for (int i = 0; i < 10000; ++i) t.Invoke("Tick", 1e6f + static_cast<float>(i));
    for (auto _ : state) {
        // With a delay of zero the call is due at once, and running the timers directly avoids the
        // rest of a frame. No step is taken inside the loop, so the 10,000 others come no nearer
        // to being due.
        t.Invoke("Tick", 0.0f);
        scene.RunTimers();
        benchmark::DoNotOptimize(t.calls);
    }
}
BENCHMARK(BM_TimedCallWith10000Pending);

// Prints each measurement's ratio to its baseline after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Keyed by name, so when a benchmark is repeated under one name the last run's time
        // replaces the earlier ones.
        for (const Run& r : runs) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    // Ratios wait until here because both times must have been stored, whatever order the
    // benchmarks ran in.
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_MessageByName", "BM_DirectVirtualCall");
        Ratio("BM_FrameOf1000Components", "BM_PlainLoopOf1000");
    }

private:
    void Ratio(const std::string& measured, const std::string& baseline) {
        // A command-line filter can leave out either benchmark; then no ratio is printed.
        // Otherwise 50 ns against a baseline of 2 ns prints 25.00.
        if (!mTimes.count(measured) || !mTimes.count(baseline)) return;
        std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(),
                    mTimes[measured] / mTimes[baseline]);
    }
    std::map<std::string, double> mTimes;
};

}  // namespace

// Initialize takes the library's own flags out of argv first, so a filter given there already
// applies when the benchmarks run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
