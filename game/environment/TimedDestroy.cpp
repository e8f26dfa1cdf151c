/*
 * Start launches a timed sequence that waits, then destroys the whole object, not just this
 * behaviour.
 */
#include "game/environment/TimedDestroy.h"

#include "engine/core/World.h"

namespace game {

void TimedDestroy::Describe(engine::Type<TimedDestroy>& t) {
    t.field("destroyTime", &TimedDestroy::destroyTime);
    t.sequence("DestroyThis", &TimedDestroy::DestroyThis);
}

void TimedDestroy::Start() {
    // The string must match the name registered in Describe.
    StartSequence("DestroyThis");
}

engine::Sequence TimedDestroy::DestroyThis() {
    co_await engine::Seconds(destroyTime);
    world().Destroy(gameObject());
}

}  // namespace game
