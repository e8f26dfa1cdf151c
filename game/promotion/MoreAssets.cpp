/*
 * The object is marked to survive scene loads when Start runs; the two references are just
 * described.
 */
#include "game/promotion/MoreAssets.h"

#include "engine/core/World.h"

namespace game {

void MoreAssets::Describe(engine::Type<MoreAssets>& t) {
    t.field("RegularSkybox", &MoreAssets::RegularSkybox);
    t.field("GaiaObjects", &MoreAssets::GaiaObjects);
}

void MoreAssets::Start() {
    world().DontDestroyOnLoad(gameObject());
}

}  // namespace game
