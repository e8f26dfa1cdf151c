/*
 * Enters the ads components in the type registry under the names scene files use. AdPlacement is
 * not entered itself: its constructor is protected, and its fields reach scenes through the four
 * placements that inherit them.
 */
#include "engine/core/Registry.h"
#include "game/Types.h"
#include "game/ads/AdMobBannerBottom.h"
#include "game/ads/AdMobBannerTop.h"
#include "game/ads/AdMobInterstitial.h"
#include "game/ads/AdMobManager.h"
#include "game/ads/AdMobRewardedVideo.h"

namespace game {

void RegisterAdsTypes(engine::TypeRegistry& types) {
    types.Add<AdMobManager>("AdMobManager");
    types.Add<AdMobBannerTop>("AdMobBannerTop");
    types.Add<AdMobBannerBottom>("AdMobBannerBottom");
    types.Add<AdMobInterstitial>("AdMobInterstitial");
    types.Add<AdMobRewardedVideo>("AdMobRewardedVideo");
}

}  // namespace game
