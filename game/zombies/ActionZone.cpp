/*
 * Reacts to the player's entry by waking the zombies, disabling its own trigger and then swapping
 * the music on the active rig. Child does the lookups by name and turns a missing object into a
 * scene fault that gives the parent's path.
 */
#include "game/zombies/ActionZone.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/level/StageManager.h"

namespace game {

namespace {

engine::GameObject& Child(const engine::GameObject& parent, std::string_view name) {
    engine::Transform* t = parent.transform().Find(name);
    if (!t)
        throw engine::SceneFault("no child \"" + std::string(name) + "\" under \"" + parent.path() +
                                 "\"");
    return t->gameObject();
}

}  // namespace

void ActionZone::Describe(engine::Type<ActionZone>& t) {
    t.looksUp("StageManager");
    t.looksUpTag("Player");
}

void ActionZone::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    Child(gameObject(), "Zombies").SetActive(true);
    RequireComponent<engine::BoxCollider>().SetEnabled(false);  // the zone fires once
    // Removes the body component alone; the zone's object and its children stay.
    world().Destroy(RequireComponent<engine::Rigidbody>());
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    // The rig is read from StageManager at the moment of entry, so the music changes on whichever
    // rig is active then.
    const engine::GameObject& rig = *stage->RequireComponent<StageManager>().ActivePlayer;
    Child(rig, "BGMusic1").SetActive(false);
    Child(rig, "BGMusic2").SetActive(true);
}

}  // namespace game
