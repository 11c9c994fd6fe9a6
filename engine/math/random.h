#pragma once
// The engine's shared pseudo-random generator (main thread). Deterministic for a given seed:
// the same InitState(seed) gives the same sequence on every platform.
#include <cstdint>

namespace Engine {

// A small xorshift generator; also usable on its own where a private sequence is wanted.
class RandomGenerator {
public:
    explicit RandomGenerator(int32_t seed = 0) { Seed(seed); }
    void Seed(int32_t seed);
    uint32_t NextUInt();
    // [min, max) ; min when max <= min.
    int32_t Range(int32_t min, int32_t max);
    // [min, max], both ends reachable.
    float Range(float min, float max);
    // [0, 1], both ends reachable.
    float Value();

private:
    uint32_t s_[4];
};

class Random {
public:
    static void InitState(int32_t seed);
    // Upper bound exclusive; returns min when max <= min.
    static int32_t Range(int32_t min, int32_t max);
    // Both bounds inclusive.
    static float Range(float min, float max);
    static float Value();

private:
    static RandomGenerator& Shared();
};

}  // namespace Engine
