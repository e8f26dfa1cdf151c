// The full-screen ad shown just before a scene change, on the object "AdMobInterstitial"
// that the menu and the level controller find by name; fireInterstitial shows it when it has
// loaded and returns at once either way, so the scene change goes ahead.
#pragma once

#include "game/ads/AdPlacement.h"

namespace game {

class AdMobInterstitial : public AdPlacement {
  public:
    static void Describe(engine::Type<AdMobInterstitial>& t);
    AdMobInterstitial();

    // Bound by name: the level controller and the menu call it through the registry.
    void fireInterstitial();
    const std::shared_ptr<engine::Ad>& interstitial() const { return ad_; }
};

}  // namespace game
