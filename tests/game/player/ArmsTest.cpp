// The arms controller: gait and its one-frame speed lag, footsteps by floor kind, the reload
// and its refill of the touch gun, the kick and music requests, and the scripted actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "game/player/PlayerControl.h"
#include "game/player/Shooting.h"
#include "tests/game/player/PlayerWorld.h"

namespace {

using namespace engine;
using game::ArmsControl;
using game::MyPlayerControl;
using game::PlayerControl;
using playertest::AddClips;
using playertest::Heard;
using playertest::Sound;

// A joystick rig: the body with its touch gun (and the gun's muzzle), the head camera with the
// controller, the arms, the music object, the hit flash, the flashlight, the props and ten zombie
// groups.
struct ArmsRig {
    // Declared before the world because the audio recorder is handed its address: members are
    // destroyed in reverse order, so the list outlives the world that writes to it.
    std::vector<Heard> heard;
    World w;
    // This reference and the ones below are initialised from w in the order of declaration, so w
    // has to stay above them.
    Input& input = w.Service<Input>();
    // The arms hang from the camera and the camera from the body, so moving the body carries the
    // whole rig. The other objects are roots of their own.
    GameObject& body = w.CreateObject("Body");
    GameObject& camera = w.CreateObject("Main Camera", &body.transform());
    GameObject& arms = w.CreateObject("Arms", &camera.transform());
    GameObject& music = w.CreateObject("Music");
    GameObject& hitEffect = w.CreateObject("HitEffect");
    GameObject& flashlight = w.CreateObject("FlashLight");
    GameObject& door = w.CreateObject("Door");
    GameObject& capBoard = w.CreateObject("CapBoard");
    GameObject& copter = w.CreateObject("Copter");
    game::Shooting* gun = nullptr;
    Animation* anim = nullptr;
    ArmsControl* control = nullptr;
    std::vector<GameObject*> groups, bottles;

    // Builds the scene, then adds the chosen controller and wires its fields. No tick runs in
    // here, so the controller's first frame already finds everything connected. A true argument
    // selects MyPlayerControl, false PlayerControl.
    explicit ArmsRig(bool twin = false) {
        playertest::RecordAudio(w, &heard);
        gun = &body.AddComponent<game::Shooting>();
        GameObject& muzzle = w.CreateObject("Muzzle", &arms.transform());
        muzzle.AddComponent<Light>();
        gun->Light = &muzzle;
        gun->Spawner = &muzzle;
        anim = &arms.AddComponent<Animation>();
        AddClips(*anim, {"Idle", "Walk", "Run", "ReloadingM4"});
        AddClips(hitEffect.AddComponent<Animation>(), {"Flash"}, WrapMode::Once);
        AddClips(door.AddComponent<Animation>(), {"Open"}, WrapMode::Once);
        AddClips(capBoard.AddComponent<Animation>(), {"Fall"}, WrapMode::Once);
        music.AddComponent<AudioSource>();
        // The flashlight, the helicopter, the zombie groups and the bottles begin switched off, so
        // that a test can see the controller switch them on.
        flashlight.SetActive(false);
        copter.SetActive(false);
        for (int i = 0; i < 10; ++i) {
            groups.push_back(&w.CreateObject("Group" + std::to_string(i)));
            groups.back()->SetActive(false);
        }
        for (int i = 0; i < 4; ++i) {
            bottles.push_back(&w.CreateObject("Bottle" + std::to_string(i)));
            bottles.back()->SetActive(false);
        }
        // Bottle 1 is the thrower: its animator begins disabled, and action 2 is expected to
        // enable it.
        Animator& bottleThrow = bottles[1]->AddComponent<Animator>();
        bottleThrow.SetEnabled(false);

        camera.AddComponent<AudioSource>();
        // The cast is needed because the conditional operator finds no common type for two
        // pointers to different derived classes; with one side cast to the base, the other
        // converts to it.
        control = twin ? static_cast<ArmsControl*>(&camera.AddComponent<MyPlayerControl>())
                       : &camera.AddComponent<PlayerControl>();
        ArmsControl& c = *control;
        c.Player = &body;
        c.AnimatedObject = &arms;
        c.FlashLight = &flashlight;
        c.MainBackgroundAudio = &music;
        c.HitEffectObject = &hitEffect;
        c.DoorHolder = &door;
        c.CapBoardHolder = &capBoard;
        c.Copter = &copter;
        c.PlayerKickSound = Sound("kick");
        // The index is the floor kind: FloorZoneType 2 plays step2. Kinds outside 0 to 3 have no
        // clip here, which the silent case of the footstep test uses.
        c.Footsteps = {Sound("step0"), Sound("step1"), Sound("step2"), Sound("step3")};
        c.MusicBackgrounds = {Sound("track0", 60), Sound("track1", 60)};
        for (GameObject* g : groups) c.ZombieGroupSelection.push_back(g);
        for (GameObject* b : bottles) c.ActionBottles.push_back(b);
    }

