// The menu scene "start" as it ships: the consent panel on a first start and on a reopening,
// the countdown and the panel chain with what each choice stores, and Play's ad requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/ads/Ads.h"
#include "engine/ads/HouseAds.h"
#include "engine/audio/AudioDevice.h"
#include "engine/bundles/Bundles.h"
#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Text.h"
#include "engine/xr/XR.h"
#include "game/Types.h"
#include "game/ads/AdMobBannerBottom.h"
#include "game/ads/AdMobBannerTop.h"
#include "game/menu/Consent.h"
#include "game/menu/SetGraphic.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Every duration in these tests is a whole number of such frames: 0.96 s is 48 of them and 0.04 s
// is two.
constexpr float kFrame = 0.02f;

// The shipped menu scene with its settings store as given (no value: an empty store).
struct Menu {
    engine::World world;

    // The stored answer has to be in place before the scene loads, because the first tick runs the
    // starts that pick between consent panel and menu. Menu(1) therefore begins in the menu, while
    // Menu() begins at the region question.
    explicit Menu(std::optional<int> gdpr = std::nullopt) {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        if (gdpr) world.settings().SetInt("GDPR", *gdpr);
        // The more-games download asks a port where nothing listens, so it fails at once and
        // never reaches the user's cache.
        auto& bundles = world.Service<engine::Bundles>();
        bundles.SetCacheDir("");
        bundles.SetUrlOverride("http://127.0.0.1:1/moregames");
        EXPECT_TRUE(world.LoadSceneNow("start"));
        world.Tick(kFrame);  // the starts
    }
    // Finds an object by a path whose first part names a root and whose rest is looked up below
    // it: "CanvasMainMenu/Loading" takes the root "CanvasMainMenu", then its child "Loading". A
    // path without a slash gives the root itself. Inactive objects are found too, which the checks
    // for hidden panels rely on.
    engine::GameObject& Object(const char* path) {
        const std::string p(path);
        const size_t slash = p.find('/');
        engine::GameObject* root = nullptr;
        // The loop does not stop at a match, so among roots of the same name the last one wins.
        for (engine::GameObject* o : world.objects())
            if (!o->transform().parent() && o->name() == p.substr(0, slash)) root = o;
        EXPECT_NE(root, nullptr) << path;
        if (slash == std::string::npos) return *root;
        engine::Transform* t = root->transform().Find(p.substr(slash + 1));
        EXPECT_NE(t, nullptr) << path;
        return t->gameObject();
    }
    // A panel counts as active only if its parents are too, so a true result for
    // "Consent/AdsChoose" also shows that "Consent" is up.
    bool Active(const char* path) { return Object(path).activeInHierarchy(); }
    game::SetGraphic& menu() {
        return Object("CanvasMainMenu").RequireComponent<game::SetGraphic>();
    }
    game::Consent& consent() { return Object("Consent").RequireComponent<game::Consent>(); }
    std::string Countdown() {
        return Object("CanvasMainMenu/Loading").RequireComponent<engine::Text>().text;
    }
    const std::vector<std::string>& log() { return world.log().lines(); }
    // Runs frames until the more-games download has given up (it logs while it runs).
    void DownloadEnded() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!world.log().Contains("Bundle failed load") &&
               std::chrono::steady_clock::now() < until) {
            world.Tick(kFrame);
            // The short sleep gives the download real time to fail instead of spinning through
            // frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(world.log().Contains("Bundle failed load"));
    }
};

TEST(Consent, FirstStartAsksTheRegionOnTheFlatScreenWithTheMenuHidden) {
    Menu m;
    EXPECT_THAT(m.log(), Contains("GDPR 0"));
    EXPECT_THAT(m.log(), Contains("EuropeUser 0"));
    EXPECT_FALSE(m.Active("CanvasMainMenu"));
    EXPECT_TRUE(m.Active("Consent/Localization"));
    EXPECT_FALSE(m.Active("Consent/AdsChoose"));
    // The XR state is read one frame after the starts have run.
    m.world.Tick(kFrame);
    EXPECT_FALSE(m.world.Service<engine::XR>().enabled());
    EXPECT_EQ(m.world.Service<engine::XR>().loadedDeviceName(), "");
}

