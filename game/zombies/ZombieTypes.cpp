// The zombie subsystem's behaviours, registered under the names scene files use.
#include "engine/core/Registry.h"
#include "game/zombies/ActionZone.h"
#include "game/zombies/AnimationSpeeds.h"
#include "game/zombies/Attack.h"
#include "game/zombies/BigZombieHammerHit.h"
#include "game/zombies/BottleExplosion.h"
#include "game/zombies/BottleSpawner.h"
#include "game/zombies/FinalBoss.h"
#include "game/zombies/FinalBossLife.h"
#include "game/zombies/HammerExpolosionParticles.h"
#include "game/zombies/SmoothLookAT.h"
#include "game/zombies/Spawner.h"
#include "game/zombies/ZombieBottleLookBone.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

// Ties each behaviour class to the string key that scene data looks it up by. The keys are plain
// literals, separate from the C++ names, so renaming a class here leaves its key alone, while
// changing a key cuts off scenes that still use the old one. That holds for odd spellings too,
// such as HammerExpolosionParticles and SmoothLookAT. A new behaviour needs its header included
// above and its own line here.
void RegisterZombieTypes(engine::TypeRegistry& types) {
    types.Add<ZombieLogic>("ZombieLogic");
    types.Add<ZombieLife>("ZombieLife");
    types.Add<AnimationSpeeds>("AnimationSpeeds");
    types.Add<Attack>("Attack");
    types.Add<Spawner>("Spawner");
    types.Add<ActionZone>("ActionZone");
    types.Add<BottleSpawner>("BottleSpawner");
    types.Add<BottleExplosion>("BottleExplosion");
    types.Add<ZombieBottleLookBone>("ZombieBottleLookBone");
    types.Add<FinalBoss>("FinalBoss");
    types.Add<FinalBossLife>("FinalBossLife");
    types.Add<BigZombieHammerHit>("BigZombieHammerHit");
    types.Add<HammerExpolosionParticles>("HammerExpolosionParticles");
    types.Add<SmoothLookAT>("SmoothLookAT");
}

}  // namespace game
