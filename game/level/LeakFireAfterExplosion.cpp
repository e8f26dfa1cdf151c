#include "game/level/LeakFireAfterExplosion.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace game {

void LeakFireAfterExplosion::Describe(engine::Type<LeakFireAfterExplosion>& t) {
    t.field("FirePref", &LeakFireAfterExplosion::FirePref);
    t.field("ExploSounds", &LeakFireAfterExplosion::ExploSounds);
    t.field("SpawnLeakFire", &LeakFireAfterExplosion::SpawnLeakFire);
}

void LeakFireAfterExplosion::Start() {
    // The removal is asked for first, so an effect with broken data does not linger.
    world().Destroy(gameObject(), kLifetime);
    if (ExploSounds.empty()) throw engine::SceneFault("ExploSounds is empty");
    idSound_ = world().random().Int(0, int(ExploSounds.size()) - 1);
    if (SpawnLeakFire)
        world().Instantiate(FirePref, transform().position(), transform().rotation());
    RequireComponent<engine::AudioSource>().PlayOneShot(ExploSounds[size_t(idSound_)], 1);
}

}  // namespace game
