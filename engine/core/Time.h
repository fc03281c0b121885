#pragma once

#include <cstdint>

namespace engine {

/// The engine's clock. Game time follows the time scale; unscaled time follows the wall clock
/// of the frames (or the simulated frame time when headless).
class Time {
public:
    /// Seconds of game time this frame took (capped, then scaled); the fixed step inside fixed
    /// steps.
    static float Delta();
    /// Seconds the frame took before capping and scaling.
    static float UnscaledDelta();
    /// Seconds of game time since start (the fixed-step time inside fixed steps).
    static double Now();
    /// Seconds since start, ignoring the time scale.
    static double UnscaledNow();
    /// Game seconds of one physics step (0.02 by default).
    static float FixedDelta();
    /// Sets the physics step in game seconds; 0 or less is refused with an error line.
    static void SetFixedDelta(float seconds);
    /// Multiplier of game time; 0 stands game time, fixed steps, timed calls and waits still.
    static float Scale();
    /// Sets the time scale; a negative value is an error line and counts as 0.
    static void SetScale(float scale);
    /// Longest frame time counted, in seconds; longer frames are cut to it.
    static float MaximumDelta();
    /// Sets the longest frame time counted, in seconds; 0 or less is refused with an error line.
    static void SetMaximumDelta(float seconds);
    /// Frames begun since start.
    static std::uint64_t FrameCount();
    /// Physics steps run since start.
    static std::uint64_t FixedStepCount();
    /// Whether a fixed step is running.
    static bool InFixedStep();

private:
    friend class Engine;
    struct State {
        float delta = 0;
        float unscaledDelta = 0;
        double now = 0;
        double fixedNow = 0;
        double unscaledNow = 0;
        double accumulator = 0;
        float fixedDelta = 0.02f;
        float scale = 1;
        float maximumDelta = 1.0f / 3.0f;
        std::uint64_t frameCount = 0;
        std::uint64_t fixedStepCount = 0;
        bool inFixedStep = false;
    };
    static State& Get();
};

}  // namespace engine
