// Input latched per frame: keys, the smoothed axes, the mouse and the touch, and scripts. (The
// window's feed of the platform's events is tested with the window, in tests/engine/render.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace engine;

namespace {

// At 0.02 s a frame, times turn into frame counts by simple division: 0.1 s is 5 frames, and an
// axis that moves 3 per second moves 0.06 a frame. The expected numbers below rest on this step.
constexpr float kFrame = 0.02f;

TEST(Keys, WentDownForOneFrameHeldUntilReleasedWentUpForOneFrame) {
    World w;
    Input& in = w.Service<Input>();
    in.PressKey("escape");
    EXPECT_FALSE(in.GetKeyDown("escape"));  // counts from the next frame's latch
    w.Tick(kFrame);
    EXPECT_TRUE(in.GetKeyDown("escape"));
    EXPECT_TRUE(in.GetKey("escape"));
    in.PressKey("escape");  // a repeat while held is no new press
    w.Tick(kFrame);
    EXPECT_FALSE(in.GetKeyDown("escape"));
    EXPECT_TRUE(in.GetKey("escape"));
    in.ReleaseKey("escape");
    w.Tick(kFrame);
    EXPECT_TRUE(in.GetKeyUp("escape"));
    EXPECT_FALSE(in.GetKey("escape"));
    w.Tick(kFrame);
    EXPECT_FALSE(in.GetKeyUp("escape"));

    // Pressed and released between two frames: down and up in the same frame, not held.
    in.PressKey("left shift");
    in.ReleaseKey("left shift");
    w.Tick(kFrame);
    EXPECT_TRUE(in.GetKeyDown("left shift"));
    EXPECT_TRUE(in.GetKeyUp("left shift"));
    EXPECT_FALSE(in.GetKey("left shift"));

    // A name that is no key reads as not held and not pressed. Two queries through two different
    // methods leave a single log line, so code that asks every frame does not flood the log.
    EXPECT_FALSE(in.GetKey("hyperspace"));
    EXPECT_FALSE(in.GetKeyDown("hyperspace"));
    EXPECT_EQ(w.log().Count("input: no key named \"hyperspace\""), 1u);
}

TEST(Axes, KeysRampToOneAndBackAtThreePerSecond) {
    World w;
    Input& in = w.Service<Input>();
    in.PressKey("d");
    // 8 frames give 0.16 s * 3 = 0.48 on the smoothed axis, while the raw one is at 1 as soon as
    // the key is latched.
    w.RunFrames(8, kFrame);  // 0.16 s
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.48f, 1e-4);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 1.f);
    // 17 frames in all would give 1.02, so the exact 1 shows the ramp is clamped.
    w.RunFrames(9, kFrame);  // 0.34 s: at the top and held there
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1.f);
    in.ReleaseKey("d");
    // Falling runs at the same rate: 5 frames take off 0.3, from 1 to 0.7. The 12 frames after
    // that would carry it to -0.02, so it must stop at exactly 0 and not swing past.
    w.RunFrames(5, kFrame);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.7f, 1e-4);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 0.f);
    w.RunFrames(12, kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.f);

    // Reversing snaps through zero at once; the arrow keys drive the same axis.
    in.PressKey("up");
    // 20 frames are more than the 17 needed, so the axis stands at 1 before the reversal. One
    // frame of "s" then gives -0.06; without the snap it would still be at 0.94.
    w.RunFrames(20, kFrame);
    in.ReleaseKey("up");
    in.PressKey("s");
    w.Tick(kFrame);
    EXPECT_NEAR(in.GetAxis("Vertical"), -0.06f, 1e-4);
    // A stick counts as it is and wins when it is pushed further than the keys.
    in.SetAxisRaw("Vertical", 0.5f);
    // The keys have reached only about -0.12 here, so the stick's 0.5 is the larger in size. After
    // 20 more frames the keys are at -1 and win, although the stick was never set back.
    w.Tick(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.5f);
    w.RunFrames(20, kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -1.f);
}

