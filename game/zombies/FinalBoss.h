// Brings the final boss into the level: when its own object is switched on (by the last blast
// of the base entrance), it switches the boss on.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class FinalBoss : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FinalBoss>& t);

    engine::ObjectRef BigZombie;  // the boss, inactive in the scene

    void Start() override;
};

}  // namespace game
