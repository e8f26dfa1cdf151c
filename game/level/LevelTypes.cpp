/*
 * Adds the level's behaviour types to the engine's type registry, each under a string equal to its
 * class name. The headers are needed in full because Add is instantiated with each class.
 */
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/level/BaseEntranceStones.h"
#include "game/level/CopterBulletsExplosions.h"
#include "game/level/CopterLogic.h"
#include "game/level/DestructibleProps.h"
#include "game/level/DistanceDeactivator.h"
#include "game/level/Explosion.h"
#include "game/level/Info.h"
#include "game/level/KeyItemAdd.h"
#include "game/level/KeyItems.h"
#include "game/level/KeyZone.h"
#include "game/level/LeakFireAfterExplosion.h"
#include "game/level/PowerUp.h"
#include "game/level/StageManager.h"
#include "game/level/TriggererExplosion.h"

namespace game {

// A new behaviour needs its own line here for this function to register it. The strings stand
// apart from the C++ names, so renaming a class leaves its registered name as it was until the
// string is changed too.
void RegisterLevelTypes(engine::TypeRegistry& types) {
    types.Add<StageManager>("StageManager");
    types.Add<DistanceDeactivator>("DistanceDeactivator");
    types.Add<Info>("Info");
    types.Add<KeyItemAdd>("KeyItemAdd");
    types.Add<KeyItems>("KeyItems");
    types.Add<KeyZone>("KeyZone");
    types.Add<BaseEntranceStones>("BaseEntranceStones");
    types.Add<PowerUp>("PowerUp");
    types.Add<Explosion>("Explosion");
    types.Add<TriggererExplosion>("TriggererExplosion");
    types.Add<DestructibleProps>("DestructibleProps");
    types.Add<LeakFireAfterExplosion>("LeakFireAfterExplosion");
    types.Add<CopterLogic>("CopterLogic");
    types.Add<CopterBulletsExplosions>("CopterBulletsExplosions");
}

}  // namespace game
