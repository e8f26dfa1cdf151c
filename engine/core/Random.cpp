/*
 * Draws all come from Next(), which steps four 64-bit words, so an added or dropped draw changes
 * the ones after it. Integer and shape draws retry until a value fits, so the steps they use up
 * vary.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
// k must be 1 to 63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::Seed(uint64_t seed) {
    // SplitMix advances seed on each pass, so the words differ and even seed 0 avoids the all-zero
    // state, which would yield only zeros.
    for (auto& s : state_) s = SplitMix(seed);
}

// xoshiro256**: small, fast, and the same sequence on every platform.
uint64_t Random::Next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

int Random::Int(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // Rejection keeps the draw uniform for spans that do not divide 2^64.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = Next();
    while (r >= limit);
    // For Int(2, 4) the span is 3, so the remainder is 0 to 2 and the result 2 to 4.
    return int(int64_t(lo) + int64_t(r % span));
}

float Random::Float(float lo, float hi) {
    // The shift leaves 53 bits, which a double holds exactly.
    const double unit = double(Next() >> 11) * (1.0 / 9007199254740991.0);  // [0, 1]
    return float(lo + (double(hi) - lo) * unit);
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Float(-1, 1), Float(-1, 1), Float(-1, 1));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Points too near the centre are redrawn, as dividing by a tiny length is imprecise or
        // divides by zero.
        if (len > 1e-4f) return p / len;
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        glm::vec2 p(Float(-1, 1), Float(-1, 1));
        if (p.x * p.x + p.y * p.y <= 1.f) return p;
    }
}

}  // namespace engine
