// What the four ad placements share: on start each finds the scene's "AdMobManager", copies
// its test mode, initialises the SDK with the application id and requests its one ad for
// this scene load; its handlers log the ad's events. A failed load is only logged and
// nothing is requested again until the scene loads afresh.
//
// The twins (AdMobBannerTop, AdMobBannerBottom, AdMobInterstitial, AdMobRewardedVideo)
// differ only by their ad kind, test unit, log line and the events they hear.
#pragma once

#include <memory>
#include <string>

#include "engine/ads/AdsSdk.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace game {

class AdPlacement : public engine::Behaviour {
  public:
    static void Describe(engine::Type<AdPlacement>& t);

    engine::ObjectRef AdMobManager;  // the scene's "AdMobManager", found on start
    std::string applicationId;       // the configured application id
    std::string placemmentId;        // the configured unit id

    void Start() override;
    void OnDestroy() override;

    void HandleOnAdLoaded(engine::Ad& sender, const engine::AdEventArgs& args);
    void HandleOnAdFailedToLoad(engine::Ad& sender, const engine::AdEventArgs& args);
    void HandleOnAdOpened(engine::Ad& sender, const engine::AdEventArgs& args);
    void HandleOnAdClosed(engine::Ad& sender, const engine::AdEventArgs& args);
    void HandleOnAdLeavingApplication(engine::Ad& sender, const engine::AdEventArgs& args);

  protected:
    struct Kind {
        engine::AdKind kind;
        engine::AdSize size;
        engine::AdPosition position;
        const char* testUnitId;
        const char* personalisedLine;  // logged for a request that may be personalised
        bool logsUnitId;               // the top banner names the unit it asks
        bool allEvents;                // the rewarded video hears loaded, opening and closed
    };
    AdPlacement(Kind kind, std::string unitId);

    void RequestBanner();
    engine::AdsSdk& sdk() const;

    std::shared_ptr<engine::Ad> ad_;  // the SDK's ad object; this placement owns it
    bool isTesting_ = false;

  private:
    void Subscribe(engine::Ad::Handler& event, const char* name,
                   void (AdPlacement::*handler)(engine::Ad&, const engine::AdEventArgs&));
    Kind kind_;
};

}  // namespace game
