/*
 * LateUpdate decides when a flash may start and the timed sequence plays it; the two share
 * `light`, which is false while a flash or its rest runs.
 */
#include "game/environment/ThunderStrike.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/environment/FPSDisplay.h"

namespace game {

void ThunderStrike::Describe(engine::Type<ThunderStrike>& t) {
    t.field("ThunderLight", &ThunderStrike::ThunderLight);
    t.field("Player", &ThunderStrike::Player);
    t.field("ready", &ThunderStrike::ready);
    t.sequence("lighting", &ThunderStrike::lighting);
}

void ThunderStrike::LateUpdate() {
    if (!ready || RequireComponent<FPSDisplay>().avgFrameRate <= 8 || !light) return;
    // Cleared before the sequence starts, so later frames cannot start a second one over it. It
    // comes back after 3 x 0.25 + 5 = 5.75 s.
    light = false;
    StartSequence("lighting");
}

engine::Sequence ThunderStrike::lighting() {
    ThunderLight->SetActive(true);
    co_await engine::Seconds(0.25);
    ThunderLight->SetActive(false);
    co_await engine::Seconds(0.25);
    ThunderLight->SetActive(true);
    co_await engine::Seconds(0.25);
    ThunderLight->SetActive(false);
    co_await engine::Seconds(5);
    light = true;
}

}  // namespace game
