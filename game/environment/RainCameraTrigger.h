// A volume where it rains. While the player's body is inside, the rain particles round the
// camera play; when it leaves they stop. An outdoor volume finds the rig's "Rain" and the
// wetness controller "RainMaterialParameterControl" itself and also tells the controller
// whether it rains; other volumes play the particles the scene gives them and leave the
// wetness alone.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class RainCameraTrigger : public engine::Behaviour {
  public:
    static void Describe(engine::Type<RainCameraTrigger>& t);

    engine::ObjectRef CameraRain;      // the rain particles round the camera
    engine::ObjectRef PlayerMaterial;  // carries the RainMaterialParameter
    bool outdoor = false;

    void Start() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
