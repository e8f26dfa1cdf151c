/*
 * Hands the explosives to the active player's rig by setting the flag on its KeyItems, then
 * destroys the item's parent holder.
 */
#include "game/level/KeyItemAdd.h"

#include "engine/core/World.h"
#include "game/level/KeyItems.h"
#include "game/level/StageManager.h"

namespace game {

void KeyItemAdd::Describe(engine::Type<KeyItemAdd>& t) {
    t.field("explosives", &KeyItemAdd::explosives);
    t.field("Player", &KeyItemAdd::Player);
    t.method("addKeyItem", &KeyItemAdd::addKeyItem);
    t.looksUp("StageManager");
}

void KeyItemAdd::addKeyItem() {
    if (!explosives) return;
    Player = &ActivePlayerOf(world());
    Player->RequireComponent<KeyItems>().Explosives = true;
    Log("added explosives");
    // The item is its parent: the model and this collider under one holder.
    engine::Transform* item = transform().parent();
    // The flag is already set by now, so an item without a holder still gives the explosives
    // before the fault is raised.
    if (!item) throw engine::SceneFault("a key item needs a parent holder to remove");
    world().Destroy(item->gameObject());
}

}  // namespace game
