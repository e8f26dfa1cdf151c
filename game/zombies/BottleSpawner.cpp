/*
 * Counts frame time up to a limit and then throws a bottle, in one of two modes that share the
 * timer and the throw.
 */
#include "game/zombies/BottleSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void BottleSpawner::Describe(engine::Type<BottleSpawner>& t) {
    t.field("BottlePref", &BottleSpawner::BottlePref);
    t.field("OnZombie", &BottleSpawner::OnZombie);
    t.field("Spawn", &BottleSpawner::Spawn);
    t.field("timeSpawn", &BottleSpawner::timeSpawn);
    t.field("MaxTimeSpawn", &BottleSpawner::MaxTimeSpawn);
    t.field("speed", &BottleSpawner::speed);
}

void BottleSpawner::Update() {
    const float dt = world().time().deltaTime;
    if (!OnZombie) {
        // Keeps a second bottle from leaving if another update comes between the throw and the
        // object's removal.
        if (spawned_) return;
        timeSpawn += dt;
        if (timeSpawn >= MaxTimeSpawn) {
            Throw();
            spawned_ = true;
            world().Destroy(gameObject());
        }
        return;
    }
    timeSpawn += dt;
    if (timeSpawn >= MaxTimeSpawn) {
        // Drawn before the throw, which reads `speed`; the scene's value is overwritten in this
        // mode.
        speed = float(world().random().Int(kLeastForce, kMostForce));
        Throw();
    }
}

void BottleSpawner::Throw() {
    const engine::Transform& here = transform();
    engine::GameObject* bottle = world().Instantiate(BottlePref, here.position(), here.rotation());
    if (!bottle) throw engine::SceneFault("BottlePref made no bottle");
    bottle->RequireComponent<engine::Rigidbody>().AddForce(here.forward() * speed);
    // The overshoot is dropped: with a limit of 2 s and the timer at 2.01 s, the 0.01 s is not
    // carried over.
    timeSpawn = 0;
}

}  // namespace game
