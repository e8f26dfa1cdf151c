// The head camera's tuning values as the scene carries them. Nothing reads them and the
// behaviour does no work; it is kept so the scene binds.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class FPSCameraVR : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FPSCameraVR>& t) {
        t.field("rotSpeed", &FPSCameraVR::rotSpeed);
        t.field("damping", &FPSCameraVR::damping);
        t.field("delayedUpdate", &FPSCameraVR::delayedUpdate);
    }

    float rotSpeed = 1;
    float damping = 0.001f;
    float delayedUpdate = 10;
};

}  // namespace game
