/*
 * Ends a bottle in one of two ways, a timed removal requested at start or a burst on contact,
 * whichever comes first.
 */
#include "game/zombies/BottleExplosion.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

void BottleExplosion::Describe(engine::Type<BottleExplosion>& t) {
    t.field("GlassPref", &BottleExplosion::GlassPref);
}

void BottleExplosion::Start() {
    world().Destroy(gameObject(), kLifetime);
}

void BottleExplosion::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Explosions")) return;
    const engine::Transform& here = transform();
    // The burst takes the bottle's place and rotation before the bottle is destroyed.
    world().Instantiate(GlassPref, here.position(), here.rotation());
    world().Destroy(gameObject());
}

}  // namespace game
