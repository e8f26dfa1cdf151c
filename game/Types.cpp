#include "game/Types.h"

#include "engine/Engine.h"
#include "engine/core/Registry.h"

namespace game {

// One line per subsystem folder, each defined in that folder's Types.cpp.

void RegisterTypes(engine::TypeRegistry& types) {
    engine::RegisterEngineTypes(types);
    RegisterLevelTypes(types);
    RegisterPlayerHealthTypes(types);
    RegisterInteractionTypes(types);
    RegisterEnvironmentTypes(types);
    RegisterZombieTypes(types);
    RegisterAdsTypes(types);
    RegisterMenuTypes(types);
    RegisterPromotionTypes(types);
}

}  // namespace game
