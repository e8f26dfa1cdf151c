#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/level/DistanceDeactivator.h"
#include "game/level/StageManager.h"

namespace game {

void RegisterLevelTypes(engine::TypeRegistry& types) {
    types.Add<StageManager>("StageManager");
    types.Add<DistanceDeactivator>("DistanceDeactivator");
}

}  // namespace game
