/*
 * Turns a trigger contact with the tagged ground into one unrotated clone of the burst, and logs
 * each contact before the tag is looked at.
 */
#include "game/zombies/BigZombieHammerHit.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

void BigZombieHammerHit::Describe(engine::Type<BigZombieHammerHit>& t) {
    t.field("myPrefab", &BigZombieHammerHit::myPrefab);
}

void BigZombieHammerHit::OnTriggerEnter(engine::Collider& other) {
    Log("hammer collided with " + other.ToString());
    if (!other.gameObject().CompareTag("ExplosivePlane")) return;
    const glm::vec3 hammer = transform().position();
    const glm::vec3 ground = other.transform().position();
    // The height is a constant, so neither object's own y matters.
    world().Instantiate(myPrefab, {hammer.x, kBurstHeight, ground.z}, glm::quat(1, 0, 0, 0));
}

}  // namespace game
