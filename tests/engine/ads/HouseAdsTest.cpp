// The local house-ads service: loads after its delay or fails with its message, banners as
// strips on the screen's edges, full-screen panels that close by themselves or on a touch,
// and every event on the main thread, in order, to ads that are still owned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/ads/Ads.h"
#include "engine/ads/HouseAds.h"
#include "engine/ads/MainThreadQueue.h"
#include "engine/core/Sequence.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/xr/XR.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives house ads through a simulated world and compares the events they raise with the exact
// sequence expected. The fixture installs the service in its world and keeps a pointer to it; a
// test then creates an ad, listens to it, loads it, runs the world past the load delay and shows
// it. Time moves only when a test calls Run, RunFrames or Tick, so an event appears in the list
// after frames have run, not at the call that caused it. Small behaviours placed in the world play
// the game's part, and the last test exercises the event queue alone with a real second thread.
struct HouseAdsFixture {
    engine::World world;
    engine::HouseAds* ads = nullptr;
    std::vector<std::string> events;

    // The config gives the load delay in seconds, the message a failing load raises and the
    // seconds a full-screen panel stays up. By default an ad loads after 0.5 s and its panel
    // closes after 2 s.
    explicit HouseAdsFixture(engine::HouseAdsConfig config = {0.5f, "", 2.0f}) {
        auto made = std::make_unique<engine::HouseAds>(world, config);
        // Taken before the move below hands ownership to the world's Ads service; the pointer is
        // good for as long as that service keeps this one.
        ads = made.get();
        world.Service<engine::Ads>().Use(std::move(made));
    }
    // Records every event of the ad as "<event>" or "<event>: <message>".
    void Listen(engine::Ad& ad) {
        // Builds one handler per event name. The handlers hold the fixture's address and the
        // name's pointer, so the fixture must stay in place while events can arrive, and the names
        // must be literals.
        auto record = [this](const char* name) {
            return [this, name](engine::Ad&, const engine::AdEventArgs& a) {
                events.push_back(a.message.empty() ? name : std::string(name) + ": " + a.message);
            };
        };
        ad.OnAdLoaded = record("loaded");
        ad.OnAdFailedToLoad = record("failed");
        ad.OnAdOpening = record("opening");
        ad.OnAdClosed = record("closed");
        ad.OnAdLeavingApplication = record("leaving");
    }
};

TEST(HouseAds, InterstitialLoadsAfterItsDelayThenCoversTheScreenAndClosesByItself) {
    HouseAdsFixture f;
    auto ad = f.ads->CreateInterstitial("house/i");
    f.Listen(*ad);
    f.ads->Show(*ad);  // not loaded: nothing
    f.ads->Load(*ad, engine::AdRequest{});
    // 0.4 s falls short of the 0.5 s delay and the next 0.2 s brings the total to 0.6 s, so the
    // load has to finish between the two checks.
    f.world.Run(0.4);
    EXPECT_FALSE(f.ads->IsLoaded(*ad));
    EXPECT_THAT(f.events, IsEmpty());
    f.world.Run(0.2);
    EXPECT_TRUE(f.ads->IsLoaded(*ad));
    EXPECT_THAT(f.events, ElementsAre("loaded"));

    f.ads->Show(*ad);
    EXPECT_FALSE(f.ads->IsLoaded(*ad));  // a shown interstitial is used up
    engine::GameObject* panel = f.world.Find("House Ad Interstitial");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(f.ads->overlay(*ad), panel);
    EXPECT_GT(panel->RequireComponent<engine::Canvas>().sortingOrder, 1000);
    // The cover must span the whole 1280 x 720 screen and be a raycast target, so that no part of
    // the game's interface is left open to the pointer.
    engine::GameObject& cover = panel->transform().Find("Panel")->gameObject();
    engine::Rect r = engine::ScreenRectOf(cover);
    EXPECT_EQ(r.min, glm::vec2(0, 0));
    EXPECT_EQ(r.max, glm::vec2(1280, 720));
    EXPECT_TRUE(cover.RequireComponent<engine::Image>().raycastTarget);

    // The same bracketing around the 2 s on screen: still up at 1.9 s, gone at 2.1 s.
    f.world.Run(1.9);
    EXPECT_THAT(f.events, ElementsAre("loaded", "opening"));
    f.world.Run(0.2);
    EXPECT_THAT(f.events, ElementsAre("loaded", "opening", "closed"));
    EXPECT_EQ(f.world.Find("House Ad Interstitial"), nullptr);
    // Showing it again without a new Load must not raise a second "opening".
    f.ads->Show(*ad);
    f.world.Run(0.1);
    EXPECT_THAT(f.events, ElementsAre("loaded", "opening", "closed"));
}

