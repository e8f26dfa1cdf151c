// The privacy consent of the scene "start": once per installation the player says whether
// they are in Europe, then whether ads may be personalised; the answer is kept as "GDPR".
// On the menu scene's start it switches the headset off, so the consent and the menu show
// on the flat screen, and hands over to the main menu at once when an answer is stored.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class Consent : public engine::Behaviour {
  public:
    static void Describe(engine::Type<Consent>& t);

    engine::ObjectRef MainMenu;      // hidden while the consent is asked
    engine::ObjectRef AdMobManager;  // held for the scene
    engine::ObjectRef Localization;  // the region question, active in the scene
    engine::ObjectRef AdsChoose;     // the ad choice, whose buttons call setConsent

    void Start() override;

    // Bound to the consent panel's buttons.
    void europeMenu();
    void manageConsent();
    void setConsent(int gdpr);
    void admobGDPRPolicyRedirect();

    // The ad network's page on user consent, which the policy link opens.
    const std::string& policyUrl() const { return policyUrl_; }

  private:
    std::string policyUrl_ = "https://policies.google.com/technologies/partner-sites";
    void DisableVR();
    engine::Sequence LoadDevice(std::string newDevice, bool enable);
};

}  // namespace game
