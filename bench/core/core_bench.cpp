// Message dispatch by name against a direct virtual call, and one frame of 1,000 components
// against the same per-frame work called in a plain loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"

using namespace engine;

namespace {

class Target : public Component {
public:
    float total = 0;
    virtual void Damage(float amount) { total += amount; }
    void OnUpdate() override { total += Time::Delta(); }
};
const bool kRegistered =
    Registry::Component<Target>("BenchTarget").Operation("Damage", &Target::Damage);

void BM_DirectVirtualCall(benchmark::State& state) {
    Engine engine;
    auto& t = engine.ActiveScene().CreateObject("t").AddComponent<Target>();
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
        for (auto& t : targets) t->Target::OnUpdate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopOf1000);

void BM_FrameOf1000Components(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) engine.ActiveScene().CreateObject("t").AddComponent<Target>();
    engine.Step(0.0f);
    for (auto _ : state) {
        engine.Step(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameOf1000Components);

// Prints each measurement's ratio to its baseline after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_MessageByName", "BM_DirectVirtualCall");
        Ratio("BM_FrameOf1000Components", "BM_PlainLoopOf1000");
    }

private:
    void Ratio(const std::string& measured, const std::string& baseline) {
        if (!mTimes.count(measured) || !mTimes.count(baseline)) return;
        std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(),
                    mTimes[measured] / mTimes[baseline]);
    }
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