TEST(Consent, AnAnswerHandsOverToTheMenuAndTheNextStartSkipsThePanel) {
    Menu m;
    m.consent().europeMenu();
    EXPECT_FALSE(m.Active("Consent/Localization"));
    EXPECT_TRUE(m.Active("Consent/AdsChoose"));
    m.consent().setConsent(-1);
    EXPECT_EQ(m.world.settings().GetInt("GDPR", 0), -1);
    EXPECT_EQ(m.world.settings().GetInt("EuropeUser", 0), 1);
    EXPECT_TRUE(m.Active("CanvasMainMenu"));
    EXPECT_FALSE(m.Active("Consent"));

    // The world and its settings outlive the scene, so the reloaded scene finds the stored -1. The
    // two frames leave room for the load and for the new scene's starts.
    m.world.LoadScene("start");
    m.world.RunFrames(2, kFrame);
    EXPECT_FALSE(m.Active("Consent"));
    EXPECT_TRUE(m.Active("CanvasMainMenu"));
    EXPECT_TRUE(m.Active("CanvasMainMenu/GDPRSettings"));
}

TEST(Consent, ReopeningShowsTheAdChoiceWithoutTheRegionQuestionOrLogLines) {
    Menu m(1);
    ASSERT_FALSE(m.Active("Consent"));
    // The download logs at a moment of its own, so it must be over before the lines are counted,
    // or its messages would spoil the comparison below.
    m.DownloadEnded();
    const size_t lines = m.log().size();
    m.menu().consentSettings();
    EXPECT_TRUE(m.Active("Consent/AdsChoose"));
    EXPECT_FALSE(m.Active("Consent/Localization"));
    // Several frames pass so that a line logged by a start or an update after the reopening would
    // be counted as well.
    m.world.RunFrames(3, kFrame);
    EXPECT_EQ(m.log().size(), lines);
    m.consent().setConsent(1);
    EXPECT_FALSE(m.Active("Consent"));
}

TEST(Consent, ThePolicyLinkOpensThePolicyPageAndLeavesThePanels) {
    Menu m;
    auto opener = std::make_unique<engine::RecordingLinkOpener>();
    // Ownership of the opener moves to Links in the next line, so the test keeps a plain pointer
    // to read the launches from.
    auto* recorded = opener.get();
    m.world.Service<engine::Links>().SetOpener(std::move(opener));
    m.consent().europeMenu();
    m.consent().admobGDPRPolicyRedirect();
    EXPECT_THAT(recorded->launched, ElementsAre(m.consent().policyUrl()));
    EXPECT_TRUE(m.Active("Consent/AdsChoose"));
}

// The consent-settings button is offered for the two answers the menu lets the player change.
TEST(SetGraphic, ConsentSettingsButtonShowsForOneAndMinusOneOnly) {
    // A new Menu is built for each stored value, because the button is decided when the scene
    // starts.
    for (auto [stored, shown] : {std::pair{1, true}, {-1, true}, {2, false}, {7, false}}) {
        Menu m(stored);
        EXPECT_EQ(m.Active("CanvasMainMenu/GDPRSettings"), shown) << stored;
    }
    Menu first;  // an empty store: the menu starts once the answer is given
    first.consent().setConsent(0);
    first.world.Tick(kFrame);
    EXPECT_FALSE(first.Active("CanvasMainMenu/GDPRSettings"));
}

TEST(SetGraphic, CountdownReadsFourAtOneSecondAndZeroAtFiveWithTheQualityPanel) {
    Menu m(1);
    EXPECT_TRUE(m.Active("CanvasMainMenu/Loading"));
    EXPECT_FALSE(m.Active("CanvasMainMenu/Graphic"));
    // The text is read two frames before a whole second and again on it: "5" at 0.96 s and "4" at
    // 1.00 s, then "1" at 4.96 s and "0" at 5.00 s. A countdown that is early or late by those two
    // frames fails.
    m.world.Run(0.96, kFrame);
    EXPECT_EQ(m.Countdown(), "5");
    m.world.Run(0.04, kFrame);
    EXPECT_EQ(m.Countdown(), "4");
    m.world.Run(3.96, kFrame);
    EXPECT_EQ(m.Countdown(), "1");
    EXPECT_FALSE(m.Active("CanvasMainMenu/Graphic"));
    m.world.Run(0.04, kFrame);
    // The text can still be read here although its object is hidden by now.
    EXPECT_EQ(m.Countdown(), "0");
    EXPECT_FALSE(m.Active("CanvasMainMenu/Loading"));
    EXPECT_TRUE(m.Active("CanvasMainMenu/Graphic"));
}

