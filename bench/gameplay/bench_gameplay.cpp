// Runs the shipped gameplay scene (level 1) headless and prints the time and heap allocations
// per frame once it has settled, over several fresh runs (median and range), with the
// profiler's timings off (as shipped) and on (as the debug panel shows them).
// `bench_gameplay [--runs N] [--frames N]`
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "bench/common/Interleave.h"
#include "engine/core/Application.h"
#include "engine/core/DataFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Profile.h"
#include "engine/core/SceneManager.h"
#include "game/framework/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSettleFrames = 180;  // the level's start-up (spawns, first animations) is over

// Counts log lines instead of printing them, so that the figures are the frame's own.
class CountingSink final : public engine::LogSink {
public:
    void Write(const engine::LogEntry&) override { ++lines; }
    long long lines = 0;
};

struct Run {
    bench::SideRun frame;
    double logLines = 0;
};

Run RunOnce(int frames, bool profiling) {
    CountingSink sink;
    engine::ScopedLogSink attach(sink);
    engine::Application::Reset();
    engine::Application::SetPlatform(engine::Platform::Desktop);
    Orvan::GameManager::Instance().CurrentLevel = 1;
    engine::Profiler::SetEnabled(profiling);
    engine::Engine engine;
    auto scene =
        engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf("GamePlay"));
    if (!scene) {
        std::fprintf(stderr, "bench_gameplay: %s\n", scene.Error().c_str());
        std::exit(1);
    }
    engine.SetActiveScene(std::move(scene.Value()));
    engine.StepFrames(kSettleFrames, kFrame);
    const long long lines0 = sink.lines;
    const long long a0 = bench::AllocationCount();
    const auto t0 = Clock::now();
    engine.StepFrames(frames, kFrame);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    Run r;
    r.frame = {us / frames, static_cast<double>(bench::AllocationCount() - a0) / frames};
    r.logLines = static_cast<double>(sink.lines - lines0) / frames;
    engine::Profiler::SetEnabled(false);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7, frames = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
    }
    if (chdir(ROBOTRUCK_SOURCE_DIR) != 0) {
        std::perror("bench_gameplay: chdir");
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("bench_gameplay_" + std::to_string(getpid()));
    engine::DataFiles::SetDirectory(data.string());

    std::vector<Run> off, on;
    // Alternated so that a drift of the machine falls on both.
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            off.push_back(RunOnce(frames, false));
            on.push_back(RunOnce(frames, true));
        } else {
            on.push_back(RunOnce(frames, true));
            off.push_back(RunOnce(frames, false));
        }
    }
    auto print = [&](const char* label, const std::vector<Run>& list) {
        std::vector<double> us, allocations, lines;
        for (const Run& r : list) {
            us.push_back(r.frame.microseconds);
            allocations.push_back(r.frame.allocations);
            lines.push_back(r.logLines);
        }
        const bench::Spread t = bench::SpreadOf(us), a = bench::SpreadOf(allocations),
                            l = bench::SpreadOf(lines);
        std::printf(
            "GamePlay level 1, profiler %s: %.2f us/frame (range %.2f-%.2f, %d runs of %d "
            "frames), allocations/frame %.2f (range %.2f-%.2f), log lines/frame %.2f\n",
            label, t.median, t.low, t.high, runs, frames, a.median, a.low, a.high, l.median);
    };
    print("off", off);
    print("on", on);
    std::filesystem::remove_all(data);
    return 0;
}
