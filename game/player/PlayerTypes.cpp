/*
 * Adds the player's health, shooting and hit-feedback behaviours to the registry it is given, each
 * under a string equal to its class name.
 */
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/player/BloodCanvas.h"
#include "game/player/CameraShake.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerHit.h"
#include "game/player/PlayerHitEffect.h"
#include "game/player/Shooting.h"

namespace game {

void RegisterPlayerHealthTypes(engine::TypeRegistry& types) {
    // The strings are plain literals, so renaming a class does not rename its entry.
    types.Add<PlayerHealth>("PlayerHealth");
    types.Add<PlayerHit>("PlayerHit");
    types.Add<MyShooting>("MyShooting");
    types.Add<Shooting>("Shooting");
    types.Add<CameraShake>("CameraShake");
    types.Add<BloodCanvas>("BloodCanvas");
    types.Add<PlayerHitEffect>("PlayerHitEffect");
}

}  // namespace game
