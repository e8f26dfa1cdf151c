// The ad placements against a recording stand-in of the ads SDK (what each placement asks
// for, by consent and test mode, and how it answers the SDK's events), then once against the
// local house-ads service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "engine/ads/Ads.h"
#include "engine/ads/HouseAds.h"
#include "engine/core/World.h"
#include "game/Types.h"
#include "game/ads/AdMobBannerBottom.h"
#include "game/ads/AdMobBannerTop.h"
#include "game/ads/AdMobInterstitial.h"
#include "game/ads/AdMobManager.h"
#include "game/ads/AdMobRewardedVideo.h"
#include "game/ads/AdsConfig.h"
#include "game/foundation/SettingsKeys.h"

namespace {

using engine::Ad;
using engine::AdEvent;
using engine::AdKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Records every call; the test raises the events and says which ads have loaded.
class RecordingSdk : public engine::AdsSdk {
  public:
    // Keeps whether a callback was passed, not the callback itself, so a test can tell the
    // manager's call from a placement's without anything being run later.
    struct Init {
        std::string applicationId;
        bool callback;
    };
    // The ad is held by address, for comparing with the one a placement owns. The request is
    // copied, so a test can read it after the caller's own has gone.
    struct LoadCall {
        Ad* ad;
        engine::AdRequest request;
    };
    std::vector<Init> inits;
    // Holding a shared reference to every ad made keeps the raw pointers in the other lists valid,
    // and stops a new ad from reusing the address of an old one while this SDK lives.
    std::vector<std::shared_ptr<Ad>> made;
    std::vector<LoadCall> loads;
    std::vector<Ad*> shown, destroyed;
    // Filled by the tests, unlike the lists above: an ad counts as loaded from the moment its
    // address is pushed here, whether or not its Loaded event was raised.
    std::vector<const Ad*> loaded;

    // The callback is noted and never run, so nothing in these tests may depend on the SDK
    // reporting that it is ready.
    void Initialize(const std::string& id, std::function<void()> done) override {
        inits.push_back({id, bool(done)});
    }
    std::shared_ptr<Ad> CreateBanner(const std::string& unit, engine::AdSize size,
                                     engine::AdPosition position) override {
        return Keep(std::make_shared<Ad>(AdKind::Banner, unit, size, position));
    }
    std::shared_ptr<Ad> CreateInterstitial(const std::string& unit) override {
        return Keep(std::make_shared<Ad>(AdKind::Interstitial, unit));
    }
    std::shared_ptr<Ad> CreateRewardedVideo(const std::string& unit) override {
        return Keep(std::make_shared<Ad>(AdKind::RewardedVideo, unit));
    }
    // Nothing loads by itself. The ad stays unloaded and silent until the test adds it to the
    // loaded list or raises an event on it.
    void Load(Ad& ad, const engine::AdRequest& request) override {
        loads.push_back({&ad, request});
    }
    bool IsLoaded(const Ad& ad) const override {
        return std::find(loaded.begin(), loaded.end(), &ad) != loaded.end();
    }
    void Show(Ad& ad) override { shown.push_back(&ad); }
    // Recorded and no more: the ad object lives on in the list of ads made, so a test can still
    // raise a late event on it.
    void Destroy(Ad& ad) override { destroyed.push_back(&ad); }

    // Gives the first request for this ad, or null if there was none. The pointer goes into the
    // vector of loads, so another Load may invalidate it; read it before running more frames.
    const LoadCall* LoadOf(const std::shared_ptr<Ad>& ad) const {
        for (const LoadCall& l : loads)
            if (l.ad == ad.get()) return &l;
        return nullptr;
    }

  private:
    std::shared_ptr<Ad> Keep(std::shared_ptr<Ad> ad) {
        made.push_back(ad);
        return ad;
    }
};

// A fresh folder for the device identifier, removed afterwards.
struct DataDir {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder. It needs a running test, since current_test_info() is null outside one. Scenes made
    // in a loop share the path, so each must be gone before the next is built.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("deadgaze-ads-game-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The error_code form reports failure without throwing, which a destructor must not do. A
    // folder that was never created is not an error for remove_all.
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A scene with the manager and the four placements on objects of their names, started.
struct AdsScene {
    engine::World world;
    DataDir data;
    // Borrowed: the Ads service owns the SDK once it has been handed over in the constructor.
    RecordingSdk* sdk = nullptr;
    game::AdMobBannerTop* top = nullptr;
    game::AdMobBannerBottom* bottom = nullptr;
    game::AdMobInterstitial* interstitial = nullptr;
    game::AdMobRewardedVideo* video = nullptr;

