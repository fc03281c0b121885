#pragma once

#include <cstdint>

#include "engine/core/Math.h"

/// Every random draw of the player's components goes through here, so that the source can be
/// swapped for a seeded engine-wide one without touching the components.
class PlayerRandom {
public:
    /// The next raw draw, uniform over 32 bits.
    static std::uint32_t Next();
    /// Restarts the draws from `seed` (tests; replays).
    static void Seed(std::uint32_t seed);
    /// A whole number from `minInclusive` to `maxExclusive` − 1; `minInclusive` when the range
    /// is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// A number from 0 to 1, both included.
    static float Value();
    /// A rotation drawn uniformly from all rotations.
    static engine::Quat Rotation();
};
