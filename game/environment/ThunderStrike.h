// Lightning: switches its light on and off in a double blink (a quarter second each), then
// rests 5 s before the next may start. It flashes only while `ready` is set and the frame-rate
// display on its own object reads at least 9 frames a second, so a struggling phone is spared.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class ThunderStrike : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ThunderStrike>& t);

    engine::ObjectRef ThunderLight;  // the light object switched on and off
    engine::ObjectRef Player;        // read by nothing
    bool ready = false;              // enables the flashes

    void LateUpdate() override;
    engine::Sequence lighting();  // the flash, started by its name "lighting"

    bool mayFlash() const { return light; }

  private:
    bool light = true;                       // a new flash may start
    [[maybe_unused]] int updateCounter = 0;  // read by nothing
};

}  // namespace game
