// The controller of one play of the level: it keeps the player rig chosen by the movement
// mode, switches the headset on, releases the zombies, key zones and info points a second
// after the objectives panel first closes, and leaves the level through an interstitial ad.
// It sits on the object "StageManager"; the level's behaviours reach the player through
// its `ActivePlayer`.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class StageManager : public engine::Behaviour {
  public:
    static void Describe(engine::Type<StageManager>& t);

    engine::ObjectRef Player;             // the gaze-movement rig (mode 1)
    engine::ObjectRef FirstPersonPlayer;  // the joystick rig (any other mode)
    engine::ObjectRef Objectives;         // the kept rig's child "Objectives"
    engine::ObjectRef VRMovementCanvas;   // the kept rig's child "VRMovementCanvas"
    engine::ObjectRef BirdController1;    // goes with Player
    engine::ObjectRef BirdController2;    // goes with FirstPersonPlayer
    engine::ObjectRef ActivePlayer;       // the rig in use
    engine::ObjectRef ZombieContainer;
    engine::ObjectRef Thunder;
    engine::ObjectRef KeyZones;
    engine::ObjectRef AdManager;
    engine::ObjectRef Infos;
    bool debug = false;     // the release only logs
    int moveModeDebug = 0;  // non-zero: used instead of the stored movement mode

    void Start() override;
    void Update() override;

    // Bound to the scene's buttons.
    void CloseObjective();
    void DisableInfo(std::string what);
    void RestartLevel();
    void MainLevel();
    void ExtraLifeForAd() {}

    void backToMainMenu();
    void EnableVR();
    void DisableVR();
    engine::Sequence LoadDevice(std::string newDevice, bool enable);
    engine::Sequence FireTheRest();

    bool gameStarting() const { return gameStarting_; }

  private:
    void KeepRig(engine::ObjectRef& keep, engine::ObjectRef& drop, engine::ObjectRef& dropBirds);
    void AskForInterstitial();
    bool gameStarting_ = true;  // until the first closing of the objectives panel
};

// The controller on the active object named "StageManager", as the level's behaviours reach
// it; its absence is a fault of the scene.
StageManager& FindStageManager(engine::World& world);
// The controller's `ActivePlayer`, which must be set and alive.
engine::GameObject& ActivePlayerOf(engine::World& world);

}  // namespace game
