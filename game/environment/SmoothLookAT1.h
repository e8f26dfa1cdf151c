// Turns its object smoothly towards `targetObj` in every physics step, by the step time times
// `speed` of the remaining turn: only its heading, or fully with `Free`.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class SmoothLookAT1 : public engine::Behaviour {
  public:
    static void Describe(engine::Type<SmoothLookAT1>& t);

    engine::ObjectRef targetObj;
    int speed = 5;
    bool Free = false;  // full rotation when set, heading only when clear

    void FixedUpdate() override;
};

}  // namespace game
