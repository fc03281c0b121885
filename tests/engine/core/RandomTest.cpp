/*
 * Checks that the process-wide random generator repeats its sequence for a given seed, restarts
 * with each new Engine and keeps to the bounds asked for. Since all draws share one state, every
 * test sets a fixed seed first, which makes even the statistical checks give the same answer on
 * each run. SeedGuard puts the earlier seed back afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
// Mixes the kinds of draw, nine floats a round, so that one kind using up a varying amount of
// state would shift all the values after it. Integers below 1000 fit a float exactly, so the
// comparison loses nothing.
std::vector<float> Draw(std::uint64_t seed, int n) {
    Random::SetSeed(seed);
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(Random::Value());
        out.push_back(static_cast<float>(Random::Range(0, 1000)));
        const Vec3 p = Random::InsideUnitSphere();
        out.insert(out.end(), {p.x, p.y, p.z});
        const Quat q = Random::Rotation();
        out.insert(out.end(), {q.w, q.x, q.y, q.z});
    }
    return out;
}

// Must be declared before the first SetSeed of a test, since it saves the seed on construction. It
// restores the seed, not the position within the sequence.
struct SeedGuard {
    std::uint64_t saved = Random::Seed();
    ~SeedGuard() { Random::SetSeed(saved); }
};
}  // namespace

TEST(Random, OneSeedGivesOneSequenceAndAnotherSeedAnother) {
    SeedGuard guard;
    const std::vector<float> a = Draw(42, 50);
    EXPECT_EQ(Random::Seed(), 42u);
    EXPECT_EQ(Draw(42, 50), a);
    EXPECT_NE(Draw(43, 50), a);
    EXPECT_NE(Draw(0, 50), a);
}

TEST(Random, EngineRestartsTheSequenceFromTheRunSeed) {
    SeedGuard guard;
    Random::SetSeed(7);
    std::vector<std::uint64_t> first, second;
    {
        Engine engine;
        for (int i = 0; i < 5; ++i) first.push_back(Random::Next());
    }
    {
        // Without a restart in the constructor this block would go on with the sixth draw and
        // differ from the first.
        Engine engine;
        for (int i = 0; i < 5; ++i) second.push_back(Random::Next());
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(Random::Seed(), 7u);
}

TEST(Random, RangesKeepTheirBounds) {
    SeedGuard guard;
    Random::SetSeed(3);
    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
        ints.insert(v);
        const float f = Random::Range(1.5f, 2.5f);
        EXPECT_GE(f, 1.5f);
        EXPECT_LE(f, 2.5f);
        const float g = Random::Range(5.0f, -5.0f);  // reversed bounds
        EXPECT_GE(g, -5.0f);
        EXPECT_LE(g, 5.0f);
        EXPECT_LE(Length(Random::InsideUnitSphere()), 1.0f + 1e-5f);
        EXPECT_NEAR(Length(Random::OnUnitSphere()), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(Random::Rotation()), 1.0f, 1e-5f);
    }
    // The seed is fixed and 2000 draws share five values, so a missing one means a wrong range
    // rather than bad luck.
    EXPECT_EQ(ints, (std::set<int>{-2, -1, 0, 1, 2}));  // every value, max excluded
    // An empty or reversed integer range gives its lower bound instead of dividing by zero.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 1), 4);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    // The whole int range works without overflow.
    const int wide = Random::Range(INT_MIN, INT_MAX);
    // The width of this range, 4294967295, does not fit an int.
    EXPECT_LT(wide, INT_MAX);
}

TEST(Random, DrawsSpreadOverTheRange) {
    SeedGuard guard;
    Random::SetSeed(11);
    int low = 0;
    Vec3 sum(0);
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        if (Random::Value() < 0.5f) ++low;
        sum += Random::OnUnitSphere();
    }
    // Expects 2000 low draws, give or take 200.
    EXPECT_NEAR(low, n / 2, n / 20);
    // Evenly spread directions nearly cancel out, so their mean is close to zero; a lean to one
    // side would make it longer.
    EXPECT_LT(Length(sum / static_cast<float>(n)), 0.1f);
}
