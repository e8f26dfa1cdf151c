// A floor zone: while the player's body is inside its trigger it tells the arms controller on
// "Main Camera" which footstep sounds to play. Leaving changes nothing; the kind stays until
// another zone sets it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class FootStepControls : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FootStepControls>& t);

    int FloorZoneType = 0;  // the zone's floor kind, 0 to 3

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

  private:
    void Tell(engine::Collider& other);
    engine::ObjectRef MainCam;
};

}  // namespace game
