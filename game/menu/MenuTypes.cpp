/*
 * Adds the two menu behaviours to the type registry under their class names.
 */
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/menu/Consent.h"
#include "game/menu/SetGraphic.h"

namespace game {

void RegisterMenuTypes(engine::TypeRegistry& types) {
    types.Add<SetGraphic>("SetGraphic");
    types.Add<Consent>("Consent");
}

}  // namespace game
