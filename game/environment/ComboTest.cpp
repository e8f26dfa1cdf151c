/*
 * Follows the player's gait each frame: the gait picks a target, the body turns toward it about
 * the vertical axis, and the lower spine takes the target's angles.
 */
#include "game/environment/ComboTest.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "game/player/PlayerControl.h"

namespace game {

void ComboTest::Describe(engine::Type<ComboTest>& t) {
    t.field("Parent", &ComboTest::Parent);
    t.field("MainCamera", &ComboTest::MainCamera);
    t.field("target", &ComboTest::target);
    t.field("state", &ComboTest::state);
    t.field("lowerSpine", &ComboTest::lowerSpine);
}

void ComboTest::LateUpdate() {
    state = MainCamera->RequireComponent<PlayerControl>().stateAnim;
    // The sign is tested first, since a negative state cast to size_t would become a huge index.
    if (state < 0 || size_t(state) >= target.size())
        throw engine::SceneFault("target has no entry for gait " + std::to_string(state));
    engine::Transform& aim = target[size_t(state)]->transform();
    engine::Transform& body = Parent->transform();
    glm::quat look = engine::LookRotation(aim.position() - body.position());
    // Slerp needs a share from 0 to 1. A frame of 0.005 s turns half the way; from 0.01 s on the
    // turn completes in one frame.
    float t = std::clamp(world().time().deltaTime * kTurnRate, 0.f, 1.f);
    body.SetRotation(glm::slerp(body.rotation(), look, t));
    // Drops the tilt that a higher or lower target brings in, so the body stays upright.
    body.SetEulerAngles({0, body.eulerAngles().y, 0});
    lowerSpine->transform().SetEulerAngles(aim.eulerAngles());
}

}  // namespace game
