/*
 * Aims afresh at the target's current position in every Update, keeping nothing between frames.
 */
#include "game/environment/LookAt.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void LookAt::Describe(engine::Type<LookAt>& t) {
    t.field("target", &LookAt::target);
}

void LookAt::Update() {
    transform().LookAt(target->transform());
}

}  // namespace game
