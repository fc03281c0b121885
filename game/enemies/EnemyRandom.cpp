#include "game/enemies/EnemyRandom.h"

#include <random>

namespace enemies {
namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(20261224u);
    return generator;
}
}  // namespace

float RandomRange(float lo, float hi) {
    if (!(hi > lo)) return lo;
    // Raw draws over the generator's full range, so that both ends can come up.
    const double unit =
        static_cast<double>(Generator()()) / static_cast<double>(std::mt19937::max());
    const float value = static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit);
    return value > hi ? hi : (value < lo ? lo : value);
}

int RandomRangeInt(int lo, int hiExclusive) {
    if (hiExclusive <= lo + 1) return lo;
    const auto span = static_cast<std::uint32_t>(hiExclusive - lo);
    return lo + static_cast<int>(Generator()() % span);
}

void SeedRandom(std::uint32_t seed) {
    Generator().seed(seed);
}

}  // namespace enemies
