/*
 * Each physics step builds the rotation that faces the target and slerps part of the way to it;
 * the boss's aim is first offset and flattened.
 */
#include "game/zombies/SmoothLookAT.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void SmoothLookAT::Describe(engine::Type<SmoothLookAT>& t) {
    t.field("targetObj", &SmoothLookAT::targetObj);
    t.field("speed", &SmoothLookAT::speed);
    t.field("BigZombie", &SmoothLookAT::BigZombie);
    t.field("copter", &SmoothLookAT::copter);
    t.field("ch_idx", &SmoothLookAT::ch_idx);
    t.field("GO_Name", &SmoothLookAT::GO_Name);
}

void SmoothLookAT::Start() {
    if (!copter) targetObj = world().Find(GO_Name);
}

void SmoothLookAT::FixedUpdate() {
    if (!BigZombie && !targetObj) return;
    engine::Transform& self = transform();
    const glm::vec3 toTarget = targetObj->transform().position() - self.position();
    glm::quat aim = engine::LookRotation(toTarget);
    if (BigZombie) {
        aim = aim * engine::AngleAxis(kBossHeadingOffset, {0, 1, 0});
        aim.x = 0;  // only the heading stays
        aim.z = 0;
        // Clearing x and z can leave less than unit length, so the rest is scaled back; if nothing
        // is left, the identity avoids a division by zero.
        const float length = glm::length(aim);
        aim = length > 0 ? aim / length : glm::quat(1, 0, 0, 0);
    }
    // With a step of 0.02 s and a speed of 5 the factor is 0.1; the clamp keeps a high speed from
    // overshooting the aim.
    const float factor = std::clamp(world().time().fixedDeltaTime * float(speed), 0.f, 1.f);
    self.SetRotation(glm::slerp(self.rotation(), aim, factor));
}

}  // namespace game
