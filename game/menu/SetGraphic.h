// The main menu of the scene "start": a five-second loading countdown, then the chain of
// panels (graphics quality, movement mode and its explanation, walking speed, day phase, ad,
// "Go"). Each choice goes where the rest of the game finds it: the quality becomes the
// platform's quality level, the movement mode, day phase and speed go to the settings store.
// Play() asks for the interstitial and removes both banners; the scene change itself is the
// loading screen's, called by the same button.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class SetGraphic : public engine::Behaviour {
  public:
    static void Describe(engine::Type<SetGraphic>& t);

    engine::ObjectRef Consent;        // the consent panel, with its Consent behaviour
    engine::ObjectRef GDPRSettings;   // the button that reopens the consent choice
    engine::ObjectRef PromotedGame;   // held for the scene
    engine::ObjectRef AssetsLoading;  // held for the scene
    engine::ObjectRef Graphic;        // found on start: "Graphic"
    engine::ObjectRef DayPhase;
    engine::ObjectRef Speed;
    engine::ObjectRef Ad;
    engine::ObjectRef Go;
    engine::ObjectRef Loading;             // found on start: "Loading", with the countdown's label
    engine::ObjectRef AdManager;           // held for the scene
    std::vector<engine::ObjectRef> allUI;  // what HideElements() switches off

    void Start() override;

    engine::Sequence DelayedStart();
    void HideElements();

    // Bound to the menu's buttons, each with its configured argument.
    void Level(int i);
    void ChooseMoveMode(int i);
    void Proceed();
    void SetDayPhase(int i);
    void SpeedLevel(int i);
    void ShowAd();
    void Play();
    void consentSettings();

    int delay() const { return delay_; }
    engine::GameObject* moveModePanel() const { return MoveMode_.get(); }
    engine::GameObject* gazeMovementPanel() const { return GazeMovement_.get(); }
    engine::GameObject* joystickMovementPanel() const { return JoystickMovement_.get(); }

  private:
    // The scene may switch the headset; the menu's own code never does.
    void EnableVR();
    void DisableVR();
    engine::Sequence LoadDevice(std::string newDevice, bool enable);
    engine::GameObject& TakePanel(const char* name, engine::ObjectRef& field);

    int delay_ = 5;
    engine::ObjectRef MoveMode_;
    engine::ObjectRef GazeMovement_;
    engine::ObjectRef JoystickMovement_;
};

}  // namespace game
