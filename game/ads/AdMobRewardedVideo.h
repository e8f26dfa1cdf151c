// The rewarded video, shown when a button asks for it. Watching it grants nothing: no
// placement listens for the reward.
#pragma once

#include "game/ads/AdPlacement.h"

namespace game {

class AdMobRewardedVideo : public AdPlacement {
  public:
    static void Describe(engine::Type<AdMobRewardedVideo>& t);
    AdMobRewardedVideo();

    void fireRewardedAd();  // bound to a button of the scene
    const std::shared_ptr<engine::Ad>& rewardedAd() const { return ad_; }
};

}  // namespace game
