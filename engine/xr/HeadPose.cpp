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
        yaw = std::fmod(yaw + sensitivity * input->GetAxis("Mouse X"), 360.f);
        pitch = std::clamp(pitch - sensitivity * input->GetAxis("Mouse Y"), -89.f, 89.f);
    }
    return Euler(pitch, yaw, 0.f);
}

glm::quat ScriptedHeadPose::Read(World&) {
    return Euler(pitch, yaw, roll);
}

#if defined(__EMSCRIPTEN__)
bool PageOrientation::Available() {
    return EM_ASM_INT({ return Module["deadgazeHead"] && Module["deadgazeHead"].active ? 1 : 0; });
}

glm::quat PageOrientation::Read(World&) {
    const float yaw = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].yaw; }));
    const float pitch = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].pitch; }));
    const float roll = float(EM_ASM_DOUBLE({ return Module["deadgazeHead"].roll; }));
    return Euler(std::clamp(pitch, -89.f, 89.f), yaw, roll);
}
#endif

}  // namespace engine
