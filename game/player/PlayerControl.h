// The arms controller of a player rig, on its head camera "Main Camera": it walks the body by
// the "Horizontal" and "Vertical" axes, plays the arms' idle, walk, run and reload clips,
// sounds footsteps by floor kind, refills the touch gun after a reload, switches the
// flashlight on F, plays the kick feedback and the music, and runs the scripted actions that
// release zombie groups and call in the helicopter. Other behaviours talk to it through
// request flags (`reload`, `PlayerKick`, `nextAction`, `changeMusic`) that it consumes in its
// next frame.
//
// ArmsControl holds the whole implementation; PlayerControl and its twin MyPlayerControl are
// two registered names for it. The twin is a sibling class rather than a subclass so that a
// look-up for PlayerControl (the kick, the floor zones, the spine rig) never finds it.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"

namespace game {

class ArmsControl : public engine::Behaviour {
  public:
    static void Describe(engine::Type<ArmsControl>& t);

    // Gait timings: seconds between footsteps, and the speeds the gait sets.
    static constexpr float kWalkStepInterval = 0.65f;
    static constexpr float kRunStepInterval = 0.29f;
    static constexpr float kWalkSpeed = 1.f;
    static constexpr float kRunSpeed = 5.f;
    static constexpr double kReloadSeconds = 1.8;
    static constexpr int kReloadBullets = 100;

    float speed = 50;          // units per second; the gait leaves 1 or 5 for the next frame
    engine::ObjectRef Player;  // the body the axes move; carries the touch gun "Shooting"
    engine::ObjectRef FlashLight;
    std::vector<engine::AudioClipRef> Footsteps;  // one per floor kind 0..3
    float audioTime = 0;                          // seconds since the last footstep
    int FloorZoneType = 0;                        // written by the floor zones
    engine::ObjectRef AnimatedObject;             // the arms: "Idle", "Walk", "Run", "ReloadingM4"
    bool run = false;
    bool fl = false;  // the flashlight is on
    bool changeMusic = false;
    bool reload = false;
    bool DontMove = false;  // the body stands still while the arms reload
    bool PlayerKick = false;
    bool nextAction = false;
    std::vector<engine::AudioClipRef> MusicBackgrounds;
    engine::AudioClipRef PlayerKickSound;
    engine::ObjectRef MainBackgroundAudio;  // its audio source plays music and the kick
    engine::ObjectRef HitEffectObject;      // its default clip animates the hit flash
    engine::ObjectRef DoorHolder;
    engine::ObjectRef CapBoardHolder;
    engine::ObjectRef Copter;
    int idx_mus = 0;
    int ActionNum = 0;
    int stateAnim = 0;  // 0 idle, 1 walking, 2 running
    std::vector<engine::ObjectRef> ZombieGroupSelection;
    std::vector<engine::ObjectRef> ActionBottles;

    void Update() override;

    // 1.8 s after a reload request: 100 bullets into the touch gun, taken from its reserve.
    engine::Sequence Reloaded();
    // The scripted action `n` (1, 2 or 3), each after a first wait of 5 s.
    engine::Sequence PlayAction(int n);

  private:
    void TakeRequests();
    void Move(float horizontal, float vertical, float dt);
    void Gait(float horizontal, float vertical, float dt);
    void Footstep();
    void RefillGun();
    engine::Sequence DoorAction();
    engine::Sequence BottlesAction();
    engine::Sequence CopterAction();
};

class PlayerControl : public ArmsControl {
  public:
    static void Describe(engine::Type<PlayerControl>& t) { t.inherit<ArmsControl>(); }
};

// The twin: the same controller under another name, which no behaviour looks up.
class MyPlayerControl : public ArmsControl {
  public:
    static void Describe(engine::Type<MyPlayerControl>& t) { t.inherit<ArmsControl>(); }
};

}  // namespace game
