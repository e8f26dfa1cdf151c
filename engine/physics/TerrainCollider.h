// The ground's collider: a height field made from the Terrain on the same object (or the
// scene's active terrain when the object has none). It is rebuilt when the heights change.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class Terrain;

class TerrainCollider : public Collider {
  public:
    static void Describe(Type<TerrainCollider>& t);
    // The terrain this collider is made from; null when there is none.
    Terrain* terrain() const;
    Bounds localBounds() const override;
};

}  // namespace engine
