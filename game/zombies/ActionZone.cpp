/*
 * Spends a one-shot trigger on the first collider tagged "Player", waking the zone's child
 * "Zombies" and then swapping two music objects on the rig that StageManager holds.
 */
#include "game/zombies/ActionZone.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/level/StageManager.h"

namespace game {

void ActionZone::Describe(engine::Type<ActionZone>& t) {
    t.looksUp("StageManager");
    t.looksUpTag("Player");
}

void ActionZone::OnTriggerEnter(engine::Collider& other) {
    // Anything else that enters leaves before a change is made, so the zone stays armed.
    if (!other.gameObject().CompareTag("Player")) return;
    transform().Require("Zombies").gameObject().SetActive(true);
    RequireComponent<engine::BoxCollider>().SetEnabled(false);  // the zone fires once
    world().Destroy(RequireComponent<engine::Rigidbody>());
    // Looked up on entry, so the music follows whichever rig is active then.
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    const engine::GameObject& rig = *stage->RequireComponent<StageManager>().ActivePlayer;
    rig.transform().Require("BGMusic1").gameObject().SetActive(false);
    rig.transform().Require("BGMusic2").gameObject().SetActive(true);
}

}  // namespace game
