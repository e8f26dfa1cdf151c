/*
 * Start keeps the camera object it finds, and a trigger entry by an object tagged "Enemy" sets a
 * flag on that object's PlayerControl.
 */
#include "game/player/PlayerHit.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/player/PlayerControl.h"

namespace game {

void PlayerHit::Describe(engine::Type<PlayerHit>& t) {
    t.field("MainCam", &PlayerHit::MainCam);
    t.looksUp("Main Camera");
}

void PlayerHit::Start() {
    engine::GameObject* cam = world().Find("Main Camera");
    // Without this check a missing camera would surface later, in OnTriggerEnter.
    if (!cam) throw engine::SceneFault("no active object named \"Main Camera\"");
    MainCam = cam;
}

void PlayerHit::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().CompareTag("Enemy"))
        MainCam->RequireComponent<PlayerControl>().PlayerKick = true;
}

}  // namespace game
