/*
 * Turns mouse movement or directly set angles into the head's orientation.
 */
#include "engine/xr/HeadPose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"

namespace engine {

glm::quat MouseLook::Read(World& world) {
    if (Input* input = world.FindService<Input>()) {
        // Wrapping keeps the angle small over long sessions: 350 plus 20 becomes 10.
        yaw = std::fmod(yaw + sensitivity * input->GetAxis("Mouse X"), 360.f);
        pitch = std::clamp(pitch - sensitivity * input->GetAxis("Mouse Y"), -89.f, 89.f);
    }
    return Euler(pitch, yaw, 0.f);
}

glm::quat ScriptedHeadPose::Read(World&) {
    return Euler(pitch, yaw, roll);
}

}  // namespace engine
