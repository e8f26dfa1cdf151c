// An ambush area: its zombies wait inactive under the child "Zombies" until the player first
// steps into the zone's trigger; then they wake, the zone switches itself off, and the active
// rig's background music gives way to the action theme.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class ActionZone : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ActionZone>& t);

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
