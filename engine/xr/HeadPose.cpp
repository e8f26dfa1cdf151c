/*
 * Turns each source of head movement into the one rotation that XR reads per frame. The mouse look
 * builds up angles from frame to frame, the scripted pose converts the angles it was given, and
 * the tracked pose returns what was last set from outside. Only the tracked pose also reports a
 * position. The browser source is compiled for Emscripten alone and asks the page's JavaScript
 * object.
 */
#include "engine/xr/HeadPose.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"

namespace engine {

glm::quat MouseLook::Read(World& world) {
    if (Input* input = world.FindService<Input>()) {
        // The remainder keeps yaw small however long the player turns: 350 plus 2 * 10 gives 370,
        // stored as 10.
        yaw = std::fmod(yaw + sensitivity * input->GetAxis("Mouse X"), 360.f);
        pitch = std::clamp(pitch - sensitivity * input->GetAxis("Mouse Y"), -89.f, 89.f);
    }
    return Euler(pitch, yaw, 0.f);
}

glm::quat ScriptedHeadPose::Read(World&) {
    return Euler(pitch, yaw, roll);
}

// glm::quat takes w first, while the array holds x, y, z, w. A null position3 means orientation
// only and resets the position to zero.
void TrackedHeadPose::SetFromWebXr(const float orientation[4], const float* position3) {
    // Mirroring z keeps a rotation's angle about the mirrored axis but turns its sense: the
    // quaternion's x and y change sign, its z and w stay.
    rotation =
        glm::normalize(glm::quat(orientation[3], -orientation[0], -orientation[1], orientation[2]));
    tracksPosition = position3 != nullptr;
    position = tracksPosition ? glm::vec3(position3[0], position3[1], -position3[2]) : glm::vec3(0);
}

glm::quat TrackedHeadPose::Read(World&) {
    return rotation;
}

bool TrackedHeadPose::ReadPosition(World&, glm::vec3* offset) {
    if (tracksPosition) *offset = position;
    return tracksPosition;
}

#if defined(__EMSCRIPTEN__)
bool PageOrientation::Available() {
    return EM_ASM_INT({ return Module["deadgazeHead"] && Module["deadgazeHead"].active ? 1 : 0; });
}

// Call only after Available() has returned true, since the fields are read without checking that
// the page's object exists.
glm::quat PageOrientation::Read(World&) {
    const float yaw = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].yaw; }));
    const float pitch = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].pitch; }));
    const float roll = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].roll; }));
    return Euler(std::clamp(pitch, -89.f, 89.f), yaw, roll);
}
#endif

}  // namespace engine
