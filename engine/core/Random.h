#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

/// The game's one source of random numbers. Every random choice draws from it, so that a run
/// started from the same seed (and fed the same input) makes the same choices. The generator
/// and the mappings to ranges are the engine's own, so sequences are the same on every platform
/// and standard library.
class Random {
public:
    /// The seed a run uses unless told otherwise.
    static constexpr std::uint64_t kDefaultSeed = 1;

    /// Restarts the sequence from `seed`; the engine restarts it from the same seed when it starts.
    static void SetSeed(std::uint64_t seed);
    /// The seed the sequence last started from.
    static std::uint64_t Seed();

    /// A float in [0, 1], both ends included.
    static float Value();
    /// A float in [min, max], both ends included (the order of the bounds does not matter).
    static float Range(float min, float max);
    /// An integer in [min, max), max excluded; min when the range is empty.
    static int Range(int min, int max);
    /// A point inside the sphere of radius 1 (uniform in volume).
    static Vec3 InsideUnitSphere();
    /// A point on the sphere of radius 1 (uniform on the surface).
    static Vec3 OnUnitSphere();
    /// A rotation drawn uniformly from all rotations.
    static Quat Rotation();

    /// The next raw 64 bits.
    static std::uint64_t Next();
};

}  // namespace engine
