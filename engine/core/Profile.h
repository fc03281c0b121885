#pragma once

#include <chrono>
#include <string_view>
#include <vector>

namespace engine {

/// The wall-clock time of one named phase in the last frame it ran.
struct PhaseTiming {
    std::string_view name;  ///< a string literal
    /// Wall-clock time spent in the phase that frame.
    double milliseconds = 0;
};

/// Timings of the marked phases, kept for the debug panel. Off until something shows them:
/// while off, a marked phase costs a flag test and no clock reads.
class Profiler {
public:
    /// Starts (true) or stops (false) timing phases; the debug panel turns it on while shown.
    static void SetEnabled(bool enabled);
    /// Whether phases are being timed.
    static bool Enabled() { return sEnabled; }
    /// Adds the time to the phase's entry (entries are reset each frame).
    static void Record(std::string_view name, double milliseconds);
    /// Starts a new frame: the previous frame's timings become the reported ones.
    static void BeginFrame();
    /// The timings of the last complete frame, in the order the phases first ran.
    static const std::vector<PhaseTiming>& LastFrame();

private:
    static inline bool sEnabled = false;
};

/// Measures the enclosing scope into the profiler under a literal name.
class ProfileScope {
public:
    /// Starts measuring while the profiler is on; `name` must outlive the profiler's frame (use
    /// a literal).
    explicit ProfileScope(std::string_view name) : mName(name), mOn(Profiler::Enabled()) {
        if (mOn) mStart = std::chrono::steady_clock::now();
    }
    /// Records the time since construction under the name (when it was measured).
    ~ProfileScope() {
        if (!mOn) return;
        const auto end = std::chrono::steady_clock::now();
        Profiler::Record(mName, std::chrono::duration<double, std::milli>(end - mStart).count());
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::string_view mName;
    bool mOn;
    std::chrono::steady_clock::time_point mStart{};
};

}  // namespace engine

#define ENGINE_PROFILE_CONCAT2(a, b) a##b
#define ENGINE_PROFILE_CONCAT(a, b) ENGINE_PROFILE_CONCAT2(a, b)
/// Marks the rest of the scope as a phase of the frame ("physics", "animation", ...).
#define PROFILE_SCOPE(name) \
    ::engine::ProfileScope ENGINE_PROFILE_CONCAT(profileScope_, __LINE__)(name)
