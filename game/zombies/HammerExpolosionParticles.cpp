/*
 * Start runs the sequence by the name that Describe registers, so the two strings must match; it
 * waits, then destroys its own object.
 */
#include "game/zombies/HammerExpolosionParticles.h"

#include "engine/core/World.h"

namespace game {

void HammerExpolosionParticles::Describe(engine::Type<HammerExpolosionParticles>& t) {
    t.sequence("Destroy", &HammerExpolosionParticles::Destroy);
}

void HammerExpolosionParticles::Start() {
    StartSequence("Destroy");
}

engine::Sequence HammerExpolosionParticles::Destroy() {
    co_await engine::Seconds(kLifetime);
    world().Destroy(gameObject());
}

}  // namespace game
