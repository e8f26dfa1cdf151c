// The local house-ads service: the ads SDK on a platform without the mobile network's SDK.
// It shows the game's own ads with nothing to fetch: a load ends after a short delay on the
// world's unscaled clock (or fails with a set message: tests, an offline run), banners are
// strips at the top or bottom of the flat screen, and an interstitial or rewarded video is
// a full-screen panel that closes by itself after a few seconds or on a touch, raising
// Opening then Closed. A touch on a banner opens it as a click-through would: Opening,
// LeavingApplication, Closed (there is no store page to leave for). The strips and panels are
// screen-space canvases drawn above everything, kept across scene changes like a real SDK's
// overlay.
//
// The load is a timer rather than a thread: nothing is fetched, a timer is deterministic for
// tests, and the events still pass through the main-thread queue as a threaded SDK's would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdsSdk.h"
#include "engine/ads/MainThreadQueue.h"
#include "engine/core/Ref.h"

namespace engine {

class World;
class GameObject;

struct HouseAdsConfig {
    float loadSeconds = 1.0f;  // how long a load takes
    std::string failure;       // when set, every load fails with this message
    float showSeconds = 5.0f;  // a full-screen ad closes by itself after this long
    int sortingOrder = 30000;  // above the game's own canvases
};

class HouseAds : public AdsSdk {
  public:
    explicit HouseAds(World& world, HouseAdsConfig config = {});
    ~HouseAds() override;

    HouseAdsConfig config;

    void Initialize(const std::string& applicationId, std::function<void()> onComplete) override;
    std::shared_ptr<Ad> CreateBanner(const std::string& unitId, AdSize size,
                                     AdPosition position) override;
    std::shared_ptr<Ad> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<Ad> CreateRewardedVideo(const std::string& unitId) override;
    void Load(Ad& ad, const AdRequest& request) override;
    bool IsLoaded(const Ad& ad) const override;
    void Show(Ad& ad) override;
    void Destroy(Ad& ad) override;
    bool CoversScreen() const override;
    void Pump(float unscaledDt) override;

    // The strip or panel on screen for an ad; null when it shows nothing.
    GameObject* overlay(const Ad& ad) const;
    const std::string& applicationId() const { return applicationId_; }

  private:
    enum class State { Idle, Loading, Loaded, Failed, Showing, Done };
    struct Entry {
        std::weak_ptr<Ad> ad;
        const Ad* key = nullptr;  // compared only while `ad` is alive
        AdKind kind = AdKind::Banner;
        State state = State::Idle;
        float timer = 0;          // to the end of the load, or of the show
        int64_t shownFrame = -1;  // the touch that showed a panel does not close it
        ObjectRef overlay;
        ObjectRef countdown;  // the panel's "closes in" label
        ObjectRef strip;      // a banner's strip, which a touch opens
        float textScale = 0;  // the panel's lines at this multiple of their flat-screen size
    };
    Entry* Find(const Ad& ad);
    const Entry* Find(const Ad& ad) const;
    std::shared_ptr<Ad> Track(std::shared_ptr<Ad> ad);
    void ShowBanner(Entry& e, const Ad& ad);
    void ShowPanel(Entry& e, const Ad& ad);
    void FitPanel(Entry& e);
    void RunPanel(Entry& e, const std::shared_ptr<Ad>& ad, float dt, bool touched);
    void RemoveOverlay(Entry& e);

    World& world_;
    MainThreadQueue queue_;
    std::vector<Entry> entries_;
    std::string applicationId_;
};

}  // namespace engine
