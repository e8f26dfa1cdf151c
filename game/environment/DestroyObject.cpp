/*
 * Removes its object by one of two routes: a plain object is scheduled on start, while a particle
 * object is timed in Update, stopped and then scheduled.
 */
#include "game/environment/DestroyObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void DestroyObject::Describe(engine::Type<DestroyObject>& t) {
    t.field("TimeDestroy", &DestroyObject::TimeDestroy);
    t.field("MaxTimeParticle", &DestroyObject::MaxTimeParticle);
    t.field("isParticle", &DestroyObject::isParticle);
    t.field("Particle", &DestroyObject::Particle);
}

void DestroyObject::Start() {
    if (!isParticle) world().Destroy(gameObject(), TimeDestroy);
}

void DestroyObject::Update() {
    TimeDestroyParticle += world().time().deltaTime;
    // With MaxTimeParticle 2 and TimeDestroy 1, emission stops about 2 s after start and the
    // object goes about 1 s later. Particle is used only past this test, so plain objects can
    // leave it unset.
    if (TimeDestroyParticle < MaxTimeParticle || !isParticle) return;
    Particle->RequireComponent<engine::ParticleSystem>().Stop();
    if (!removalAsked_) world().Destroy(gameObject(), TimeDestroy);
    removalAsked_ = true;
}

}  // namespace game
