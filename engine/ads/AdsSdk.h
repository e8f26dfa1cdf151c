// What the game's ad placements need of a mobile ads SDK: initialise it, build a request,
// make banner, interstitial and rewarded-video ad objects, load them in the background,
// ask whether one is loaded, show and destroy them, and hear their events.
//
// An Ad is owned by the placement that made it (a shared_ptr); the SDK keeps only weak
// references, so a placement that goes with its scene hears nothing more. Events reach the
// handlers on the main thread only, whatever thread the SDK itself works on (see
// MainThreadQueue.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class AdKind { Banner, Interstitial, RewardedVideo };
enum class AdSize { Standard, Smart };  // smart: the full width of the screen
enum class AdPosition { Top, Bottom };

// A load request: the named extras the network reads (such as "npa" = "1" for a
// non-personalised ad) and the devices that get the network's test ads.
struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;
    std::vector<std::string> testDevices;

    AdRequest& AddExtra(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    AdRequest& AddTestDevice(std::string id) {
        testDevices.push_back(std::move(id));
        return *this;
    }
    // The value of an extra; null when the request does not carry it.
    const std::string* Extra(std::string_view key) const {
        for (const auto& [k, v] : extras)
            if (k == key) return &v;
        return nullptr;
    }
};

enum class AdEvent { Loaded, FailedToLoad, Opening, Closed, LeavingApplication };

struct AdEventArgs {
    std::string message;  // why a load failed; empty for the other events
};

class Ad : public std::enable_shared_from_this<Ad> {
  public:
    // The sender is the ad object itself.
    using Handler = std::function<void(Ad& sender, const AdEventArgs& args)>;

    Ad(AdKind kind, std::string unitId, AdSize size = AdSize::Standard,
       AdPosition position = AdPosition::Top)
        : kind_(kind), unitId_(std::move(unitId)), size_(size), position_(position) {}
    virtual ~Ad() = default;
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    AdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    // One handler per event: the owning placement's.
    Handler OnAdLoaded;
    Handler OnAdFailedToLoad;
    Handler OnAdOpening;
    Handler OnAdClosed;
    Handler OnAdLeavingApplication;

    // Calls the event's handler, when one is subscribed. Main thread only.
    void Raise(AdEvent event, const AdEventArgs& args = {});
    // Forgets every handler (the owner is going).
    void Unsubscribe();

  private:
    AdKind kind_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
};

const char* AdEventName(AdEvent event);

class AdsSdk {
  public:
    virtual ~AdsSdk() = default;

    // With an application id, or with none (the one the app is configured with) and a
    // callback for when the SDK is ready; either may be empty. Nothing waits for it.
    virtual void Initialize(const std::string& applicationId, std::function<void()> onComplete) = 0;

    virtual std::shared_ptr<Ad> CreateBanner(const std::string& unitId, AdSize size,
                                             AdPosition position) = 0;
    virtual std::shared_ptr<Ad> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<Ad> CreateRewardedVideo(const std::string& unitId) = 0;

    // Starts loading and returns at once; the ad later raises Loaded or FailedToLoad.
    virtual void Load(Ad& ad, const AdRequest& request) = 0;
    // True once an interstitial or rewarded video can be shown (a shown one is used up).
    virtual bool IsLoaded(const Ad& ad) const = 0;
    // A loaded banner goes on the screen; a loaded full-screen ad covers it and raises
    // Opening, then Closed when it goes. An ad that is not loaded is not shown.
    virtual void Show(Ad& ad) = 0;
    // Takes the ad off the screen and frees it: no more events.
    virtual void Destroy(Ad& ad) = 0;

    // True while an interstitial or rewarded video covers the screen: the game under it is
    // paused, as a phone's game is while the network's full-screen view shows.
    virtual bool CoversScreen() const { return false; }

    // The main thread's turn once a frame (the frame's unscaled time): due events are raised.
    virtual void Pump(float /*unscaledDt*/) {}
};

}  // namespace engine