    // Order matters here. The types, the SDK, the data folder and the stored consent are all in
    // place before the first frame, because that is when the placements start and send their
    // requests. With manager false, isTesting has no effect.
    AdsScene(bool isTesting, int gdpr, bool manager = true) {
        game::RegisterAdsTypes(world.types());
        auto fake = std::make_unique<RecordingSdk>();
        // The address is taken before the move below, which leaves the unique_ptr empty.
        sdk = fake.get();
        auto& ads = world.Service<engine::Ads>();
        ads.Use(std::move(fake));
        ads.SetDataDir(data.path.string());
        game::Write(world.settings(), game::keys::GDPR, gdpr);
        if (manager)
            world.CreateObject("AdMobManager").AddComponent<game::AdMobManager>().isTesting =
                isTesting;
        top = &world.CreateObject("AdMobBannerTop").AddComponent<game::AdMobBannerTop>();
        bottom = &world.CreateObject("AdMobBannerBottom").AddComponent<game::AdMobBannerBottom>();
        interstitial =
            &world.CreateObject("AdMobInterstitial").AddComponent<game::AdMobInterstitial>();
        video = &world.CreateObject("AdMobRewardedVideo").AddComponent<game::AdMobRewardedVideo>();
        // One frame starts every component, so the tests can look at the loads as soon as the
        // scene is built. The manager's isTesting was set after it was added and is still seen,
        // because nothing reads it before this frame.
        world.RunFrames(1);
    }
    const std::string& deviceId() { return world.Service<engine::Ads>().deviceUniqueIdentifier(); }
    size_t count(std::string_view line) { return world.log().Count(line); }
    // Calls a bound method by its registered names, as the menu and the level controller do.
    void Call(const char* object, const char* method) {
        // The object's name serves as the component's type name too, which works because the
        // constructor names each object after its component. Both the object and the method must
        // exist, as neither lookup is checked.
        engine::Component* c = world.Find(object)->GetComponent(object);
        c->type().Method(method)->call(*c, engine::Arg{});
    }
};

// What one placement should ask for. The ad is fetched through a function instead of being stored,
// because each test builds its own scene and the table outlives them all. Size and position are
// compared for banners alone.
struct PlacementCase {
    const char* name;
    std::shared_ptr<Ad> (*ad)(AdsScene&);
    AdKind kind;
    engine::AdSize size;
    engine::AdPosition position;
    std::string configuredUnit;
    const char* testUnit;
    const char* personalisedLine;
};

// Built once and shared by the tests. The config is declared first because the rows copy their
// unit ids from it. The order of the rows counts: the event test pairs them by index with a table
// of its own.
const std::vector<PlacementCase>& Placements() {
    static const game::AdsConfig config;
    static const std::vector<PlacementCase> cases = {
        {"AdMobBannerTop", [](AdsScene& s) { return s.top->bannerView(); }, AdKind::Banner,
         engine::AdSize::Standard, engine::AdPosition::Top, config.bannerTopUnitId,
         game::kTestBannerUnitId, "targetted ad banner top"},
        {"AdMobBannerBottom", [](AdsScene& s) { return s.bottom->bannerView(); }, AdKind::Banner,
         engine::AdSize::Smart, engine::AdPosition::Bottom, config.bannerBottomUnitId,
         game::kTestBannerUnitId, "targetted ad banner bottom"},
        {"AdMobInterstitial", [](AdsScene& s) { return s.interstitial->interstitial(); },
         AdKind::Interstitial, engine::AdSize::Standard, engine::AdPosition::Top,
         config.interstitialUnitId, game::kTestInterstitialUnitId, "targetted ad interstitial"},
        {"AdMobRewardedVideo", [](AdsScene& s) { return s.video->rewardedAd(); },
         AdKind::RewardedVideo, engine::AdSize::Standard, engine::AdPosition::Top,
         config.rewardedVideoUnitId, game::kTestRewardedVideoUnitId, "targetted ad wideo"},
    };
    return cases;
}

// The stored value -1 is the one that changes the request: it adds npa=1 and leaves out the
// personalised line. The values 0, 1 and 2 all give a plain request and log that line once.
TEST(AdPlacements, RequestByStoredConsentOutsideTestMode) {
    for (int gdpr : {-1, 0, 1, 2}) {
        AdsScene s(false, gdpr);
        // One load for each placement. An assertion, since the checks below look up the load of
        // each ad.
        ASSERT_EQ(s.sdk->loads.size(), 4u) << "GDPR " << gdpr;
        for (const PlacementCase& p : Placements()) {
            SCOPED_TRACE(std::string(p.name) + ", GDPR " + std::to_string(gdpr));
            std::shared_ptr<Ad> ad = p.ad(s);
            ASSERT_TRUE(ad);
            EXPECT_EQ(ad->kind(), p.kind);
            EXPECT_EQ(ad->unitId(), p.configuredUnit);
            // The other two kinds are created without a size or position, so their entries in the
            // table are not compared.
            if (p.kind == AdKind::Banner) {
                EXPECT_EQ(ad->size(), p.size);
                EXPECT_EQ(ad->position(), p.position);
            }
            const RecordingSdk::LoadCall* load = s.sdk->LoadOf(ad);
            ASSERT_NE(load, nullptr);
            EXPECT_THAT(load->request.testDevices, IsEmpty());
            if (gdpr == -1) {
                EXPECT_THAT(load->request.extras, ElementsAre(Pair("npa", "1")));
                EXPECT_EQ(s.count(p.personalisedLine), 0u);
            } else {
                EXPECT_THAT(load->request.extras, IsEmpty());
                EXPECT_EQ(s.count(p.personalisedLine), 1u);
            }
        }
        // Each placement logs the mode for itself and the manager does not: the start-up test
        // below, with one banner and a manager, sees the line once.
        EXPECT_EQ(s.count("test mode False"), 4u);
    }
}

// Test mode overrides consent in the request: even for -1 the extras stay empty, and the device's
// own identifier is sent as the one test device.
TEST(AdPlacements, TestModeAsksTheTestUnitsForThisDeviceWithoutTheExtra) {
    for (int gdpr : {-1, 0, 1, 2}) {
        AdsScene s(true, gdpr);
        // Checked first, so that the comparison with the request's test devices below cannot pass
        // on two empty identifiers.
        ASSERT_EQ(s.deviceId().size(), 32u);
        for (const PlacementCase& p : Placements()) {
            SCOPED_TRACE(std::string(p.name) + ", GDPR " + std::to_string(gdpr));
            std::shared_ptr<Ad> ad = p.ad(s);
            ASSERT_TRUE(ad);
            EXPECT_EQ(ad->unitId(), p.testUnit);
            const RecordingSdk::LoadCall* load = s.sdk->LoadOf(ad);
            ASSERT_NE(load, nullptr);
            EXPECT_THAT(load->request.testDevices, ElementsAre(s.deviceId()));
            EXPECT_THAT(load->request.extras, IsEmpty());
            // The consent line follows the stored answer even though the request drops it.
            EXPECT_EQ(s.count(p.personalisedLine), gdpr == -1 ? 0u : 1u);
        }
        EXPECT_EQ(s.count("test mode True"), 4u);
        EXPECT_EQ(s.count(std::string("Show banner top ") + game::kTestBannerUnitId), 1u);
    }
}

// Builds its own world because the banner's application id has to be set before the first frame.
// No consent is stored here, yet the personalised line is logged, so a missing answer is not
// treated as -1.
TEST(AdPlacements, StartUpInitialisesTheSdkAndLogsInOrder) {
    engine::World world;
    game::RegisterAdsTypes(world.types());
    auto fake = std::make_unique<RecordingSdk>();
    RecordingSdk& sdk = *fake;
    world.Service<engine::Ads>().Use(std::move(fake));
    world.CreateObject("AdMobManager").AddComponent<game::AdMobManager>();
    world.CreateObject("AdMobBannerTop").AddComponent<game::AdMobBannerTop>().applicationId =
        "scene~app";
    world.RunFrames(1);

    // The whole log is compared, so an extra line from either component fails the test as surely
    // as a missing one.
    EXPECT_THAT(
        world.log().lines(),
        ElementsAre("test mode False", "Show banner top " + game::AdsConfig{}.bannerTopUnitId,
                    "targetted ad banner top", "Load bannner"));
    // The manager with a callback and no id; the placement with its own application id.
    ASSERT_EQ(sdk.inits.size(), 2u);
    // The manager was created first and its call comes first; the checks by index rely on that
    // order.
    EXPECT_EQ(sdk.inits[0].applicationId, "");
    EXPECT_TRUE(sdk.inits[0].callback);
    EXPECT_EQ(sdk.inits[1].applicationId, "scene~app");
}

// Events are raised on one ad at a time. An exact count of one shows that its placement heard the
// event and that no other placement was listening to the same ad.
TEST(AdPlacements, EachPlacementHearsItsOwnEvents) {
    AdsScene s(false, 1);
    struct Heard {
        const char* name;
        bool failed, leaving;  // the rewarded video hears only loaded, opening and closed
    } heard[] = {{"AdMobBannerTop", true, true},
                 {"AdMobBannerBottom", true, true},
                 {"AdMobInterstitial", true, true},
                 {"AdMobRewardedVideo", false, false}};
    for (size_t i = 0; i < Placements().size(); ++i) {
        SCOPED_TRACE(heard[i].name);
        // Without clearing, the lines from the previous placement would add to the counts below.
        s.world.log().Clear();
        std::shared_ptr<Ad> ad = Placements()[i].ad(s);
        for (AdEvent e : {AdEvent::Opening, AdEvent::Closed, AdEvent::LeavingApplication,
                          AdEvent::FailedToLoad})
            ad->Raise(e, {"No fill"});
        EXPECT_EQ(s.count("HandleAdOpened event received"), 1u);
        EXPECT_EQ(s.count("HandleAdClosed event received"), 1u);
        // The flag is compared with a count: true stands for exactly one line, false for none.
        EXPECT_EQ(s.count("HandleAdLeavingApplication event received"), heard[i].leaving);
        EXPECT_EQ(s.count("HandleFailedToReceiveAd event received with message: No fill"),
                  heard[i].failed);
    }
}

// The call is logged whether or not there is an ad to show; the TRY line and the Show follow only
// once the SDK says the ad is loaded.
TEST(AdPlacements, FireInterstitialShowsOnlyWhenLoaded) {
    AdsScene s(false, 0);
    std::shared_ptr<Ad> ad = s.interstitial->interstitial();
    s.Call("AdMobInterstitial", "fireInterstitial");
    EXPECT_EQ(s.count("fireInterstitial"), 1u);
    EXPECT_EQ(s.count("TRY to show interstitial because is ready"), 0u);
    EXPECT_THAT(s.sdk->shown, IsEmpty());

    // A finished load has two sides here: the SDK's answer to IsLoaded, and the event. Raising the
    // event alone would log it but leave IsLoaded false.
    s.sdk->loaded.push_back(ad.get());
    ad->Raise(AdEvent::Loaded);
    EXPECT_EQ(s.count("HandleAdLoaded event received"), 1u);
    EXPECT_THAT(s.sdk->shown, IsEmpty());  // shown only when asked
    s.Call("AdMobInterstitial", "fireInterstitial");
    EXPECT_EQ(s.count("TRY to show interstitial because is ready"), 1u);
    EXPECT_THAT(s.sdk->shown, ElementsAre(ad.get()));
}

TEST(AdPlacements, FireRewardedAdShowsOnlyWhenLoaded) {
    AdsScene s(false, 0);
    std::shared_ptr<Ad> ad = s.video->rewardedAd();
    s.Call("AdMobRewardedVideo", "fireRewardedAd");
    EXPECT_EQ(s.count("firerewardedAd"), 1u);
    EXPECT_THAT(s.sdk->shown, IsEmpty());
    // No Loaded event is raised this time, and the ad is still shown below, so readiness comes
    // from asking the SDK and not from having heard the event.
    s.sdk->loaded.push_back(ad.get());
    s.Call("AdMobRewardedVideo", "fireRewardedAd");
    EXPECT_EQ(s.count("TRY to show rewardedAd because is ready"), 1u);
    EXPECT_THAT(s.sdk->shown, ElementsAre(ad.get()));
}

// Banners need no request to appear: the event alone shows them, even though the SDK's loaded list
// stays empty throughout. The local pointers keep both ads alive after the placements let go of
// them, which is what makes the late event possible.
TEST(AdPlacements, BannersShowOnTheirLoadedEventAndGoWithDestroyBanner) {
    AdsScene s(false, 0);
    std::shared_ptr<Ad> top = s.top->bannerView(), bottom = s.bottom->bannerView();
    top->Raise(AdEvent::Loaded);
    bottom->Raise(AdEvent::Loaded);
    EXPECT_THAT(s.sdk->shown, ElementsAre(top.get(), bottom.get()));

    s.Call("AdMobBannerTop", "DestroyBanner");
    s.Call("AdMobBannerBottom", "DestroyBanner");
    s.Call("AdMobBannerTop", "DestroyBanner");  // already gone: nothing
    EXPECT_THAT(s.sdk->destroyed, ElementsAre(top.get(), bottom.get()));
    EXPECT_FALSE(s.top->bannerView());
    top->Raise(AdEvent::Loaded);  // a destroyed banner's late event reaches no one
    EXPECT_EQ(s.sdk->shown.size(), 2u);
    // Still the two lines from the first events, so the late one was not even logged.
    EXPECT_EQ(s.count("HandleAdLoaded event received"), 2u);
}

TEST(AdPlacements, AFailedLoadIsOnlyLogged) {
    AdsScene s(false, 0);
    std::shared_ptr<Ad> top = s.top->bannerView(), inter = s.interstitial->interstitial();
    top->Raise(AdEvent::FailedToLoad, {"Network error"});
    inter->Raise(AdEvent::FailedToLoad, {"No fill"});
    // A second of game time, so that a retry on a short delay would show up in the count of loads.
    s.world.Run(1.0);
    EXPECT_EQ(s.count("HandleFailedToReceiveAd event received with message: Network error"), 1u);
    EXPECT_EQ(s.count("HandleFailedToReceiveAd event received with message: No fill"), 1u);
    // The four requests made at start-up.
    EXPECT_EQ(s.sdk->loads.size(), 4u);  // no retry
    EXPECT_THAT(s.sdk->shown, IsEmpty());
    s.Call("AdMobInterstitial", "fireInterstitial");
    EXPECT_THAT(s.sdk->shown, IsEmpty());
    EXPECT_EQ(s.world.faultCount(), 0);
}

TEST(AdPlacements, APlacementThatIsGoneHearsNothing) {
    AdsScene s(false, 0);
    std::shared_ptr<Ad> kept = s.interstitial->interstitial();  // the SDK may still hold it
    // The component is gone after this line, so s.interstitial must not be used again. The ad
    // survives through the pointer kept above, and its events must no longer reach the destroyed
    // placement.
    s.world.DestroyImmediate(s.interstitial->gameObject());
    kept->Raise(AdEvent::Loaded);
    kept->Raise(AdEvent::Closed);
    EXPECT_EQ(s.count("HandleAd"), 0u);
}

// Each of the four placements faults once at start and stops before it asks for an ad, so a scene
// without the manager makes no requests at all.
TEST(AdPlacements, AMissingManagerIsASceneFault) {
    AdsScene s(false, 0, /*manager=*/false);
    EXPECT_EQ(s.world.faultCount(), 4);
    EXPECT_TRUE(s.world.log().Contains("no active object named \"AdMobManager\""));
    EXPECT_THAT(s.sdk->loads, IsEmpty());
}

TEST(AdPlacements, TheLocalServiceLoadsShowsAndClosesTheInterstitial) {
    engine::World world;
    game::RegisterAdsTypes(world.types());
    engine::HouseAdsConfig config;
    // The waits below are chosen around these two times: 0.6 s passes the load time of 0.5 s, and
    // 3.1 s outlasts the 3 s on screen.
    config.loadSeconds = 0.5f;
    config.showSeconds = 3.f;
    world.Service<engine::Ads>().Use(std::make_unique<engine::HouseAds>(world, config));
    world.CreateObject("AdMobManager").AddComponent<game::AdMobManager>();
    auto& placement =
        world.CreateObject("AdMobInterstitial").AddComponent<game::AdMobInterstitial>();
    world.RunFrames(1);
    // Asked after a single frame, well before the half second is up, so there is nothing to show
    // yet.
    placement.fireInterstitial();
    EXPECT_FALSE(world.log().Contains("TRY to show"));

    world.Run(0.6);
    EXPECT_TRUE(world.log().Contains("HandleAdLoaded event received"));
    placement.fireInterstitial();
    EXPECT_TRUE(world.log().Contains("TRY to show interstitial because is ready"));
    // The ad's object and its Opening event are looked for after one more frame, while most of the
    // 3 s is still to run.
    world.RunFrames(1);
    EXPECT_NE(world.Find("House Ad Interstitial"), nullptr);
    EXPECT_TRUE(world.log().Contains("HandleAdOpened event received"));
    EXPECT_FALSE(world.log().Contains("HandleAdClosed event received"));

    world.Run(3.1);
    EXPECT_EQ(world.Find("House Ad Interstitial"), nullptr);
    const auto& lines = world.log().lines();
    auto opened = std::find(lines.begin(), lines.end(), "HandleAdOpened event received");
    auto closed = std::find(lines.begin(), lines.end(), "HandleAdClosed event received");
    // Both checks are needed. If the closed line were missing, its iterator would be the end and
    // the order check would still pass; the next line rules that out.
    EXPECT_LT(opened, closed);
    EXPECT_NE(closed, lines.end());
}

}  // namespace
