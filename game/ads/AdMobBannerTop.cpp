#include "game/ads/AdMobBannerTop.h"

#include "game/ads/AdsConfig.h"

namespace game {

AdMobBannerTop::AdMobBannerTop()
    : AdPlacement({engine::AdKind::Banner, engine::AdSize::Standard, engine::AdPosition::Top,
                   kTestBannerUnitId, "targetted ad banner top", true, true},
                  AdsConfig{}.bannerTopUnitId) {}

void AdMobBannerTop::Describe(engine::Type<AdMobBannerTop>& t) {
    t.inherit<AdPlacement>();
    t.method("DestroyBanner", &AdMobBannerTop::DestroyBanner);
}

// Before its start there is no banner yet, and a second call finds it gone: both do nothing.
void AdMobBannerTop::DestroyBanner() {
    if (!ad_) return;
    sdk().Destroy(*ad_);
    ad_->Unsubscribe();
    ad_.reset();
}

}  // namespace game
