#include "game/ads/AdMobBannerBottom.h"

#include "game/ads/AdsConfig.h"

namespace game {

AdMobBannerBottom::AdMobBannerBottom()
    : AdPlacement({engine::AdKind::Banner, engine::AdSize::Smart, engine::AdPosition::Bottom,
                   kTestBannerUnitId, "targetted ad banner bottom", false, true},
                  AdsConfig{}.bannerBottomUnitId) {}

void AdMobBannerBottom::Describe(engine::Type<AdMobBannerBottom>& t) {
    t.inherit<AdPlacement>();
    t.method("DestroyBanner", &AdMobBannerBottom::DestroyBanner);
}

// Before its start there is no banner yet, and a second call finds it gone: both do nothing.
void AdMobBannerBottom::DestroyBanner() {
    if (!ad_) return;
    sdk().Destroy(*ad_);
    ad_->Unsubscribe();
    ad_.reset();
}

}  // namespace game
