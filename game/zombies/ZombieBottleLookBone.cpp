/*
 * Copies the target's Euler angles onto the spine in LateUpdate, so this rotation replaces the one
 * the frame has given it.
 */
#include "game/zombies/ZombieBottleLookBone.h"

#include "engine/core/GameObject.h"

namespace game {

void ZombieBottleLookBone::Describe(engine::Type<ZombieBottleLookBone>& t) {
    t.field("targetLook", &ZombieBottleLookBone::targetLook);
    t.field("lowerSpine", &ZombieBottleLookBone::lowerSpine);
}

void ZombieBottleLookBone::LateUpdate() {
    lowerSpine->transform().SetEulerAngles(targetLook->transform().eulerAngles());
}

}  // namespace game
