// The level controller: the rig it keeps, the headset switch, the release after the first
// closing of the objectives panel, and the ways out of the level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "engine/input/Input.h"
#include "engine/xr/XR.h"

using level_test::LevelFixture;
using level_test::LevelOptions;

namespace {

// This text marks a read of the stored movement mode, so its presence in the log tells whether the
// store was consulted. RestartBeginsAFreshBriefing counts the same text as a literal of its own; a
// change of wording has to reach both.
constexpr const char* kModeLine = "GAME MOVE MODE !!!!!!!!!!!!!";

// The first two fields go into the fixture and the last two are expected. A debug mode other than
// 0 decides alone: {1, 2} keeps the gaze rig although the store says 2, and {2, 1} keeps the
// joystick rig although it says 1.
struct RigCase {
    int moveModeDebug;
    int stored;  // 0: nothing stored
    bool gaze;   // the gaze rig is kept
    // Whether the mode line is expected in the log: true in the rows whose moveModeDebug is 0.
    bool readsStore;
};

// The two values of the row enter through the fixture's constructor, so the choice is already
// settled by the first tick.
class RigChoice : public ::testing::TestWithParam<RigCase> {};

TEST_P(RigChoice, KeepsOneRigAndDropsTheOtherWithItsBirds) {
    const RigCase c = GetParam();
    LevelFixture level({.moveModeDebug = c.moveModeDebug}, c.stored);
    level.world.Tick(0.02f);

    // These are references that test false once their object is destroyed, which the EXPECT_FALSE
    // lines below rely on; a plain pointer would stay non-null.
    engine::ObjectRef kept = c.gaze ? level.gazeRig : level.joystickRig;
    engine::ObjectRef dropped = c.gaze ? level.joystickRig : level.gazeRig;
    engine::ObjectRef keptBirds = c.gaze ? level.birds1 : level.birds2;
    engine::ObjectRef droppedBirds = c.gaze ? level.birds2 : level.birds1;
    // An assertion that ends the test here, because the lines below dereference the kept rig.
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->activeSelf());
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(droppedBirds);
    EXPECT_TRUE(keptBirds);
    EXPECT_EQ(level.stage->ActivePlayer, kept);
    // Both rigs have children with these names, so comparing addresses proves that the stage
    // points into the kept rig and not into the other one.
    EXPECT_EQ(level.stage->Objectives, &kept->transform().Find("Objectives")->gameObject());
    EXPECT_EQ(level.stage->VRMovementCanvas,
              &kept->transform().Find("VRMovementCanvas")->gameObject());
    // Comparing the two booleans also fails when the line appears in a debug-mode row, where the
    // store must not be read.
    EXPECT_EQ(level.log().Contains(kModeLine), c.readsStore);
    EXPECT_EQ(level.world.faultCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(StageManager, RigChoice,
                         ::testing::Values(RigCase{0, 0, true, true},    // empty store: gaze
                                           RigCase{0, 1, true, true},    //
                                           RigCase{0, 2, false, true},   // joystick
                                           RigCase{0, 3, false, true},   // any other mode too
                                           RigCase{0, -1, false, true},  //
                                           RigCase{1, 2, true, false},   // debug mode wins
                                           RigCase{2, 1, false, false}));

// The drop has to be complete within the first tick: a lookup by name made by another object must
// not land on the rig that is going away.
TEST(StageManager, DroppedRigIsOffBeforeOthersStartInTheSameFrame) {
    LevelFixture level;
    level.world.Tick(0.02f);
    // Only the kept rig's objects can be found by name from the first frame on.
    EXPECT_EQ(level.world.Find("Player"), level.gazeRig.get());
    EXPECT_EQ(level.world.Find("FirstPersonPlayer"), nullptr);
}

// Loading the device and enabling it take two frames: after the first the name is set but the
// headset is still off. A test that needs the headset on must therefore run at least two frames,
// as Leaving does with three.
TEST(StageManager, SwitchesTheHeadsetOnAFrameAfterLoadingTheDevice) {
    LevelFixture level;
    engine::XR& xr = level.world.Service<engine::XR>();
    level.world.Tick(0.02f);
    EXPECT_EQ(xr.loadedDeviceName(), "cardboard");
    EXPECT_FALSE(xr.enabled());
    level.world.Tick(0.02f);
    EXPECT_TRUE(xr.enabled());
}

// At 0.02 s a frame, 49 frames make 0.98 s and the 50th reaches 1.00 s, so the release is pinned
// to a single frame.
TEST(StageManager, ReleasesTheLevelOneSecondAfterTheFirstClosing) {
    LevelFixture level;
    level.world.Tick(0.02f);
    // Both are read after the first tick, in which the stage picks its rig, so they belong to the
    // rig that stays.
    engine::GameObject& panel = *level.stage->Objectives;
    engine::GameObject& canvas = *level.stage->VRMovementCanvas;

    level.stage->CloseObjective();
    EXPECT_TRUE(level.log().Contains("closing objective"));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(panel.transform().Find("Start")->gameObject().activeSelf());
    EXPECT_TRUE(canvas.activeSelf());
    // The starting phase ends with the closing itself, not with the release a second later.
    EXPECT_FALSE(level.stage->gameStarting());

    level.world.RunFrames(49);  // 0.98 s
    EXPECT_FALSE(level.zombies->activeSelf());
    EXPECT_FALSE(level.keyZones->activeSelf());
    EXPECT_FALSE(level.infos->activeSelf());
    level.world.RunFrames(1);
    EXPECT_TRUE(level.zombies->activeSelf());
    EXPECT_TRUE(level.keyZones->activeSelf());
    EXPECT_TRUE(level.infos->activeSelf());
}

TEST(StageManager, LaterClosingsOnlyHideThePanel) {
    LevelFixture level;
    level.world.Tick(0.02f);
    engine::GameObject& panel = *level.stage->Objectives;
    level.stage->CloseObjective();
    // This goes past the one-second release, so from here on a second release alone could switch
    // the zombies on.
    level.world.Run(1.1);
    level.zombies->SetActive(false);  // a second release would switch them on again

    panel.SetActive(true);  // an info point reopens the panel
    level.stage->CloseObjective();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(level.stage->VRMovementCanvas->activeSelf());
    // Twice the release delay, long enough for a wrongly started second release to show.
    level.world.Run(2);
    EXPECT_FALSE(level.zombies->activeSelf());
    // Each closing writes the line, so a count of two proves that the second call ran and was not
    // skipped.
    EXPECT_EQ(level.log().Count("closing objective"), 2u);
}

TEST(StageManager, DebugModeOnlyLogsTheRelease) {
    LevelFixture level({.debug = true});
    level.world.Tick(0.02f);
    level.stage->CloseObjective();
    level.world.RunFrames(49);  // 0.98 s
    EXPECT_FALSE(level.log().Contains("debug mode"));
    level.world.RunFrames(1);
    EXPECT_TRUE(level.log().Contains("debug mode"));
    // The objects must stay off for good, not merely come on later than in a normal game.
    level.world.Run(5);
    EXPECT_FALSE(level.zombies->activeSelf());
    EXPECT_FALSE(level.keyZones->activeSelf());
    EXPECT_FALSE(level.infos->activeSelf());
}

TEST(StageManager, DisableInfoHidesTheNamedActiveObject) {
    LevelFixture level;
    engine::GameObject& info = level.world.CreateObject("Info3");
    level.world.Tick(0.02f);
    level.stage->DisableInfo("Info3");
    EXPECT_FALSE(info.activeSelf());
    // A name that matches no object is passed over without raising a fault.
    level.stage->DisableInfo("NoSuchInfo");
    EXPECT_EQ(level.world.faultCount(), 0);
}

enum class Leave { Restart, MainLevel, Escape };

// One way out with its conditions and results: placement says whether an interstitial placement is
// configured, scene is where the player must end up, and headsetOff is expected for Escape alone.
struct LeaveCase {
    Leave how;
    bool placement;
    const char* scene;
    bool headsetOff;
};

class Leaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leaving, AsksForAnInterstitialAndChangesSceneInTheSameCall) {
    const LeaveCase c = GetParam();
    LevelFixture level({.placement = c.placement});
    level.world.RunFrames(3);  // the headset is on
    engine::XR& xr = level.world.Service<engine::XR>();
    ASSERT_TRUE(xr.enabled());

