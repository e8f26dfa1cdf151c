// What a player rig carries for the mission: only whether it has the explosives (a yes or
// no, not a count). It sits on each rig's root; the key zone reads it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class KeyItems : public engine::Behaviour {
  public:
    static void Describe(engine::Type<KeyItems>& t);

    bool Explosives = false;
};

}  // namespace game
