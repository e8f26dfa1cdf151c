// The ad network's ids the placements use: the game's application id and one configured unit
// per placement (the shipped values are the house-ads service's own; a store build puts the
// network account's ids here), and the network's published test units used in test mode.
// A scene may override a placement's ids through its `applicationId` and `placemmentId`.
#pragma once

#include <string>

namespace game {

struct AdsConfig {
    std::string applicationId = "house~deadgaze";
    std::string bannerTopUnitId = "house/deadgaze-banner-top";
    std::string bannerBottomUnitId = "house/deadgaze-banner-bottom";
    std::string interstitialUnitId = "house/deadgaze-interstitial";
    std::string rewardedVideoUnitId = "house/deadgaze-rewarded-video";
};

// The network's test units: real requests that always get a test ad.
inline constexpr const char* kTestBannerUnitId = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kTestInterstitialUnitId = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kTestRewardedVideoUnitId = "ca-app-pub-3940256099942544/5224354917";

}  // namespace game
