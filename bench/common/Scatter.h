#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace bench {

/// A point of the unit square, the same for a given index and salt on every run and machine:
/// benchmarks place their agents and targets by it so both sides of a comparison walk alike.
inline engine::Vec2 ScatterUnit(int index, std::uint32_t salt = 0) {
    std::uint32_t h = static_cast<std::uint32_t>(index) * 2654435761u + 12345u + salt * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return {static_cast<float>(h & 0xffff) / 65535.0f, static_cast<float>(h >> 16) / 65535.0f};
}

}  // namespace bench
