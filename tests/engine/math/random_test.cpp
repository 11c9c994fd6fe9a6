/*
 * Exercises the engine's random numbers in both forms, the shared static generator and a
 * separately seeded one. The tests pin down repeatable sequences for a seed, integer ranges that
 * leave out the top value, and float ranges that stay within both bounds and spread evenly. Every
 * generator starts from a fixed seed, so the sampled checks give the same outcome on each run.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/math/random.h"

using Engine::Random;
using Engine::RandomGenerator;

TEST(Random, SameSeedSameSequence) {
    // Reseeds the shared state on entry, so each call starts afresh. Mixing the three kinds of
    // draw also checks that they advance the state in step.
    auto draw = [](int seed) {
        Random::InitState(seed);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            out.push_back(Random::Value());
            out.push_back(Random::Range(-5.0f, 5.0f));
        }
        return out;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
    EXPECT_EQ(draw(0), draw(0));
    // A private generator with the same seed follows the shared one.
    Random::InitState(7);
    RandomGenerator own(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(0, 1 << 30), own.Range(0, 1 << 30));
}

TEST(Random, IntegerRangeExcludesTheUpperBound) {
    struct Case {
        int32_t min, max;
    };
    const Case cases[] = {{0, 2}, {-50, 50}, {5, 6}, {-3, -1}, {-2147483647 - 1, 2147483647}, {0, 15}};
    RandomGenerator g(1234);
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            int32_t v = g.Range(c.min, c.max);
            ASSERT_GE(v, c.min) << c.min << ".." << c.max;
            ASSERT_LT(v, c.max) << c.min << ".." << c.max;
            seen.insert(v);
        }
        // Subtracted in 64 bits because the widest case spans 4294967295 values, too many for
        // int32_t.
        int64_t span = int64_t(c.max) - c.min;
        if (span <= 100) {
            EXPECT_EQ(int64_t(seen.size()), span) << "every value reached in " << c.min << ".." << c.max;
        }
    }
    // An empty or inverted range gives min.
    EXPECT_EQ(g.Range(5, 5), 5);
    EXPECT_EQ(g.Range(9, 3), 9);
    EXPECT_EQ(Random::Range(4, 4), 4);
}

TEST(Random, FloatRangesAreInclusiveAndSpread) {
    RandomGenerator g(99);
    float lo = 1.0f, hi = 0.0f;
    int buckets[10] = {};
    for (int i = 0; i < 20000; ++i) {
        float v = g.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // Value() may return exactly 1, which would index bucket 10; min folds it into bucket 9.
        ++buckets[std::min(9, static_cast<int>(v * 10))];
        float r = g.Range(0.2f, 0.4f);
        ASSERT_GE(r, 0.2f);
        ASSERT_LE(r, 0.4f);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    // 20000 draws over ten buckets average 2000 each, with a standard deviation near 42, so 300
    // leaves ample room.
    for (int b : buckets) EXPECT_NEAR(b, 2000, 300);
    EXPECT_EQ(g.Range(3.0f, 3.0f), 3.0f);
    float reversed = g.Range(5.0f, 2.0f);
    EXPECT_GE(reversed, 2.0f);
    EXPECT_LE(reversed, 5.0f);
}