TEST(Pointer, MouseMovementIsOneFramesAxisAndATouchIsButtonZero) {
    World w;
    Input& in = w.Service<Input>();
    // Movements between two latches add up: 10 + 5 gives 15, which the axis reports as 1.5, a
    // tenth of the distance. The next frame has no movement and reads 0 at once, with no ramp
    // down.
    in.MoveMouse(10, -5);
    in.MoveMouse(5, 0);
    w.Tick(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 1.5f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -0.5f);
    w.Tick(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.f);

    in.Touch(true, {300, 200});
    w.Tick(kFrame);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.mousePosition(), glm::vec2(300, 200));
    // The release gives no position. The button goes up for one frame and the touch count drops to
    // 0 in that same frame.
    in.Touch(false);
    w.Tick(kFrame);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Script, PlaysTimedEventsFromWhenItStarts) {
    World w;
    Input& in = w.Service<Input>();
    // A second passes before the script starts, so its times must count from Play. Measured from
    // the world's start, every entry would already be due on the first frame.
    w.Run(1.0, kFrame);
    std::vector<TimedInput> script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(nlohmann::json::parse(R"([
        {"at": 0.1, "press": "f"},
        {"at": 0.2, "release": "f"},
        {"at": 0.2, "axis": "Horizontal", "value": -1},
        {"at": 0.3, "touch": "down", "position": [640, 360]},
        {"at": 0.3, "mouse": [20, 0]}
    ])"),
                                 &script, &error))
        << error;
    in.Play(script);
    std::vector<int> downs, ups;
    for (int frame = 1; frame <= 20; ++frame) {
        w.Tick(kFrame);
        if (in.GetKeyDown("f")) downs.push_back(frame);
        if (in.GetKeyUp("f")) ups.push_back(frame);
        // Frame 15 is 0.3 s into the script. The axis set at 0.2 still holds, and the two entries
        // due at 0.3 apply in their order: the touch puts the pointer at 640, then the mouse moves
        // it by 20 to 660.
        if (frame == 15) {
            EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -1.f);
            EXPECT_TRUE(in.GetMouseButtonDown(0));
            EXPECT_EQ(in.mousePosition(), glm::vec2(660, 360));
        }
    }
    // An entry takes effect in the frame that reaches its time: 0.1 / 0.02 is frame 5 and 0.2 /
    // 0.02 is frame 10. Single elements also show that neither edge repeats.
    EXPECT_THAT(downs, ::testing::ElementsAre(5));
    EXPECT_THAT(ups, ::testing::ElementsAre(10));
    EXPECT_TRUE(in.scriptDone());
}

TEST(Script, RejectsMalformedEntries) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"at": 1, "press": "f"})", "a script is an array"},
        {R"([{"press": "f"}])", "entry 0: needs \"at\""},
        {R"([{"at": 0, "press": "f"}, {"at": 1, "press": "warp"}])", "entry 1: \"press\" needs"},
        {R"([{"at": 0, "axis": "Sideways", "value": 1}])", "\"axis\" is"},
        {R"([{"at": 0, "axis": "Vertical"}])", "needs a number \"value\""},
        {R"([{"at": 0, "press": "f", "release": "f"}])", "exactly one of"},
        {R"([{"at": 0, "touch": "up", "position": [1, 2]}])", "only a touch going down"},
        {R"([{"at": -1, "press": "f"}])", "needs \"at\""},
        {R"([{"at": 0, "jump": true}])", "unknown key \"jump\""},
    };
    // Each text is valid JSON, so the refusal comes from ParseInputScript and not from the JSON
    // parser. Entries are counted from 0, and a negative time gets the same message as a missing
    // one. Only a part of each message is compared.
    for (const Case& k : cases) {
        std::vector<TimedInput> script;
        std::string error;
        EXPECT_FALSE(ParseInputScript(nlohmann::json::parse(k.json), &script, &error)) << k.json;
        EXPECT_THAT(error, ::testing::HasSubstr(k.error)) << k.json;
    }
}

}  // namespace
