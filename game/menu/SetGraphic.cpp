/*
 * Runs the start menu as a chain of panels that are switched on and off. Start collects and hides
 * the panels it finds by name, and the countdown in DelayedStart opens Graphic; from there Level,
 * ChooseMoveMode, Proceed and SpeedLevel lead on to Go. The list allUI is shared: TakePanel fills
 * it and HideElements clears the screen through it before the next panel is shown.
 */
#include "game/menu/SetGraphic.h"

#include "engine/core/World.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Text.h"
#include "game/ads/AdMobBannerBottom.h"
#include "game/ads/AdMobBannerTop.h"
#include "game/ads/AdMobInterstitial.h"
#include "game/foundation/SettingsKeys.h"
#include "game/level/Headset.h"
#include "game/menu/Consent.h"

namespace game {

namespace {

// Turns a failed lookup into a SceneFault that carries the name, so callers can use the returned
// reference without a null check.
engine::GameObject& Named(engine::World& world, const char* name) {
    engine::GameObject* o = world.Find(name);
    if (!o) throw engine::SceneFault(std::string("no active object named \"") + name + "\"");
    return *o;
}

}  // namespace

void SetGraphic::Describe(engine::Type<SetGraphic>& t) {
    t.field("Consent", &SetGraphic::Consent);
    t.field("GDPRSettings", &SetGraphic::GDPRSettings);
    t.field("PromotedGame", &SetGraphic::PromotedGame);
    t.field("AssetsLoading", &SetGraphic::AssetsLoading);
    t.field("Graphic", &SetGraphic::Graphic);
    t.field("DayPhase", &SetGraphic::DayPhase);
    t.field("Speed", &SetGraphic::Speed);
    t.field("Ad", &SetGraphic::Ad);
    t.field("Go", &SetGraphic::Go);
    t.field("Loading", &SetGraphic::Loading);
    t.field("AdManager", &SetGraphic::AdManager);
    t.field("allUI", &SetGraphic::allUI);
    t.method("HideElements", &SetGraphic::HideElements);
    t.method("Level", &SetGraphic::Level);
    t.method("ChooseMoveMode", &SetGraphic::ChooseMoveMode);
    t.method("Proceed", &SetGraphic::Proceed);
    t.method("SetDayPhase", &SetGraphic::SetDayPhase);
    t.method("SpeedLevel", &SetGraphic::SpeedLevel);
    t.method("ShowAd", &SetGraphic::ShowAd);
    t.method("Play", &SetGraphic::Play);
    t.method("consentSettings", &SetGraphic::consentSettings);
    t.method("EnableVR", &SetGraphic::EnableVR);  // for the scene's own wiring
    t.method("DisableVR", &SetGraphic::DisableVR);
    // These are the names this class passes to Named, in Start and in Play. A lookup added there
    // needs its name here as well.
    for (const char* name : {"Loading", "Graphic", "MoveMode", "Gaze Movement", "Joystick Movement",
                             "AdMobInterstitial", "AdMobBannerTop", "AdMobBannerBottom"})
        t.looksUp(name);
}

void SetGraphic::Start() {
    const int gdpr = Read(world().settings(), keys::GDPR);
    // The button to reopen the choice appears just for a stored 1 or -1; with 0 it is hidden.
    GDPRSettings->SetActive(gdpr == 1 || gdpr == -1);
    // The sequence may start before Loading and Graphic are found, because it waits a second
    // before it first uses them.
    StartSequence(DelayedStart());
    delay_ = 5;  // the countdown's first step only waits, so it sees 5
    Loading = &Named(world(), "Loading");
    TakePanel("Graphic", Graphic);
    TakePanel("MoveMode", MoveMode_);
    TakePanel("Gaze Movement", GazeMovement_);
    TakePanel("Joystick Movement", JoystickMovement_);
    // TakePanel has already hidden its own four panels; this call also covers entries the scene
    // put into allUI.
    HideElements();
}

// The lookup must come before SetActive(false), since Named expects an active object. The stored
// reference is what reaches the panel once it is hidden, and the entry in allUI lets HideElements
// close it later.
engine::GameObject& SetGraphic::TakePanel(const char* name, engine::ObjectRef& field) {
    engine::GameObject& panel = Named(world(), name);
    field = &panel;
    panel.SetActive(false);
    allUI.emplace_back(&panel);
    return panel;
}

// Counts delay_ down once a second, so the label reads 4, 3, 2, 1, 0. After the fifth step delay_
// is 0 and the Loading object gives way to the Graphic panel.
engine::Sequence SetGraphic::DelayedStart() {
    for (int step = 0; step < 5; ++step) {
        co_await engine::Seconds(1);
        --delay_;
        Loading->RequireComponent<engine::Text>().SetText(std::to_string(delay_));
    }
    if (delay_ <= 0) {
        Loading->SetActive(false);
        Graphic->SetActive(true);
    }
}

void SetGraphic::HideElements() {
    // An entry whose reference is empty is skipped, so a gap in the scene's list does no harm.
    for (engine::ObjectRef& panel : allUI)
        if (engine::GameObject* o = panel.get()) o->SetActive(false);
}

void SetGraphic::Level(int i) {
    Log("new settings is " + std::to_string(i));
    auto& quality = world().Service<engine::QualitySettings>();
    quality.SetQualityLevel(i, true);
    // Reads the level back from the service, so the log shows what is in force and not just what
    // was asked for.
    Log(std::to_string(quality.GetQualityLevel()));
    HideElements();
    MoveMode_->SetActive(true);
}

void SetGraphic::ChooseMoveMode(int i) {
    // Closes the MoveMode panel, so that the explanation opened below stands alone.
    HideElements();
    if (i == 2) {
        JoystickMovement_->SetActive(true);
        Write(world().settings(), keys::MoveMode, 2);
    } else if (i == 1) {
        GazeMovement_->SetActive(true);
        Write(world().settings(), keys::MoveMode, 1);
    } else {
        GazeMovement_->SetActive(true);  // any other value keeps what was stored
    }
}

void SetGraphic::Proceed() {
    HideElements();
    Speed->SetActive(true);
}

void SetGraphic::SetDayPhase(int i) {
    Log("i " + std::to_string(i));
    Write(world().settings(), keys::DayPhase, i);
    Log("Day phase is");
    Log(std::to_string(Read(world().settings(), keys::DayPhase)));
    // DayPhase is closed through its own reference: Start adds just the panels it finds by name to
    // allUI, and this is not one of them.
    DayPhase->SetActive(false);
    Speed->SetActive(true);
}

void SetGraphic::SpeedLevel(int i) {
    // The speed is stored as a float, so a button argument of 3 is written as 3.0.
    Write(world().settings(), keys::Speed, float(i));
    Speed->SetActive(false);
    Go->SetActive(true);
}

void SetGraphic::ShowAd() {
    Ad->SetActive(false);
    Go->SetActive(true);
}

// The three objects are looked up in turn, and a missing one throws at its own line, so the steps
// after it do not run. The interstitial is requested before the banners go.
void SetGraphic::Play() {
    Named(world(), "AdMobInterstitial").RequireComponent<AdMobInterstitial>().fireInterstitial();
    Named(world(), "AdMobBannerTop").RequireComponent<AdMobBannerTop>().DestroyBanner();
    Named(world(), "AdMobBannerBottom").RequireComponent<AdMobBannerBottom>().DestroyBanner();
}

void SetGraphic::consentSettings() {
    Consent->SetActive(true);
    // The qualified name is needed because the member Consent hides the class of that name inside
    // SetGraphic.
    Consent->RequireComponent<game::Consent>().manageConsent();
}

void SetGraphic::EnableVR() {
    StartSequence(LoadDevice("cardboard", true));
}

void SetGraphic::DisableVR() {
    StartSequence(LoadDevice("", false));
}

// Passes on the sequence SwitchHeadset returns, so the switch runs under the StartSequence of
// EnableVR or DisableVR.
engine::Sequence SetGraphic::LoadDevice(std::string newDevice, bool enable) {
    return SwitchHeadset(world(), std::move(newDevice), enable);
}

}  // namespace game
