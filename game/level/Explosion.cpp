/*
 * Collects the colliders within the radius and applies an explosion force to the rigid body beside
 * each one.
 */
#include "game/level/Explosion.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void Explosion::Describe(engine::Type<Explosion>& t) {
    t.field("radius", &Explosion::radius);
    t.field("power", &Explosion::power);
    t.method("ExplosionFired", &Explosion::ExplosionFired);
}

void Explosion::ExplosionFired() {
    Log("Explosion fired");
    const glm::vec3 centre = transform().position();
    auto& physics = world().Service<engine::PhysicsScene>();
    physics.OverlapSphere(centre, radius, inBlast_);
    for (engine::Collider* c : inBlast_) {
        auto* body = c->gameObject().GetComponent<engine::Rigidbody>();
        if (!body) continue;
        // The same centre and radius serve the query and the push, so changing the radius field
        // alters both which bodies are chosen and the force call made on them.
        body->AddExplosionForce(power, centre, radius, kUpwardsModifier, engine::ForceMode::Force);
    }
}

}  // namespace game
