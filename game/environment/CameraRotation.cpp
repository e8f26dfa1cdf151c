/*
 * Adds up mouse movement in yaw and pitch and writes both to the transform as absolute angles, so
 * a rotation set elsewhere is overwritten each frame.
 */
#include "game/environment/CameraRotation.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {

void CameraRotation::Describe(engine::Type<CameraRotation>& t) {
    t.field("speedH", &CameraRotation::speedH);
    t.field("speedV", &CameraRotation::speedV);
    t.field("yaw", &CameraRotation::yaw);
    t.field("pitch", &CameraRotation::pitch);
}

void CameraRotation::Start() {
    transform().SetEulerAngles({0, 0, 0});
}

void CameraRotation::LateUpdate() {
    engine::Input& input = world().Service<engine::Input>();
    yaw += speedH * input.GetAxis("Mouse X");
    pitch -= speedV * input.GetAxis("Mouse Y");
    // Clamping the stored value, not just the result, lets the view turn back at once: pitch 25
    // with speedV 2 and an axis of -4 gives 33, kept as 30.
    pitch = std::clamp(pitch, kLowestPitch, kHighestPitch);
    transform().SetEulerAngles({pitch, yaw, 0});
}

}  // namespace game
