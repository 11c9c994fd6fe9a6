#include "engine/math/random.h"

#include <random>

namespace Engine {

namespace {

// splitmix64 spreads a small seed over the whole state, so nearby seeds give unrelated
// sequences and the state is never all zero.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void RandomGenerator::Seed(int32_t seed) {
    uint64_t x = static_cast<uint32_t>(seed);
    uint64_t a = SplitMix(x), b = SplitMix(x);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t RandomGenerator::NextUInt() {
    // xorshift128
    uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
}

int32_t RandomGenerator::Range(int32_t min, int32_t max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Multiply-shift maps 32 random bits onto the span without a modulo's bias toward low values.
    uint64_t offset = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

float RandomGenerator::Value() {
    // 23 bits over 2^23 - 1 steps: exactly representable, 0 and 1 both reachable.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float RandomGenerator::Range(float min, float max) {
    float t = Value();
    float r = min + (max - min) * t;
    // Guard the ends against rounding past them.
    if (min <= max) return r < min ? min : (r > max ? max : r);
    return r > min ? min : (r < max ? max : r);
}

RandomGenerator& Random::Shared() {
    static RandomGenerator generator(static_cast<int32_t>(std::random_device{}()));
    return generator;
}

void Random::InitState(int32_t seed) { Shared().Seed(seed); }
int32_t Random::Range(int32_t min, int32_t max) { return Shared().Range(min, max); }
float Random::Range(float min, float max) { return Shared().Range(min, max); }
float Random::Value() { return Shared().Value(); }

}  // namespace Engine
