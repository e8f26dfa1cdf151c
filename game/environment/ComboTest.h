// A spine-aiming test rig: after every frame update it turns `Parent` toward the target of
// the arms' current gait (idle, walking, running) and gives `lowerSpine` that target's
// angles.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class ComboTest : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ComboTest>& t);

    static constexpr float kTurnRate = 100;  // share of the turn per second of frame time

    engine::ObjectRef Parent;               // the body to turn
    engine::ObjectRef MainCamera;           // carries PlayerControl
    std::vector<engine::ObjectRef> target;  // one per gait value
    int state = 0;
    engine::ObjectRef lowerSpine;

    void LateUpdate() override;
};

}  // namespace game
