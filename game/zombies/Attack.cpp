#include "game/zombies/Attack.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"

namespace game {

void Attack::Update() {
    const uint32_t everyLayerBut8 = ~(1u << 8);
    const auto hit = world().Service<engine::PhysicsScene>().Raycast(
        transform().position(), transform().forward(), std::numeric_limits<float>::infinity(),
        everyLayerBut8);
    // The editor's red and green debug rays have no counterpart here: the log tells it all.
    if (hit) {
        Log("Did Hit");
        Log("hit " + hit->collider->ToString());
    } else {
        Log("Did not Hit");
    }
}

}  // namespace game
