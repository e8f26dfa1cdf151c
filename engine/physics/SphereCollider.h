// A sphere: sense volumes, projectiles, rolling things. Scaled by the largest axis of the
// object's scale.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

    static void Describe(Type<SphereCollider>& t);
    Bounds localBounds() const override { return {center, glm::vec3(radius)}; }
};

}  // namespace engine
