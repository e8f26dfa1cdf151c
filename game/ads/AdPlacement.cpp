/*
 * Carries one ad from configuration to its events. The constructor fills in the default ids, which
 * scene fields can replace; Start reads the test mode, initialises the SDK and calls
 * RequestBanner, which creates the ad, loads it and connects the handlers. The derived classes
 * share ad_ to show or destroy the ad, and OnDestroy cuts the SDK's way back into the object.
 */
#include "game/ads/AdPlacement.h"

#include "engine/ads/Ads.h"
#include "engine/core/World.h"
#include "game/ads/AdMobManager.h"
#include "game/ads/AdsConfig.h"
#include "game/foundation/SettingsKeys.h"

namespace game {

AdPlacement::AdPlacement(Kind kind, std::string unitId)
    : applicationId(AdsConfig{}.applicationId), placemmentId(std::move(unitId)), kind_(kind) {}

void AdPlacement::Describe(engine::Type<AdPlacement>& t) {
    t.field("applicationId", &AdPlacement::applicationId);
    t.field("placemmentId", &AdPlacement::placemmentId);
    t.looksUp("AdMobManager");
}

engine::AdsSdk& AdPlacement::sdk() const {
    return world().Service<engine::Ads>().sdk();
}

// The order matters: isTesting_ must be set before RequestBanner, which picks both the unit and
// the request by it. A scene without an active manager ends here with a SceneFault, before any ad
// is requested.
void AdPlacement::Start() {
    engine::GameObject* manager = world().Find("AdMobManager");
    if (!manager) throw engine::SceneFault("no active object named \"AdMobManager\"");
    AdMobManager = manager;
    // The class name needs its namespace here, as the member AdMobManager hides it inside this
    // class.
    isTesting_ = manager->RequireComponent<game::AdMobManager>().isTesting;
    Log(std::string("test mode ") + (isTesting_ ? "True" : "False"));
    sdk().Initialize(applicationId, nullptr);
    RequestBanner();
}

void AdPlacement::RequestBanner() {
    // In test mode the configured unit id is ignored, even one set by the scene.
    const std::string unitId = isTesting_ ? kind_.testUnitId : placemmentId;
    if (kind_.logsUnitId) Log("Show banner top " + unitId);
    engine::AdsSdk& ads = sdk();
    switch (kind_.kind) {
        case engine::AdKind::Banner:
            ad_ = ads.CreateBanner(unitId, kind_.size, kind_.position);
            break;
        case engine::AdKind::Interstitial:
            ad_ = ads.CreateInterstitial(unitId);
            break;
        case engine::AdKind::RewardedVideo:
            ad_ = ads.CreateRewardedVideo(unitId);
            break;
    }
    // Without an ad object there is nothing to load or listen to; ad_ stays null, which the show
    // and destroy methods of the placements check for.
    if (!ad_) return;

    engine::AdRequest request;
    // Only a stored value of -1 asks for non-personalised ads; with any other value the request
    // goes out without the extra and the placement's own line is logged.
    if (Read(world().settings(), keys::GDPR) == -1)
        request.AddExtra("npa", "1");
    else
        Log(kind_.personalisedLine);
    // A test request names this phone and never carries the non-personalised extra.
    if (isTesting_)
        request = engine::AdRequest{}.AddTestDevice(
            world().Service<engine::Ads>().deviceUniqueIdentifier());

    Log("Load bannner");
    ads.Load(*ad_, request);

    Subscribe(ad_->OnAdLoaded, "HandleOnAdLoaded", &AdPlacement::HandleOnAdLoaded);
    if (kind_.allEvents)
        Subscribe(ad_->OnAdFailedToLoad, "HandleOnAdFailedToLoad",
                  &AdPlacement::HandleOnAdFailedToLoad);
    Subscribe(ad_->OnAdOpening, "HandleOnAdOpened", &AdPlacement::HandleOnAdOpened);
    Subscribe(ad_->OnAdClosed, "HandleOnAdClosed", &AdPlacement::HandleOnAdClosed);
    if (kind_.allEvents)
        Subscribe(ad_->OnAdLeavingApplication, "HandleOnAdLeavingApplication",
                  &AdPlacement::HandleOnAdLeavingApplication);
}

// Each handler runs guarded, so a fault in one is one log line and the SDK carries on.
void AdPlacement::Subscribe(engine::Ad::Handler& event, const char* name,
                            void (AdPlacement::*handler)(engine::Ad&, const engine::AdEventArgs&)) {
    // The closure holds a plain pointer to this placement, so it may be called only while the
    // placement lives; OnDestroy unsubscribes for that reason.
    event = [this, name, handler](engine::Ad& sender, const engine::AdEventArgs& args) {
        world().Guard(*this, name, [&] { (this->*handler)(sender, args); });
    };
}

// The SDK may still hold the ad object; it must not call back into a placement that is gone.
void AdPlacement::OnDestroy() {
    if (ad_) ad_->Unsubscribe();
}

void AdPlacement::HandleOnAdLoaded(engine::Ad&, const engine::AdEventArgs&) {
    Log("HandleAdLoaded event received");
    // Only a banner shows itself on loading; the full-screen kinds wait for their fire method. ad_
    // can be null again once DestroyBanner has run.
    if (kind_.kind == engine::AdKind::Banner && ad_) sdk().Show(*ad_);
}

void AdPlacement::HandleOnAdFailedToLoad(engine::Ad&, const engine::AdEventArgs& args) {
    Log("HandleFailedToReceiveAd event received with message: " + args.message);
}

void AdPlacement::HandleOnAdOpened(engine::Ad&, const engine::AdEventArgs&) {
    Log("HandleAdOpened event received");
}

void AdPlacement::HandleOnAdClosed(engine::Ad&, const engine::AdEventArgs&) {
    Log("HandleAdClosed event received");
}

void AdPlacement::HandleOnAdLeavingApplication(engine::Ad&, const engine::AdEventArgs&) {
    Log("HandleAdLeavingApplication event received");
}

}  // namespace game
