// The banner at the top of the screen, at the SDK's standard size. It shows as soon as it
// has loaded and goes when the player starts to play (DestroyBanner).
#pragma once

#include "game/ads/AdPlacement.h"

namespace game {

class AdMobBannerTop : public AdPlacement {
  public:
    static void Describe(engine::Type<AdMobBannerTop>& t);
    AdMobBannerTop();

    void DestroyBanner();
    const std::shared_ptr<engine::Ad>& bannerView() const { return ad_; }
};

}  // namespace game
