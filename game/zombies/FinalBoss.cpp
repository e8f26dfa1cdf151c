/*
 * Switches on the object its reference holds, once, when this component starts.
 */
#include "game/zombies/FinalBoss.h"

#include "engine/core/GameObject.h"

namespace game {

void FinalBoss::Describe(engine::Type<FinalBoss>& t) {
    t.field("BigZombie", &FinalBoss::BigZombie);
}

void FinalBoss::Start() {
    BigZombie->SetActive(true);
}

}  // namespace game
