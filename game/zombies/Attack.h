// A diagnostic ray: every frame it looks straight ahead of its object, against every layer
// but 8, and logs whether something is there. It changes nothing in the game.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class Attack : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Attack>&) {}

    void Update() override;
};

}  // namespace game
