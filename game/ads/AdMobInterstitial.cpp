/*
 * Sets up the shared placement for a full-screen ad and shows that ad on request. The base class
 * requests the ad on start; fireInterstitial only presents what has loaded by then.
 */
#include "game/ads/AdMobInterstitial.h"

#include "game/ads/AdsConfig.h"

namespace game {

AdMobInterstitial::AdMobInterstitial()
    : AdPlacement({engine::AdKind::Interstitial, engine::AdSize::Standard, engine::AdPosition::Top,
                   kTestInterstitialUnitId, "targetted ad interstitial", false, true},
                  AdsConfig{}.interstitialUnitId) {}

void AdMobInterstitial::Describe(engine::Type<AdMobInterstitial>& t) {
    t.inherit<AdPlacement>();
    t.method("fireInterstitial", &AdMobInterstitial::fireInterstitial);
}

void AdMobInterstitial::fireInterstitial() {
    Log("fireInterstitial");
    // ad_ stays null until Start has requested the ad, so it is tested before the SDK is asked
    // about it.
    if (!ad_ || !sdk().IsLoaded(*ad_)) return;
    Log("TRY to show interstitial because is ready");
    sdk().Show(*ad_);
}

}  // namespace game
