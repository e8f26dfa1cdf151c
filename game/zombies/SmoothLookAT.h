// Turns its object smoothly towards `targetObj` in every physics step, closing the fraction
// (step time x `speed`) of the remaining turn. In boss mode it keeps only the heading, turned
// 15.05 degrees so that the boss's swing lands on the player. Unless `copter` is set, the
// target is the active object named `GO_Name`, found on start.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class SmoothLookAT : public engine::Behaviour {
  public:
    static void Describe(engine::Type<SmoothLookAT>& t);

    // The boss's aim: the heading offset about the vertical, in degrees.
    static constexpr float kBossHeadingOffset = -15.05f;

    engine::ObjectRef targetObj;
    int speed = 5;
    bool BigZombie = false;
    bool copter = false;
    int ch_idx = 0;  // read by nothing
    std::string GO_Name = "Player";

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace game