    // Sets both axes at once. They hold until the next call, so a test sets the stick once and
    // then runs as many frames as it needs.
    void Stick(float horizontal, float vertical) {
        input.SetAxisRaw("Horizontal", horizontal);
        input.SetAxisRaw("Vertical", vertical);
    }
    glm::vec3 at() const { return body.transform().position(); }
    // Adding the comparison counts a match as 1 and anything else as 0.
    int HeardCount(const std::string& clip) const {
        int n = 0;
        for (const Heard& h : heard) n += h.clip == clip;
        return n;
    }
};

// Runs the same movement test on both controller classes, since they are expected to behave alike;
// the parameter goes straight to the rig's constructor.
class ArmsTwins : public ::testing::TestWithParam<bool> {};

// The first moving frame goes at the construction speed of 50; every later frame at what the
// previous frame's gait left, so the first running frame still walks.
TEST_P(ArmsTwins, MoveAtTheSpeedThePreviousFrameLeft) {
    // The positions add up frame by frame at 0.02 s: 50 gives 1.00, then walking at 1 gives 1.02.
    // The frame that first sees Shift still moves at 1, to 1.04, and leaves 5 behind, so the next
    // one adds 0.10 and ends at 1.14.
    ArmsRig rig(GetParam());
    rig.Stick(1, 0);
    rig.w.Tick(0.02f);
    EXPECT_NEAR(rig.at().x, 50 * 0.02f, 1e-4);
    rig.w.Tick(0.02f);
    EXPECT_NEAR(rig.at().x, 1.02f, 1e-4);
    rig.input.PressKey("left shift");
    rig.w.Tick(0.02f);
    EXPECT_NEAR(rig.at().x, 1.04f, 1e-4);
    // The gait has already changed to running in this frame, although the distance covered was
    // still a walking step.
    EXPECT_EQ(rig.control->stateAnim, 2);
    rig.w.Tick(0.02f);
    EXPECT_NEAR(rig.at().x, 1.14f, 1e-4);
    EXPECT_NEAR(rig.at().z, 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothNames, ArmsTwins, ::testing::Bool());

// Both classes convert to ArmsControl, but code that looks for PlayerControl, by type or by name,
// must not be given the twin. It can be found under its own name.
TEST(Arms, TheTwinIsNeverFoundAsPlayerControl) {
    ArmsRig rig(true);
    EXPECT_EQ(rig.camera.GetComponent<PlayerControl>(), nullptr);
    EXPECT_NE(rig.camera.GetComponent("MyPlayerControl"), nullptr);
    EXPECT_EQ(rig.camera.GetComponent("PlayerControl"), nullptr);
}

// The input of one frame and what it must leave: stateAnim is 0 standing, 1 walking and 2 running,
// and a clipSpeed of -1 plays the clip backwards.
struct GaitCase {
    const char* name;
    float horizontal, vertical;
    bool shift;
    int stateAnim;
    const char* clip;
    float clipSpeed;
};

TEST(Arms, GaitFollowsTheAxesAndShift) {
    // The sign of the vertical axis decides the clip's direction whenever it is not zero, and the
    // horizontal one decides otherwise: (1, -1) plays backwards and (-1, 0.5) forwards. The size
    // of the deflection does not matter, as -0.5 still gives a speed of -1.
    const GaitCase cases[] = {
        {"standing", 0, 0, false, 0, "Idle", 1},
        {"right", 1, 0, false, 1, "Walk", 1},
        {"left", -1, 0, false, 1, "Walk", -1},
        {"right and back: the vertical wins", 1, -1, false, 1, "Walk", -1},
        {"left and ahead", -1, 0.5f, false, 1, "Walk", 1},
        {"running ahead", 0, 1, true, 2, "Run", 1},
        {"running back", 0, -0.5f, true, 2, "Run", -1},
    };
    for (const GaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, because the speed and the run flag carry over from frame to
        // frame.
        ArmsRig rig;
        rig.Stick(c.horizontal, c.vertical);
        if (c.shift) rig.input.PressKey("left shift");
        rig.w.Tick(0.02f);
        EXPECT_EQ(rig.control->stateAnim, c.stateAnim);
        EXPECT_TRUE(rig.anim->IsPlaying(c.clip));
        EXPECT_EQ((*rig.anim)[c.clip]->speed, c.clipSpeed);
        // Standing leaves the speed untouched, so the construction value of 50 is still there
        // after the first frame.
        EXPECT_EQ(rig.control->speed, c.stateAnim == 2 ? 5.f : c.stateAnim == 1 ? 1.f : 50.f);
    }
}

// Releasing Shift while moving walks from that frame; released while standing it is not
// seen, so the next movement runs on.
TEST(Arms, ShiftIsOnlySeenWhileMoving) {
    ArmsRig rig;
    rig.Stick(0, 1);
    rig.input.PressKey("left shift");
    rig.w.Tick(0.02f);
    EXPECT_EQ(rig.control->stateAnim, 2);
    rig.input.ReleaseKey("left shift");
    rig.w.Tick(0.02f);
    EXPECT_EQ(rig.control->stateAnim, 1);
    EXPECT_FALSE(rig.control->run);

    // The second half starts from a run, so that there is a run flag to be kept while standing.
    rig.input.PressKey("left shift");
    rig.w.Tick(0.02f);
    rig.Stick(0, 0);
    rig.w.Tick(0.02f);
    EXPECT_EQ(rig.control->stateAnim, 0);
    EXPECT_EQ(rig.control->speed, 5.f);  // standing keeps the speed and the run flag
    rig.input.ReleaseKey("left shift");
    // Shift is up throughout these standing frames, and nothing takes note of it.
    rig.w.RunFrames(3, 0.02f);
    rig.Stick(0, 1);
    // Five frames, not one, so that a run flag corrected a little late would be noticed as well.
    rig.w.RunFrames(5, 0.02f);
    EXPECT_EQ(rig.control->stateAnim, 2);
    EXPECT_TRUE(rig.anim->IsPlaying("Run"));
}

struct StepCase {
    const char* name;
    int floor;
    bool run;
    int frame;          // the frame whose time reaches the interval, at 1/16 s a frame
    const char* sound;  // null: silent
};

TEST(Arms, FootstepsSoundByFloorKindAtTheGaitsInterval) {
    const StepCase cases[] = {
        {"walking on kind 2", 2, false, 11, "step2"},  // 0.6875 s >= 0.65
        {"running on kind 0", 0, true, 5, "step0"},    // 0.3125 s >= 0.29
        {"walking on kind 3", 3, false, 11, "step3"},
        {"kind 5 is silent", 5, false, 11, nullptr},
    };
    // A sixteenth of a second is exact in binary, so the summed time carries no rounding error.
    // Walking, ten frames give 0.625 s, below 0.65, and the eleventh reaches 0.6875 s; running,
    // four give 0.25 s, below 0.29, and the fifth reaches 0.3125 s.
    const float dt = 1.f / 16;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArmsRig rig;
        rig.control->FloorZoneType = c.floor;
        rig.Stick(0, 1);
        if (c.run) rig.input.PressKey("left shift");
        // Stops one frame short of the interval, where no step may have sounded although the timer
        // is already running.
        rig.w.RunFrames(c.frame - 1, dt);
        for (const char* s : {"step0", "step1", "step2", "step3"}) EXPECT_EQ(rig.HeardCount(s), 0);
        EXPECT_GT(rig.control->audioTime, 0.f);
        rig.w.Tick(dt);
        EXPECT_EQ(rig.control->audioTime, 0.f);  // the interval starts again, heard or not
        if (c.sound) {
            ASSERT_EQ(rig.HeardCount(c.sound), 1);
            for (const Heard& h : rig.heard) {
                if (h.clip == c.sound) {
                    EXPECT_FLOAT_EQ(h.gain, 0.7f);
                }
            }
        } else {
            // The whole list is checked, so no other clip may stand in for the missing footstep.
            EXPECT_EQ(rig.heard.size(), 0u);
        }
    }
}

// A reload freezes the body for 1.8 s on "ReloadingM4" and then moves 100 bullets from the
// gun's reserve into its magazine; requests pile up, each refilling 1.8 s after it was made.
TEST(Arms, ReloadFreezesTheBodyThenRefillsTheTouchGun) {
    ArmsRig rig;
    rig.Stick(1, 0);
    rig.w.RunFrames(2, 0.02f);
    rig.gun->BulletsCount = 0;  // after the gun's start, which loads 100
    rig.gun->capacity = 250;
    glm::vec3 before = rig.at();

    rig.control->reload = true;
    rig.w.Tick(0.02f);
    // The flag is a request that the controller clears when it takes it up, which is what allows a
    // second one to be made during the same reload.
    EXPECT_FALSE(rig.control->reload);
    EXPECT_TRUE(rig.control->DontMove);
    EXPECT_TRUE(rig.anim->IsPlaying("ReloadingM4"));
    EXPECT_FALSE(rig.anim->IsPlaying("Walk"));
    rig.input.PressKey("f");  // the flashlight still works
    rig.w.Tick(0.02f);
    EXPECT_TRUE(rig.control->fl);
    EXPECT_TRUE(rig.flashlight.activeSelf());
    rig.input.ReleaseKey("f");

    rig.w.Run(0.5);
    // Taken up about 0.54 s after the first, so its own refill falls due at about 2.34 s,
    // independently of the first one's at 1.8 s.
    rig.control->reload = true;  // a second request while the first runs
    rig.w.Run(1.2);
    EXPECT_EQ(rig.gun->BulletsCount, 0);
    // Compared exactly: the stick is still pushed, and a frozen body must not drift at all.
    EXPECT_EQ(rig.at(), before);
    // The time since the first request was taken up goes from about 1.72 s to 1.82 s here, across
    // the 1.8 s mark.
    rig.w.Run(0.1);
    EXPECT_EQ(rig.gun->BulletsCount, 100);
    EXPECT_EQ(rig.gun->capacity, 150);
    rig.w.Run(0.56);  // past 1.8 s after the second request
    EXPECT_EQ(rig.gun->BulletsCount, 200);
    EXPECT_EQ(rig.gun->capacity, -50);
    EXPECT_FALSE(rig.control->DontMove);
    // The stick was never released, so the body moves again with no new input.
    rig.w.Tick(0.02f);
    EXPECT_GT(rig.at().x, before.x);
}

TEST(Arms, ReloadWithoutATouchGunIsASceneFault) {
    ArmsRig rig;
    rig.control->Player = &rig.flashlight;  // no gun there
    rig.control->reload = true;
    // Longer than the 1.8 s of a reload, so the refill is attempted and finds no gun on the
    // object.
    rig.w.Run(2);
    EXPECT_TRUE(rig.w.log().Contains("no Shooting gun on \"FlashLight\""));
    EXPECT_TRUE(rig.control->DontMove);  // the refill never came
}

// Each request is a flag that other code raises; the next frame carries it out and clears it, so
// that it plays once.
TEST(Arms, KickAndMusicRequestsPlayOnTheNextFrame) {
    ArmsRig rig;
    rig.control->PlayerKick = true;
    rig.w.Tick(0.02f);
    EXPECT_FALSE(rig.control->PlayerKick);
    ASSERT_EQ(rig.HeardCount("kick"), 1);
    for (const Heard& h : rig.heard) {
        if (h.clip == "kick") {
            EXPECT_FLOAT_EQ(h.gain, 0.5f);
        }
    }
    EXPECT_TRUE(rig.hitEffect.RequireComponent<Animation>().IsPlaying("Flash"));

    // The index picks the entry of MusicBackgrounds. Both fields must be set before the tick, in
    // which the flag is acted on.
    rig.control->idx_mus = 1;
    rig.control->changeMusic = true;
    rig.w.Tick(0.02f);
    EXPECT_FALSE(rig.control->changeMusic);
    EXPECT_EQ(rig.HeardCount("track1"), 1);
    AudioSource& music = rig.music.RequireComponent<AudioSource>();
    // The track replaces the clip on the music object's own source and is not played as a separate
    // sound on top.
    EXPECT_EQ(music.clip, rig.control->MusicBackgrounds[1]);
    EXPECT_TRUE(music.isPlaying());
}

// One step of a scripted action. The test calls done shortly before and shortly after the given
// second and expects false, then true.
struct Checkpoint {
    double at;  // seconds after the request
    const char* what;
    // Takes the rig as an argument, since the table is built before the rigs, and each action gets
    // a new one.
    std::function<bool(ArmsRig&)> done;
};

bool Active(const GameObject* o) {
    return o->activeSelf();
}

// Each action's steps happen at their second after the request, not before.
TEST(Arms, ScriptedActionsKeepTheirTimeline) {
    const std::vector<std::pair<int, std::vector<Checkpoint>>> actions = {
        {1,
         {{7, "group 0 and the door",
           [](ArmsRig& r) {
               return Active(r.groups[0]) && r.door.RequireComponent<Animation>().IsPlaying("Open");
           }}}},
        {2,
         {{5, "the bottle thrower and bottles 2 on",
           [](ArmsRig& r) {
               // Both halves of the step belong to the same second: the thrower's animator and
               // bottles 2 and 3.
               return r.bottles[1]->RequireComponent<Animator>().enabled() &&
                      Active(r.bottles[2]) && Active(r.bottles[3]);
           }},
          {9, "bottle 0 and music track 1",
           [](ArmsRig& r) {
               return Active(r.bottles[0]) && r.music.RequireComponent<AudioSource>().clip ==
                                                  r.control->MusicBackgrounds[1];
           }},
          {12, "the cap board",
           [](ArmsRig& r) { return r.capBoard.RequireComponent<Animation>().IsPlaying("Fall"); }},
          {15, "group 1", [](ArmsRig& r) { return Active(r.groups[1]); }},
          {18, "bottle 0 removed", [](ArmsRig& r) { return r.w.Find("Bottle0") == nullptr; }},
          {20, "groups 2 to 6",
           [](ArmsRig& r) {
               // One group that is still off makes the whole step count as not done.
               for (int i = 2; i <= 6; ++i)
                   if (!Active(r.groups[size_t(i)])) return false;
               // Group 7 belongs to action 3, so this action must leave it switched off.
               return !Active(r.groups[7]);
           }}}},
        {3,
         {{7, "group 7", [](ArmsRig& r) { return Active(r.groups[7]); }},
          {12, "music track 1",
           [](ArmsRig& r) {
               return r.music.RequireComponent<AudioSource>().clip ==
                      r.control->MusicBackgrounds[1];
           }},
          {19, "groups 8 onward",
           [](ArmsRig& r) { return Active(r.groups[8]) && Active(r.groups[9]); }},
          {26, "the helicopter", [](ArmsRig& r) { return Active(&r.copter); }}}},
    };
    for (const auto& [action, checkpoints] : actions) {
        ArmsRig rig;
        // The number is set before the flag is acted on, and the tick that clears the flag starts
        // the timeline.
        rig.control->ActionNum = action;
        rig.control->nextAction = true;
        rig.w.Tick(0.02f);
        EXPECT_FALSE(rig.control->nextAction);
        // Read after the tick that took the request, so the checkpoints count from the moment the
        // action began.
        const double start = rig.w.time().time;
        for (const Checkpoint& c : checkpoints) {
            SCOPED_TRACE("action " + std::to_string(action) + ": " + c.what);
            // Runs to 0.1 s before the step, measured from the start so that errors do not add up.
            // For action 2, the step at 5 is checked at 4.9 and 5.1, and the one at 9 needs a run
            // of 3.8 s to reach 8.9. Checkpoints must therefore be listed in rising order, more
            // than 0.2 s apart.
            rig.w.Run(start + c.at - 0.1 - rig.w.time().time);
            EXPECT_FALSE(c.done(rig)) << "too early";
            rig.w.Run(0.2);
            EXPECT_TRUE(c.done(rig));
        }
    }
}

TEST(Arms, AnUnknownActionOnlyWaits) {
    ArmsRig rig;
    // The table above covers actions 1 to 3; 4 has no steps.
    rig.control->ActionNum = 4;
    rig.control->nextAction = true;
    // Longer than the latest step of the listed actions, the helicopter at 26 s, so a step
    // borrowed from one of them would have shown by now.
    rig.w.Run(30);
    for (GameObject* g : rig.groups) EXPECT_FALSE(g->activeSelf());
    EXPECT_FALSE(rig.copter.activeSelf());
    EXPECT_EQ(rig.w.faultCount(), 0);
}

}  // namespace
