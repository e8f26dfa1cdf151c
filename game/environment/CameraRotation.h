// Mouse-look: after every frame the object's Euler angles become (pitch, yaw, 0), yaw turned
// by the input axis "Mouse X" and pitch by "Mouse Y", the pitch kept within -20 to 30 degrees.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game {

class CameraRotation : public engine::Behaviour {
  public:
    static void Describe(engine::Type<CameraRotation>& t);

    float speedH = 2;
    float speedV = 2;
    float yaw = 0;
    float pitch = 0;

    void Start() override;
    void LateUpdate() override;

    static constexpr float kLowestPitch = -20, kHighestPitch = 30;
};

}  // namespace game
