#pragma once

#include <cstdint>

namespace enemies {

/// Every random draw of the monsters goes through these two calls, so that they can be moved
/// onto the engine's one seeded generator without touching the callers.

/// A value from `lo` to `hi`, both included.
float RandomRange(float lo, float hi);
/// An integer from `lo` to `hiExclusive` − 1.
int RandomRangeInt(int lo, int hiExclusive);
/// Restarts the sequence (a recorded run, a test).
void SeedRandom(std::uint32_t seed);

}  // namespace enemies
