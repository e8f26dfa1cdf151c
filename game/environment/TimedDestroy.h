// Removes its object `destroyTime` seconds after start, through the timed sequence
// "DestroyThis".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class TimedDestroy : public engine::Behaviour {
  public:
    static void Describe(engine::Type<TimedDestroy>& t);

    float destroyTime = 1;  // seconds

    void Start() override;
    engine::Sequence DestroyThis();
};

}  // namespace game
