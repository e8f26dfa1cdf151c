// The world's seeded random source. Integer draws include both ends (Int(2, 4) gives 2, 3 or
// 4); float draws lie in [lo, hi].
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    int Int(int lo, int hi);          // lo..hi inclusive; hi < lo draws from hi..lo
    float Float(float lo, float hi);  // lo..hi
    float Value() { return Float(0.f, 1.f); }
    bool Chance(float p) { return Value() < p; }
    glm::vec3 InsideUnitSphere();
    glm::vec3 OnUnitSphere();
    glm::vec2 InsideUnitCircle();

  private:
    uint64_t Next();
    uint64_t state_[4];
};

}  // namespace engine
