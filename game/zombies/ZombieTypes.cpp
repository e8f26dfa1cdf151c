// The zombie subsystem's behaviours, registered under the names scene files use.
#include "engine/core/Registry.h"
#include "game/zombies/ActionZone.h"
#include "game/zombies/AnimationSpeeds.h"
#include "game/zombies/Attack.h"
#include "game/zombies/Spawner.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

namespace game {

void RegisterZombieTypes(engine::TypeRegistry& types) {
    types.Add<ZombieLogic>("ZombieLogic");
    types.Add<ZombieLife>("ZombieLife");
    types.Add<AnimationSpeeds>("AnimationSpeeds");
    types.Add<Attack>("Attack");
    types.Add<Spawner>("Spawner");
    types.Add<ActionZone>("ActionZone");
}

}  // namespace game