// Calls Show when the screen is touched, as a button bound to fireInterstitial would.
class ShowOnTouch : public engine::Behaviour {
  public:
    engine::HouseAds* ads = nullptr;
    engine::Ad* ad = nullptr;
    void Update() override {
        // A touch is read as mouse button 0, so Show runs in the middle of the very frame that
        // reports the press.
        if (world().Service<engine::Input>().GetMouseButtonDown(0)) ads->Show(*ad);
    }
};

TEST(HouseAds, ATouchClosesTheRewardedVideoButNotTheTouchThatOpenedIt) {
    // With 30 s on screen, the panel cannot time out during the few frames below; only a touch can
    // close it.
    HouseAdsFixture f({0.1f, "", 30.f});
    auto ad = f.ads->CreateRewardedVideo("house/r");
    f.Listen(*ad);
    f.ads->Load(*ad, {});
    f.world.Run(0.2);
    auto& button = f.world.CreateObject("Button").AddComponent<ShowOnTouch>();
    button.ads = f.ads;
    button.ad = ad.get();
    auto& input = f.world.Service<engine::Input>();

    input.Touch(true, {640, 360});
    f.world.RunFrames(2);
    input.Touch(false);
    f.world.RunFrames(2);
    EXPECT_NE(f.world.Find("House Ad Rewarded Video"), nullptr);
    EXPECT_THAT(f.events, ElementsAre("loaded", "opening"));

    // A corner, far from the first touch: the panel closes wherever it is touched.
    input.Touch(true, {10, 10});
    f.world.RunFrames(2);
    EXPECT_THAT(f.events, ElementsAre("loaded", "opening", "closed"));
    EXPECT_EQ(f.world.Find("House Ad Rewarded Video"), nullptr);
}

// The game under the ad: what it is called for and what of the player's input it sees.
struct Calls {
    int updates = 0, fixedUpdates = 0, lateUpdates = 0, steps = 0;
    int keysSeen = 0, touchesSeen = 0;
    double lastTime = 0;
};

