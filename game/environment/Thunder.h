// The storm's sound and light rig keeps above the player: every tenth frame it moves to the
// active rig's place across the ground, keeping its own height.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class Thunder : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Thunder>& t);

    engine::ObjectRef Player;  // the level controller's active rig, taken on start

    void Start() override;
    void LateUpdate() override;

    int framesSinceMove() const { return updateCounter; }

  private:
    int updateCounter = 0;  // frames since the last move, 0 to 9
};

}  // namespace game
