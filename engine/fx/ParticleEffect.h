#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// How Stop treats particles already emitted: StopEmitting lets them live out their lifetime,
/// StopEmittingAndClear removes them at once.
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

/// One live particle, in world space.
struct Particle {
    Vec3 position{0};  ///< world position
    Vec3 velocity{0};  ///< metres per second
    float age = 0;  ///< seconds of game time since it was emitted
};

/// A particle effect: emits particles for `duration` seconds of game time (or over and over
/// when `loop`), each living `lifetime` seconds. Stepped after the per-frame calls; stands
/// still at time scale 0 and on inactive objects.
class ParticleEffect : public Component {
public:
    float duration = 1;  ///< seconds of one emission cycle
    bool loop = false;  ///< start a new cycle at the end of each
    float lifetime = 1;  ///< seconds each particle lives
    float emissionRate = 10;  ///< particles per second while emitting
    int burstCount = 0;  ///< particles emitted at once when a cycle begins
    int maxParticles = 1000;  ///< live particles at most; emission beyond is dropped
    float startSpeed = 1;  ///< metres per second, in a random direction
    float gravity = 0;  ///< metres per second squared, pulling down
    Color color;  ///< for drawing
    float size = 0.1f;  ///< metres, for drawing
    bool playOnAwake = false;  ///< Play() when the component is created
    /// Drawn adding light (flashes, fire, sparks) instead of covering what is behind (smoke,
    /// dust).
    bool glow = false;
    float growth = 1;  ///< size at the end of a particle's life over its size at the start

    /// Starts emitting from the beginning of a cycle; also the effects on the objects below
    /// when `withChildren`.
    void Play(bool withChildren = true);
    /// Stops emitting; emitted particles live out their lifetime unless the behaviour clears
    /// them. With children by default.
    void Stop(bool withChildren = true,
              ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    /// Play() for press lists, clip events and timed calls.
    void PlayOperation() { Play(); }
    /// Stop() for press lists, clip events and timed calls.
    void StopOperation() { Stop(); }
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return mEmitting || !mParticles.empty(); }
    /// Whether a cycle is running.
    bool IsEmitting() const { return mEmitting; }
    /// Seconds into the current cycle.
    double CycleTime() const { return mCycleTime; }
    /// The live particles.
    const std::vector<Particle>& Particles() const { return mParticles; }
    /// Particles emitted since the last Play.
    std::uint64_t EmittedCount() const { return mEmitted; }

    /// Advances by `dt` seconds of game time (the effects system calls it once a frame).
    void Simulate(float dt);

    /// Plays when playOnAwake.
    void OnCreate() override;
    /// Joins the effects the scene steps.
    void OnEnable() final;
    /// Leaves them.
    void OnDisable() final;

private:
    void Emit(int count);

    std::vector<Particle> mParticles;
    std::minstd_rand mRandom{12345};
    double mCycleTime = 0;
    std::uint64_t mCycleEmitted = 0;
    std::uint64_t mEmitted = 0;
    std::uint64_t mPlayFrame = 0;
    bool mEmitting = false;
};

}  // namespace engine
