/*
 * Emits, moves and expires the particles of one effect. Play resets the cycle and emits the burst,
 * then Simulate, called by FxSystem while the effect is joined, ages the particles and emits those
 * that have come due. Every new particle passes through Emit, which enforces maxParticles. Stop
 * ends emission, but Simulate goes on moving the particles that remain.
 */
#include "engine/fx/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/FxSystem.h"

namespace engine {

namespace {
const bool kStopBehavior = Registry::Enum<ParticleStopBehavior>(
    {{"StopEmitting", ParticleStopBehavior::StopEmitting},
     {"StopEmittingAndClear", ParticleStopBehavior::StopEmittingAndClear}});
// Only the settings are fields here; the live particles and cycle counters are not registered.
const bool kRegistered = Registry::Component<ParticleEffect>("ParticleEffect")
                             .Field("duration", &ParticleEffect::duration)
                             .Field("loop", &ParticleEffect::loop)
                             .Field("lifetime", &ParticleEffect::lifetime)
                             .Field("emissionRate", &ParticleEffect::emissionRate)
                             .Field("burstCount", &ParticleEffect::burstCount)
                             .Field("maxParticles", &ParticleEffect::maxParticles)
                             .Field("startSpeed", &ParticleEffect::startSpeed)
                             .Field("gravity", &ParticleEffect::gravity)
                             .Field("color", &ParticleEffect::color)
                             .Field("size", &ParticleEffect::size)
                             .Field("playOnAwake", &ParticleEffect::playOnAwake)
                             .Field("glow", &ParticleEffect::glow)
                             .Field("growth", &ParticleEffect::growth)
                             .Operation("Play", &ParticleEffect::PlayOperation)
                             .Operation("Stop", &ParticleEffect::StopOperation);

// Float frame times fall a hair short of round durations.
constexpr float kTolerance = 1e-6f;
}  // namespace

// Plays this effect alone; effects on child objects follow their own playOnAwake.
void ParticleEffect::OnCreate() {
    if (playOnAwake) Play(false);
}

void ParticleEffect::OnEnable() {
    if (auto* system = GetScene().GetSystem<FxSystem>()) system->Join(*this);
}

// Particles and cycle time are kept, so an effect enabled again carries on from where it stood.
void ParticleEffect::OnDisable() {
    if (auto* system = GetScene().GetSystem<FxSystem>()) system->Leave(*this);
}

// The early return relies on the list including this object's own effect. Particles from an
// earlier Play stay alive and still count against maxParticles.
void ParticleEffect::Play(bool withChildren) {
    if (withChildren) {
        for (ParticleEffect* e : Object().GetComponentsInChildren<ParticleEffect>(true))
            e->Play(false);
        return;
    }
    mEmitting = true;
    mCycleTime = 0;
    mCycleEmitted = 0;
    mEmitted = 0;
    // The frame it starts in does not count towards its time.
    mPlayFrame = Time::FrameCount();
    Emit(burstCount);
}

void ParticleEffect::Stop(bool withChildren, ParticleStopBehavior behavior) {
    if (withChildren) {
        for (ParticleEffect* e : Object().GetComponentsInChildren<ParticleEffect>(true))
            e->Stop(false, behavior);
        return;
    }
    mEmitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) mParticles.clear();
}

void ParticleEffect::Emit(int count) {
    // With maxParticles 1000 and 990 alive, a count of 25 emits 10. The lower bound covers a
    // maxParticles reduced below the number alive.
    const int room = std::max(0, maxParticles - static_cast<int>(mParticles.size()));
    count = std::min(count, room);
    if (count <= 0) return;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const Vec3 origin = Object().Position();
    for (int i = 0; i < count; ++i) {
        Vec3 direction{unit(mRandom), unit(mRandom), unit(mRandom)};
        direction = Normalized(direction);
        // A zero direction would leave the particle without its startSpeed, so it goes up instead.
        if (direction == Vec3(0)) direction = Axis::Up;
        mParticles.push_back({origin, direction * startSpeed, 0});
        ++mEmitted;
    }
}

void ParticleEffect::Simulate(float dt) {
    if (dt <= 0 || mPlayFrame == Time::FrameCount()) return;
    for (Particle& p : mParticles) {
        p.age += dt;
        // Velocity changes before position, so this frame's gravity already affects the move: from
        // rest, gravity 10 and dt 0.1 give a speed of -1 and a move of -0.1.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their room under maxParticles. Particles
    // emitted below start at age 0 and first move in the next step.
    std::erase_if(mParticles, [&](const Particle& p) { return p.age + kTolerance >= lifetime; });
    if (!mEmitting) return;
    // Emission counts from the cycle's start, so rounding never loses a particle; a loop
    // carries the rest of the frame into the next cycle.
    double left = dt;
    const double cycle = std::max(duration, 0.0f);
    const double rate = std::max(emissionRate, 0.0f);
    // A bound on cycles per frame keeps a near-zero looping duration from stalling the frame.
    for (int cycles = 0; mEmitting && cycles < 1000; ++cycles) {
        // Advances no further than the cycle's end; what remains in left goes to the next pass.
        // With duration 1, cycle time 0.9 and dt 0.25, this pass uses 0.1 and leaves 0.15.
        const double until = std::min(mCycleTime + left, cycle);
        left -= until - mCycleTime;
        mCycleTime = until;
        // At rate 10, cycle time 0.25 makes 2 due and 0.5 makes 5, so the second step emits 3.
        const auto due = static_cast<std::uint64_t>(std::floor(rate * mCycleTime + 1e-6));
        if (due > mCycleEmitted) Emit(static_cast<int>(due - mCycleEmitted));
        // Counts what was due, not what Emit had room for, so particles dropped at the limit are
        // not made up later.
        mCycleEmitted = std::max(due, mCycleEmitted);
        if (mCycleTime + kTolerance < cycle) break;
        // A duration of zero or less ends after one pass even when looping, leaving just the burst
        // from Play.
        if (!loop || cycle <= 0) {
            mEmitting = false;
            break;
        }
        mCycleTime = 0;
        mCycleEmitted = 0;
        Emit(burstCount);
    }
}

}  // namespace engine
