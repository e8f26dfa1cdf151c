// A capsule: bodies of people and zombies. `height` is the full length including both
// caps, along the local axis `direction` (0 = x, 1 = y, 2 = z).
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    static void Describe(Type<CapsuleCollider>& t);
    Bounds localBounds() const override;
};

}  // namespace engine
