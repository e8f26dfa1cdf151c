// A blast: pushes every physical body within `radius` away from the object, as a force with
// an upward lift. The base-entrance countdown fires it at the blast, throwing the stones.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace engine {
class Collider;
}

namespace game {

class Explosion : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Explosion>& t);

    static constexpr float kUpwardsModifier = 3;

    float radius = 50;
    float power = 10;

    // A body with several colliders in the sphere is pushed once per collider; colliders
    // without a rigid body on their own object are passed over.
    void ExplosionFired();

  private:
    std::vector<engine::Collider*> inBlast_;  // kept between blasts for its room
};

}  // namespace game
