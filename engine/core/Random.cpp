/*
 * Draws random numbers from a single generator state, fetched through ContextState. Every value
 * comes from Next, directly or through Value and Range, so adding or removing one draw shifts all
 * later results for the same seed. The sphere functions redraw until a point fits, so they use a
 * varying number of draws.
 */
#include "engine/core/Random.h"

#include <cmath>

#include "engine/core/Context.h"

namespace engine {

namespace {
// xoshiro256** seeded through splitmix64: small, fast, and the same everywhere.
struct State {
    std::uint64_t seed = Random::kDefaultSeed;
    std::uint64_t s[4] = {};
    State();
};

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// SplitMix advances x on each call, so the four words differ even for seed 0. They must not all be
// zero, since Next would then return zero forever.
void Restart(State& st, std::uint64_t seed) {
    st.seed = seed;
    std::uint64_t x = seed;
    for (std::uint64_t& word : st.s) word = SplitMix(x);
}

State::State() {
    Restart(*this, Random::kDefaultSeed);
}

State& Get() {
    return ContextState<State>();
}

// k must be 1 to 63, because shifting by 64 bits is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

void Random::SetSeed(std::uint64_t seed) {
    Restart(Get(), seed);
}

std::uint64_t Random::Seed() {
    return Get().seed;
}

std::uint64_t Random::Next() {
    std::uint64_t* s = Get().s;
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    // Taken before s[1] changes below; the order of these steps defines the sequence.
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

float Random::Value() {
    // 24 bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    constexpr float kSteps = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(Next() >> 40) / kSteps;
}

float Random::Range(float min, float max) {
    const float v = min + (max - min) * Value();
    // Rounding must not step outside the bounds.
    const float lo = std::fmin(min, max), hi = std::fmax(min, max);
    return v < lo ? lo : (v > hi ? hi : v);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow an int.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // limit is a multiple of span. For a span of 6, UINT64_MAX % 6 is 3, so the top four values
    // are redrawn and the rest split evenly.
    std::uint64_t r = Next();
    while (r >= limit) r = Next();
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        const Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    for (;;) {
        const Vec3 p = InsideUnitSphere();
        const float len2 = glm::dot(p, p);
        // Points very near the centre are redrawn, as dividing by their tiny length would be
        // inaccurate or divide by zero.
        if (len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

Quat Random::Rotation() {
    // Shoemake's uniform rotation from three uniform numbers.
    const float u1 = Value(), u2 = Value() * kTwoPi, u3 = Value() * kTwoPi;
    // The squares of a and b add up to 1, so the quaternion already has unit length up to
    // rounding.
    const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(
        Quat(a * std::cos(u2), a * std::sin(u2), b * std::cos(u3), b * std::sin(u3)));
}

}  // namespace engine
