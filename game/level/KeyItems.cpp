/*
 * Describes the carried-explosives flag to the engine as a named field.
 */
#include "game/level/KeyItems.h"

namespace game {

void KeyItems::Describe(engine::Type<KeyItems>& t) {
    t.field("Explosives", &KeyItems::Explosives);
}

}  // namespace game