    // Restart and MainLevel are called directly, while Escape goes through the input service and
    // is noticed by the controller during a tick.
    switch (c.how) {
        case Leave::Restart:
            level.stage->RestartLevel();
            break;
        case Leave::MainLevel:
            level.stage->MainLevel();
            break;
        case Leave::Escape:
            level.world.Service<engine::Input>().PressKey("escape");
            break;
    }
    level.world.Tick(0.02f);
    // The key press needs one tick to be seen and another for the scene change it asks for, hence
    // one tick more than the direct calls.
    if (c.how == Leave::Escape) level.world.Tick(0.02f);

    EXPECT_EQ(level.world.sceneName(), c.scene);
    EXPECT_EQ(level.log().Count("interstitial asked"), c.placement ? 1u : 0u);
    // Without a placement the exit still happens, after one fault line.
    EXPECT_EQ(level.world.faultCount(), c.placement ? 0 : 1);
    EXPECT_EQ(level.log().Contains("Restarting level !!!!!!!!!!!!"), c.how == Leave::Restart);
    // MainLevel and Escape both end in "start", but Escape alone unloads the device and turns the
    // headset off, so the scene name cannot tell them apart.
    if (c.headsetOff) {
        EXPECT_EQ(xr.loadedDeviceName(), "");
        EXPECT_FALSE(xr.enabled());
    } else {
        EXPECT_EQ(xr.loadedDeviceName(), "cardboard");
        EXPECT_TRUE(xr.enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(StageManager, Leaving,
                         ::testing::Values(LeaveCase{Leave::Restart, true, "CountrySide", false},
                                           LeaveCase{Leave::Restart, false, "CountrySide", false},
                                           LeaveCase{Leave::MainLevel, true, "start", false},
                                           LeaveCase{Leave::MainLevel, false, "start", false},
                                           LeaveCase{Leave::Escape, true, "start", true},
                                           LeaveCase{Leave::Escape, false, "start", true}));

TEST(StageManager, RestartBeginsAFreshBriefing) {
    LevelFixture level;
    level.world.Tick(0.02f);
    level.stage->CloseObjective();
    // The release must have happened before the restart; otherwise zombies that are off at the end
    // would prove nothing about the fresh scene.
    level.world.Run(1.1);
    level.stage->RestartLevel();
    level.world.Tick(0.02f);
    // The reload replaced the scene's objects, so the fixture has to look its pointers up again
    // before they are used. The tick after it lets the new controller start.
    level.Rebind();
    level.world.Tick(0.02f);
    ASSERT_NE(level.stage, nullptr);
    EXPECT_TRUE(level.stage->gameStarting());
    EXPECT_TRUE(level.stage->Objectives->activeSelf());
    EXPECT_FALSE(level.zombies->activeSelf());
    // One line for each start of the controller: the first load and the restart.
    EXPECT_EQ(level.log().Count("GAME MOVE MODE !!!!!!!!!!!!!"), 2u);
}

}  // namespace
