/*
 * On start, schedules its own object for removal after the configured delay.
 */
#include "game/environment/Destroy.h"

#include "engine/core/World.h"

namespace game {

void Destroy::Describe(engine::Type<Destroy>& t) {
    t.field("TimeDestroy", &Destroy::TimeDestroy);
}

void Destroy::Start() {
    world().Destroy(gameObject(), TimeDestroy);
}

}  // namespace game
