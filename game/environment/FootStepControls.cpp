/*
 * Passes the zone's floor kind to the PlayerControl on the object found in Start, through one
 * shared helper for both trigger events.
 */
#include "game/environment/FootStepControls.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/player/PlayerControl.h"

namespace game {

void FootStepControls::Describe(engine::Type<FootStepControls>& t) {
    t.field("FloorZoneType", &FootStepControls::FloorZoneType);
    t.looksUp("Main Camera");
    t.looksUpTag("Player");
}

void FootStepControls::Start() {
    MainCam = world().Find("Main Camera");
}

void FootStepControls::OnTriggerEnter(engine::Collider& other) {
    Tell(other);
}

// Telling again during the stay matters where zones overlap: after the player leaves one, the zone
// still around them sets its own kind again.
void FootStepControls::OnTriggerStay(engine::Collider& other) {
    Tell(other);
}

void FootStepControls::Tell(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    MainCam->RequireComponent<PlayerControl>().FloorZoneType = FloorZoneType;
}

}  // namespace game
