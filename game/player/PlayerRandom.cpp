/*
 * Draws all numbers from one shared Mersenne Twister, so each draw moves the sequence on for every
 * caller. The start seed is fixed, which makes runs repeat as long as the calls come in the same
 * order.
 */
#include "game/player/PlayerRandom.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {
std::mt19937& Source() {
    static std::mt19937 source(20261224u);
    return source;
}
}  // namespace

std::uint32_t PlayerRandom::Next() {
    return static_cast<std::uint32_t>(Source()());
}

void PlayerRandom::Seed(std::uint32_t seed) {
    Source().seed(seed);
}

int PlayerRandom::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the distance between two ints can exceed an int. For 3 to 7 the
    // span is 4, and a draw of 10 gives 3 + 10 % 4 = 5.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                 static_cast<std::int64_t>(minInclusive));
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                            static_cast<std::int64_t>(Next() % span));
}

float PlayerRandom::Value() {
    // The divisor is the largest 32-bit draw, so that draw gives exactly 1.
    return static_cast<float>(static_cast<double>(Next()) / 4294967295.0);
}

engine::Quat PlayerRandom::Rotation() {
    // Shoemake's method: three uniform numbers give a uniformly distributed unit quaternion.
    const double u1 = Value(), u2 = Value(), u3 = Value();
    // The squares of a and b add up to 1, which gives the quaternion unit length.
    const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
    const double tau = 2 * std::numbers::pi;
    return engine::Quat(
        static_cast<float>(b * std::cos(tau * u3)), static_cast<float>(a * std::sin(tau * u2)),
        static_cast<float>(a * std::cos(tau * u2)), static_cast<float>(b * std::sin(tau * u3)));
}