TEST(SetGraphic, QualityAndMovementChoicesGoWhereTheGameReadsThem) {
    Menu m(1);
    m.menu().Level(3);
    EXPECT_THAT(m.log(), Contains("new settings is 3"));
    // The level is also logged as a bare number, and that line comes last.
    EXPECT_EQ(m.log().back(), "3");
    EXPECT_EQ(m.world.Service<engine::QualitySettings>().GetQualityLevel(), 3);
    EXPECT_TRUE(m.Active("CanvasMainMenu/MoveMode"));

    struct Case {
        int stored, chosen;
        const char* panel;
        int after;
    };
    // Only 1 and 2 are stored. The choices 0 and 5 leave the setting as it was, 2 and 1 here, yet
    // still open the gaze panel.
    for (Case c : {Case{1, 2, "Joystick Movement", 2}, Case{2, 1, "Gaze Movement", 1},
                   Case{2, 0, "Gaze Movement", 2}, Case{1, 5, "Gaze Movement", 1}}) {
        m.world.settings().SetInt("MoveMode", c.stored);
        m.menu().ChooseMoveMode(c.chosen);
        EXPECT_FALSE(m.Active("CanvasMainMenu/MoveMode"));
        EXPECT_TRUE(m.Active((std::string("CanvasMainMenu/") + c.panel).c_str())) << c.chosen;
        EXPECT_EQ(m.world.settings().GetInt("MoveMode", 1), c.after) << c.chosen;
    }
    // The last case left the gaze panel open, and Proceed leads on from there to the speed panel.
    m.menu().Proceed();
    EXPECT_FALSE(m.Active("CanvasMainMenu/Gaze Movement"));
    EXPECT_TRUE(m.Active("CanvasMainMenu/Speed"));
}

TEST(SetGraphic, SpeedAndDayPhaseAreStoredAndLeadOn) {
    Menu m(1);
    m.menu().SetDayPhase(2);
    const auto& log = m.log();
    // Stepping back three lines from the end below needs at least three lines in the log.
    ASSERT_GE(log.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
                ElementsAre("i 2", "Day phase is", "2"));
    EXPECT_EQ(m.world.settings().GetInt("DayPhase", 0), 2);
    EXPECT_TRUE(m.Active("CanvasMainMenu/Speed"));

    m.menu().SpeedLevel(3);
    // The whole-number level is stored as a float. The default of 2 differs from the expected 3,
    // so a missing write would fail.
    EXPECT_FLOAT_EQ(m.world.settings().GetFloat("Speed", 2.f), 3.0f);
    EXPECT_FALSE(m.Active("CanvasMainMenu/Speed"));
    EXPECT_TRUE(m.Active("CanvasMainMenu/Go"));
}

TEST(SetGraphic, PlayBeforeTheInterstitialLoadedShowsNothingAndStillRemovesBothBanners) {
    Menu m(1);
    auto& top = m.Object("AdMobBannerTop").RequireComponent<game::AdMobBannerTop>();
    auto& bottom = m.Object("AdMobBannerBottom").RequireComponent<game::AdMobBannerBottom>();
    // The top banner must exist before Play, or its absence afterwards would prove nothing.
    ASSERT_TRUE(top.bannerView());
    m.menu().Play();
    EXPECT_THAT(m.log(), Contains("fireInterstitial"));
    EXPECT_THAT(m.log(), Not(Contains("TRY to show interstitial because is ready")));
    EXPECT_FALSE(top.bannerView());
    EXPECT_FALSE(bottom.bannerView());
    m.world.Run(2, kFrame);  // past the time a banner would have loaded and shown
    // Checked again after the two seconds, since an interstitial that loads late must not show
    // either.
    EXPECT_THAT(m.log(), Not(Contains("TRY to show interstitial because is ready")));
    EXPECT_EQ(m.world.Find("Strip"), nullptr);  // the house ads' banner strips never showed
}

}  // namespace
