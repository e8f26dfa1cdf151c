/*
 * Adds the menu's promotion, link and bundle-loading behaviours to the registry passed in, each
 * under its class name; the calls do not depend on one another.
 */
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/promotion/AssetsLoading.h"
#include "game/promotion/MoreAssets.h"
#include "game/promotion/MoreGames.h"
#include "game/promotion/OtherGames.h"
#include "game/promotion/PromotionButton.h"
#include "game/promotion/RateIt.h"

namespace game {

void RegisterPromotionTypes(engine::TypeRegistry& types) {
    types.Add<PromotionButton>("PromotionButton");
    types.Add<MoreGames>("MoreGames");
    types.Add<OtherGames>("OtherGames");
    types.Add<RateIt>("RateIt");
    types.Add<AssetsLoading>("AssetsLoading");
    types.Add<MoreAssets>("MoreAssets");
}

}  // namespace game
