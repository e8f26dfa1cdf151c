// A key item lying in the level. When the explosives are walked into, the active rig is
// marked as carrying them and the item goes; an item that is not the explosives stays and
// does nothing. The player's health behaviour calls addKeyItem() on contact with "KeyItem".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class KeyItemAdd : public engine::Behaviour {
  public:
    static void Describe(engine::Type<KeyItemAdd>& t);

    bool explosives = false;
    engine::ObjectRef Player;  // the rig that took the item

    void addKeyItem();
};

}  // namespace game
