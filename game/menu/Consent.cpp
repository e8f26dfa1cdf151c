/*
 * Start uses the stored GDPR value to choose between asking and moving on: a value other than 0
 * opens the main menu and closes this object. Otherwise europeMenu or manageConsent leads from
 * Localization to AdsChoose, and setConsent stores the answer before making the same handover to
 * the menu.
 */
#include "game/menu/Consent.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"
#include "game/foundation/SettingsKeys.h"
#include "game/level/Headset.h"

namespace game {

void Consent::Describe(engine::Type<Consent>& t) {
    t.field("MainMenu", &Consent::MainMenu);
    t.field("AdMobManager", &Consent::AdMobManager);
    t.field("Localization", &Consent::Localization);
    t.field("AdsChoose", &Consent::AdsChoose);
    t.method("europeMenu", &Consent::europeMenu);
    t.method("manageConsent", &Consent::manageConsent);
    t.method("setConsent", &Consent::setConsent);
    t.method("admobGDPRPolicyRedirect", &Consent::admobGDPRPolicyRedirect);
}

void Consent::Start() {
    DisableVR();
    engine::Settings& settings = world().settings();
    Log("GDPR " + std::to_string(Read(settings, keys::GDPR)));
    Log("EuropeUser " + std::to_string(Read(settings, keys::EuropeUser)));
    // Here 0 means unanswered, so 1 and -1 both skip the question.
    if (Read(settings, keys::GDPR) != 0) {
        MainMenu->SetActive(true);
        gameObject().SetActive(false);
        return;
    }
    MainMenu->SetActive(false);
    AdsChoose->SetActive(false);
}

void Consent::europeMenu() {
    Write(world().settings(), keys::EuropeUser, 1);
    Localization->SetActive(false);
    AdsChoose->SetActive(true);
}

// Leaves EuropeUser as stored, unlike europeMenu. SetGraphic::consentSettings also comes in here
// to reopen the ad choice from the menu.
void Consent::manageConsent() {
    Localization->SetActive(false);
    AdsChoose->SetActive(true);
}

void Consent::setConsent(int gdpr) {
    Write(world().settings(), keys::GDPR, gdpr);
    MainMenu->SetActive(true);
    gameObject().SetActive(false);
}

void Consent::admobGDPRPolicyRedirect() {
    world().Service<engine::Links>().Open(policyUrl_);
}

void Consent::DisableVR() {
    StartSequence(LoadDevice("", false));
}

engine::Sequence Consent::LoadDevice(std::string newDevice, bool enable) {
    return SwitchHeadset(world(), std::move(newDevice), enable);
}

}  // namespace game
