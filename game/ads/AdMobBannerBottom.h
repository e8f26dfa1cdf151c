// The banner at the bottom of the screen, as wide as the screen (the SDK's smart size). It
// shows as soon as it has loaded and goes when the player starts to play (DestroyBanner).
#pragma once

#include "game/ads/AdPlacement.h"

namespace game {

class AdMobBannerBottom : public AdPlacement {
  public:
    static void Describe(engine::Type<AdMobBannerBottom>& t);
    AdMobBannerBottom();

    void DestroyBanner();
    const std::shared_ptr<engine::Ad>& bannerView() const { return ad_; }
};

}  // namespace game
