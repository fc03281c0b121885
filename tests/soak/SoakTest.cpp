// One simulated hour of the scripted demo in one process: the heap in use at the end of the run
// is what it was once the level had settled, so nothing grows frame by frame. Under the
// sanitize preset LeakSanitizer also checks the exit.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/SceneSystem.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own allocator keeps this count; g++ ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kFrames = 216000;  // an hour at 60 frames a second
constexpr int kSettledFrame = 21600;  // six minutes in: the demo's scenario is long over

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct Samples {
    int frame = 0;
    std::size_t settled = 0;
    std::size_t end = 0;
};
Samples gSamples;

// Counts frames from the engine's own loop and reads the heap at the two moments.
class HeapSampler : public engine::FrameHooks {
public:
    void EndOfFrame() override {
        ++gSamples.frame;
        if (gSamples.frame == kSettledFrame) gSamples.settled = HeapInUse();
        if (gSamples.frame == kFrames) gSamples.end = HeapInUse();
    }
};
const bool kSampler = engine::RegisterEngineService([] { return std::make_unique<HeapSampler>(); });

TEST(Soak, AnHourOfTheDemoKeepsTheHeapFlat) {
    const std::string data =
        (std::filesystem::temp_directory_path() / "robotruck-soak-data").string();
    std::filesystem::remove_all(data);
    const std::string frames = std::to_string(kFrames);
    const std::string scenario = std::string(ROBOTRUCK_CONTENT_DIR) + "/demo/level1.json";
    const std::vector<const char*> argv = {
        "robotruck",  "--headless",     "--scene",  "GamePlay",     "--level",    "1",
        "--scenario", scenario.c_str(), "--frames", frames.c_str(), "--data-dir", data.c_str()};
    const app::ScenarioHooks hooks = app::GameScenarioHooks();

    ASSERT_EQ(app::RunProgram(static_cast<int>(argv.size()), argv.data(), hooks), 0);
    ASSERT_EQ(gSamples.frame, kFrames);
    std::printf("soak: heap in use %zu bytes at frame %d, %zu bytes at frame %d\n",
                gSamples.settled, kSettledFrame, gSamples.end, kFrames);
    // A few hundred bytes of slack: the log's and allocator's bookkeeping may shift a little.
    EXPECT_LE(gSamples.end, gSamples.settled + 1024)
        << "the heap grew by " << (gSamples.end - gSamples.settled) << " bytes over "
        << (kFrames - kSettledFrame) << " frames";
    std::filesystem::remove_all(data);
}

}  // namespace
