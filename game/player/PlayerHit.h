// Sits on a trigger volume of the rig and turns a zombie's touch into the arms controller's
// kick feedback (its sound and hit flash), by raising `PlayerKick` on "Main Camera".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class PlayerHit : public engine::Behaviour {
  public:
    static void Describe(engine::Type<PlayerHit>& t);

    engine::ObjectRef MainCam;  // "Main Camera", which carries PlayerControl

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