class GameUnderTheAd : public engine::Behaviour, public Calls {
  public:
    void Start() override { StartSequence(Steps()); }
    void Update() override {
        ++updates;
        lastTime = world().time().time;
        auto& input = world().Service<engine::Input>();
        keysSeen += input.GetKeyDown("w");
        touchesSeen += input.GetMouseButtonDown(0);
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
    // Never finishes: it is suspended at each NextFrame and counts one step whenever it is
    // resumed, which shows whether sequences stand still along with the update methods.
    engine::Sequence Steps() {
        for (;;) {
            co_await engine::NextFrame{};
            ++steps;
        }
    }
};

TEST(HouseAds, WhileAFullScreenAdShowsTheGameStandsStillAndItsTouchReachesOnlyTheAd) {
    for (bool video : {false, true}) {
        SCOPED_TRACE(video ? "rewarded video" : "interstitial");
        HouseAdsFixture f({0.1f, "", 3.f});
        auto ad =
            video ? f.ads->CreateRewardedVideo("house/r") : f.ads->CreateInterstitial("house/i");
        f.Listen(*ad);
        f.ads->Load(*ad, {});
        auto& game = f.world.CreateObject("Game").AddComponent<GameUnderTheAd>();
        f.world.Run(0.2);
        f.ads->Show(*ad);
        f.world.Tick(0.02f);  // the frame it shows in still runs
        ASSERT_TRUE(f.world.paused());
        // Copies only the Calls part of the behaviour, fixing the counts at the moment the pause
        // began.
        const Calls before = game;
        const double time = f.world.time().time;

        auto& input = f.world.Service<engine::Input>();
        input.PressKey("w");
        // The two runs make 60 frames of 0.02 s, or 1.2 s, well inside the ad's 3 s. The panel is
        // therefore still up, and the key is pressed and released entirely within the pause.
        f.world.RunFrames(30);
        input.ReleaseKey("w");
        f.world.RunFrames(30);
        EXPECT_EQ(f.world.time().time, time);
        EXPECT_EQ(game.updates, before.updates);
        EXPECT_EQ(game.fixedUpdates, before.fixedUpdates);
        EXPECT_EQ(game.lateUpdates, before.lateUpdates);
        EXPECT_EQ(game.steps, before.steps);
        EXPECT_NE(f.world.Find(video ? "House Ad Rewarded Video" : "House Ad Interstitial"),
                  nullptr);

        input.Touch(true, {640, 360});  // closes the ad, and only the ad
        // This frame closes the ad and lifts the pause but does not update the game, so the ten
        // frames that follow account for all of the + 10 below.
        f.world.Tick(0.02f);
        EXPECT_THAT(f.events, ElementsAre("loaded", "opening", "closed"));
        EXPECT_FALSE(f.world.paused());
        // The finger stays down for the first five frames of the resumed game, which must not take
        // it for a new press.
        f.world.RunFrames(5);
        input.Touch(false);
        f.world.RunFrames(5);
        // The game goes on from where it stood, and never heard the key or the touch.
        EXPECT_EQ(game.updates, before.updates + 10);
        EXPECT_EQ(game.steps, before.steps + 10);
        EXPECT_NEAR(game.lastTime, time + 10 * 0.02, 1e-4);
        // Fixed steps need not match frames one to one, so only their resuming is checked.
        EXPECT_GT(game.fixedUpdates, before.fixedUpdates);
        EXPECT_EQ(game.keysSeen, 0);
        EXPECT_EQ(game.touchesSeen, 0);
    }
}

// A banner leaves the game running: it covers only a strip of the screen.
TEST(HouseAds, ABannerDoesNotPauseTheGame) {
    HouseAdsFixture f({0.1f, "", 3.f});
    auto ad = f.ads->CreateBanner("house/b", engine::AdSize::Smart, engine::AdPosition::Bottom);
    f.ads->Load(*ad, {});
    auto& game = f.world.CreateObject("Game").AddComponent<GameUnderTheAd>();
    f.world.Run(0.2);
    f.ads->Show(*ad);
    // Counted from after Show, so ten frames with the banner up must give exactly ten updates.
    const int updates = game.updates;
    f.world.RunFrames(10);
    EXPECT_FALSE(f.world.paused());
    EXPECT_EQ(game.updates, updates + 10);
}

// In stereo a screen canvas shrinks to under half the screen in each eye: the panel's lines
// grow so that its countdown stays some 20 pixels tall there; on the flat screen they keep
// their phone sizes.
TEST(HouseAds, TheFullScreenPanelsLinesGrowInStereo) {
    struct Case {
        bool stereo;
        int title, tagline, countdown;
    };
    // The stereo sizes are the flat ones times 2.4, cut to whole numbers: 56 gives 134.4 and so
    // 134, 28 gives 67.2 and so 67, 20 gives 48.
    for (const Case& c : {Case{false, 56, 28, 20}, Case{true, 134, 67, 48}}) {
        SCOPED_TRACE(c.stereo ? "stereo" : "flat");
        HouseAdsFixture f({0.1f, "", 30.f});
        auto& xr = f.world.Service<engine::XR>();
        if (c.stereo) {
            xr.LoadDeviceByName("cardboard");
            f.world.Tick(0.02f);
            xr.SetEnabled(true);
            // Without stereo really on, the case would measure the flat panel, so it stops here.
            ASSERT_TRUE(xr.enabled());
        }
        auto ad = f.ads->CreateInterstitial("house/i");
        f.ads->Load(*ad, {});
        f.world.Run(0.2);
        f.ads->Show(*ad);
        f.world.Tick(0.02f);
        engine::GameObject* root = f.world.Find("House Ad Interstitial");
        ASSERT_NE(root, nullptr);
        auto size = [&](const char* line) {
            return root->transform()
                .Find(std::string("Panel/") + line)
                ->gameObject()
                .RequireComponent<engine::Text>()
                .fontSize;
        };
        EXPECT_EQ(size("Title"), c.title);
        EXPECT_EQ(size("Tagline"), c.tagline);
        EXPECT_EQ(size("Countdown"), c.countdown);
    }
}

TEST(HouseAds, AFailedLoadRaisesItsMessageAndShowsNothing) {
    HouseAdsFixture f({0.1f, "offline", 2.f});
    auto ad = f.ads->CreateBanner("house/b", engine::AdSize::Standard, engine::AdPosition::Top);
    f.Listen(*ad);
    f.ads->Load(*ad, {});
    // Three times the 0.1 s delay, enough for a stray "loaded" to turn up beside the failure.
    f.world.Run(0.3);
    EXPECT_THAT(f.events, ElementsAre("failed: offline"));
    EXPECT_FALSE(f.ads->IsLoaded(*ad));
    f.ads->Show(*ad);
    EXPECT_EQ(f.ads->overlay(*ad), nullptr);
}

TEST(HouseAds, BannersAreStripsOnTheScreensEdgesUntilDestroyed) {
    struct Case {
        engine::AdSize size;
        engine::AdPosition position;
        const char* name;
        // Two pixels to a unit, with y counted from the bottom. The 50 units make 100 pixels, so
        // the top strip spans 620 to 720; the standard one is 640 wide and centred, from 320 to
        // 960, while the smart one takes the full width.
        engine::Rect rect;  // on the 1280 x 720 screen: 50 of 360 units high
    } cases[] = {
        {engine::AdSize::Standard,
         engine::AdPosition::Top,
         "House Ad Banner Top",
         {{320, 620}, {960, 720}}},
        {engine::AdSize::Smart,
         engine::AdPosition::Bottom,
         "House Ad Banner Bottom",
         {{0, 0}, {1280, 100}}},
    };
    for (const Case& c : cases) {
        HouseAdsFixture f;
        auto ad = f.ads->CreateBanner("house/b", c.size, c.position);
        f.Listen(*ad);
        f.ads->Load(*ad, {});
        f.world.Run(0.6);
        f.ads->Show(*ad);
        engine::GameObject* root = f.world.Find(c.name);
        ASSERT_NE(root, nullptr) << c.name;
        engine::Rect r = engine::ScreenRectOf(root->transform().Find("Strip")->gameObject());
        EXPECT_NEAR(r.min.x, c.rect.min.x, 0.01f) << c.name;
        EXPECT_NEAR(r.min.y, c.rect.min.y, 0.01f) << c.name;
        EXPECT_NEAR(r.max.x, c.rect.max.x, 0.01f) << c.name;
        EXPECT_NEAR(r.max.y, c.rect.max.y, 0.01f) << c.name;

        // A touch on the strip is a click-through; one beside it is not.
        auto& input = f.world.Service<engine::Input>();
        input.Touch(true, {640, 360});
        f.world.RunFrames(1);
        input.Touch(false);
        EXPECT_THAT(f.events, ElementsAre("loaded")) << c.name;
        // No frame runs between the release above and this touch, yet it has to count as a new
        // press. The click's three events then all arrive within one frame.
        input.Touch(true, c.rect.center());
        f.world.RunFrames(1);
        input.Touch(false);
        EXPECT_THAT(f.events, ElementsAre("loaded", "opening", "leaving", "closed")) << c.name;

        f.ads->Destroy(*ad);
        f.ads->Load(*ad, {});  // a destroyed ad is forgotten: nothing more happens
        // Twice the 0.5 s delay, so a load still pending for the destroyed ad would have shown
        // itself.
        f.world.Run(1.0);
        EXPECT_EQ(f.world.Find(c.name), nullptr) << c.name;
        EXPECT_EQ(f.events.size(), 4u) << c.name;
    }
}

// A panel up when its placement goes with the scene plays to its end and raises nothing,
// while a banner whose placement is gone leaves the screen.
TEST(HouseAds, OverlaysOutliveOrFollowTheirAdsAcrossASceneChange) {
    HouseAdsFixture f({0.1f, "", 1.f});
    // The scene is empty, so an overlay found after the change was carried over from before it.
    f.world.AddScene("next", [](engine::World&) {});
    auto full = f.ads->CreateInterstitial("house/i");
    auto banner = f.ads->CreateBanner("house/b", engine::AdSize::Smart, engine::AdPosition::Top);
    f.Listen(*full);
    f.ads->Load(*full, {});
    f.ads->Load(*banner, {});
    f.world.Run(0.2);
    f.ads->Show(*full);
    f.ads->Show(*banner);
    f.world.LoadScene("next");
    // The ads go before any frame has run since Show. The "opening" still due has no owner left to
    // reach, which is why "loaded" stays the only event.
    full.reset();
    banner.reset();
    f.world.RunFrames(2);
    EXPECT_NE(f.world.Find("House Ad Interstitial"), nullptr);
    EXPECT_EQ(f.world.Find("House Ad Banner Top"), nullptr);
    f.world.Run(1.0);
    EXPECT_EQ(f.world.Find("House Ad Interstitial"), nullptr);
    EXPECT_THAT(f.events, ElementsAre("loaded"));
}

TEST(MainThreadQueue, RaisesOtherThreadsEventsOnlyWhenDelivered) {
    engine::MainThreadQueue queue;
    auto ad = std::make_shared<engine::Ad>(engine::AdKind::Interstitial, "u");
    auto gone = std::make_shared<engine::Ad>(engine::AdKind::Interstitial, "v");
    std::vector<std::string> seen;
    std::thread::id raisedOn;
    ad->OnAdFailedToLoad = [&](engine::Ad& sender, const engine::AdEventArgs& a) {
        EXPECT_EQ(&sender, ad.get());
        seen.push_back(a.message);
        raisedOn = std::this_thread::get_id();
    };
    gone->OnAdLoaded = [&](engine::Ad&, const engine::AdEventArgs&) { seen.push_back("gone"); };
    // The handlers write to seen without a lock. That holds because posting only stores the
    // events, and the thread is joined before Deliver runs the handlers on this one.
    std::thread sdk([&] {
        queue.Post(ad, engine::AdEvent::FailedToLoad, {"first"});
        queue.Post(gone, engine::AdEvent::Loaded);
        queue.Post(ad, engine::AdEvent::FailedToLoad, {"second"});
    });
    sdk.join();
    // Dropped while its event is still queued: the queue must not keep the ad alive, and Deliver
    // has to pass over the event without disturbing the order of the other two.
    gone.reset();
    EXPECT_THAT(seen, IsEmpty());
    queue.Deliver();
    EXPECT_THAT(seen, ElementsAre("first", "second"));
    EXPECT_EQ(raisedOn, std::this_thread::get_id());
    EXPECT_TRUE(queue.empty());
}

}  // namespace
