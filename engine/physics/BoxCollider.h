// A box: the usual collider for walls, props, zones and pick-ups. Static boxes marked
// `navObstacle` are cut out of the navigation mesh.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  public:
    glm::vec3 size{1};         // full size along the object's local axes, before scale
    bool navObstacle = false;  // the navigation mesh goes round this box

    static void Describe(Type<BoxCollider>& t);
    Bounds localBounds() const override { return {center, size * 0.5f}; }
};

}  // namespace engine
