/*
 * Sets up the shared placement for a rewarded video, without the failed-load and
 * leaving-application events, and shows the video on request once it has loaded.
 */
#include "game/ads/AdMobRewardedVideo.h"

#include "game/ads/AdsConfig.h"

namespace game {

AdMobRewardedVideo::AdMobRewardedVideo()
    : AdPlacement({engine::AdKind::RewardedVideo, engine::AdSize::Standard, engine::AdPosition::Top,
                   kTestRewardedVideoUnitId, "targetted ad wideo", false, false},
                  AdsConfig{}.rewardedVideoUnitId) {}

void AdMobRewardedVideo::Describe(engine::Type<AdMobRewardedVideo>& t) {
    t.inherit<AdPlacement>();
    t.method("fireRewardedAd", &AdMobRewardedVideo::fireRewardedAd);
}

void AdMobRewardedVideo::fireRewardedAd() {
    Log("firerewardedAd");
    // The null test comes first because IsLoaded needs an ad object, and none exists before Start.
    if (!ad_ || !sdk().IsLoaded(*ad_)) return;
    Log("TRY to show rewardedAd because is ready");
    sdk().Show(*ad_);
}

}  // namespace game
