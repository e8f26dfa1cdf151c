// The headset: devices and stereo, the head pose on the camera, and the gaze pointer's
// events as the head turns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

constexpr float kFrame = 0.02f;

struct GazeLog : Behaviour, PointerHandler {
    std::vector<std::string>* out = nullptr;
    void Note(const char* what) { out->push_back(gameObject().name() + "." + what); }
    void OnPointerEnter() override { Note("enter"); }
    void OnPointerExit() override { Note("exit"); }
    void OnPointerClick() override { Note("click"); }
};

void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(Device, LoadsAtTheEndOfTheFrameAndGatesStereo) {
    World w;
    w.Service<Screen>().SetSize(1920, 1080);
    XR& xr = w.Service<XR>();
    EXPECT_EQ(xr.loadedDeviceName(), "");
    EXPECT_EQ(xr.eyeTextureWidth(), 1920);  // no stereo: the one view is the screen

    xr.SetEnabled(true);  // no device yet
    EXPECT_FALSE(xr.enabled());
    EXPECT_TRUE(w.log().Contains("XR: no device loaded; stereo stays off"));

    xr.LoadDeviceByName("cardboard");
    EXPECT_EQ(xr.loadedDeviceName(), "");
    w.Tick(kFrame);
    EXPECT_EQ(xr.loadedDeviceName(), "cardboard");
    ASSERT_NE(xr.viewer(), nullptr);
    EXPECT_GT(xr.viewer()->k1, 0.f);  // the built-in viewer needs no set-up
    EXPECT_TRUE(xr.lensDistortion());
    EXPECT_FALSE(xr.enabled());  // loading alone does not switch stereo on
    xr.SetEnabled(true);
    EXPECT_TRUE(xr.enabled());
    EXPECT_EQ(xr.eyeTextureWidth(), 960);
    EXPECT_EQ(xr.eyeTextureHeight(), 1080);
    EXPECT_TRUE(w.Service<EventSystem>().eventCamera.stereo);

    xr.LoadDeviceByName("");
    w.Tick(kFrame);
    EXPECT_EQ(xr.loadedDeviceName(), "");
    EXPECT_FALSE(xr.enabled());  // unloading switches stereo off
    EXPECT_EQ(xr.viewer(), nullptr);

    xr.LoadDeviceByName("cardboard");
    w.Tick(kFrame);
    xr.LoadDeviceByName("holodeck");
    w.Tick(kFrame);
    EXPECT_EQ(xr.loadedDeviceName(), "");
    EXPECT_EQ(w.log().Count("XR: no device named \"holodeck\""), 1u);
}

struct Rig : ::testing::Test {
    World w;
    XR& xr = w.Service<XR>();
    GameObject& body = w.CreateObject("Player");
    GameObject& camera = w.CreateObject("Main Camera", &body.transform());
    void SetUp() override { camera.SetTag("MainCamera"); }
};

TEST_F(Rig, TheHeadPoseTurnsTheCameraUnderTheRig) {
    ScriptedHeadPose& pose = xr.UseHeadPose<ScriptedHeadPose>();
    pose.Set(90, 0);
    w.Tick(kFrame);
    ExpectNear(camera.transform().forward(), {1, 0, 0});
    body.transform().SetRotation(Euler(0, 90, 0));  // the rig's own turn adds to the head's
    ExpectNear(camera.transform().forward(), {0, 0, -1});
    body.transform().SetRotation(Euler(0, 0, 0));

    xr.Recenter();  // the current heading becomes straight ahead
    pose.Set(100, 30);
    w.Tick(kFrame);
    EXPECT_NEAR(camera.transform().localEulerAngles().y, 10.f, 1e-3);
    EXPECT_NEAR(camera.transform().localEulerAngles().x, 30.f, 1e-3);
}

TEST(TrackedHeadPose, AWebXrPoseBecomesTheSameTurnAndPlaceOnTheGameAxes) {
    // WebXR looks along -z with y up and x right; the game looks along +z. A pose there and
    // where the game's head then looks and sits.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        float orientation[4];  // x, y, z, w
        float position[3];
        glm::vec3 forward, up, place;
    } cases[] = {
        {"ahead", {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
        // +90 degrees about WebXR's y turns its view from -z to -x: to the left.
        {"turned left", {0, s, 0, s}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        // +90 about x tilts the view from -z up to +y.
        {"looking up", {s, 0, 0, s}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}},
        // +90 about z (its view axis) rolls the top of the head to the left.
        {"rolled left", {0, 0, s, s}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 0}},
        // A step forward is toward -z there, toward +z here.
        {"stepped forward and up",
         {0, 0, 0, 1},
         {0.1f, 0.2f, -0.3f},
         {0, 0, 1},
         {0, 1, 0},
         {0.1f, 0.2f, 0.3f}},
    };
    World w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedHeadPose pose;
        pose.SetFromWebXr(c.orientation, c.position);
        const glm::quat q = pose.Read(w);
        ExpectNear(q * glm::vec3(0, 0, 1), c.forward);
        ExpectNear(q * glm::vec3(0, 1, 0), c.up);
        glm::vec3 place(9.f);
        ASSERT_TRUE(pose.ReadPosition(w, &place));
        ExpectNear(place, c.place);
    }
    TrackedHeadPose turnOnly;
    turnOnly.SetFromWebXr(cases[1].orientation, nullptr);
    glm::vec3 untouched(9.f);
    EXPECT_FALSE(turnOnly.ReadPosition(w, &untouched));
    ExpectNear(untouched, glm::vec3(9.f));
}

TEST_F(Rig, ATrackedPositionMovesTheCameraFromItsPlaceOnTheRigAndBack) {
    camera.transform().SetLocalPosition({0, 1.7f, 0});
    TrackedHeadPose& pose = xr.UseHeadPose<TrackedHeadPose>();
    pose.tracksPosition = true;
    pose.position = {0.2f, -0.1f, 0.3f};
    w.Tick(kFrame);
    ExpectNear(camera.transform().localPosition(), {0.2f, 1.6f, 0.3f});
    pose.position = {0, 0, 0.5f};  // from the rig's place each frame, never added up
    w.Tick(kFrame);
    ExpectNear(camera.transform().localPosition(), {0, 1.7f, 0.5f});

    // The recentring turns the heading and the head's offsets alike: a head turned 90 degrees
    // right, recentred, then stepping along the room's +x steps straight ahead.
    pose.rotation = Euler(0, 90, 0);
    w.Tick(kFrame);
    xr.Recenter();
    pose.position = {1, 0, 0};
    w.Tick(kFrame);
    ExpectNear(camera.transform().localPosition(), {0, 1.7f, 1});
    ExpectNear(camera.transform().localRotation() * glm::vec3(0, 0, 1), {0, 0, 1});

    pose.tracksPosition = false;  // tracking lost: the camera goes back to its place
    w.Tick(kFrame);
    ExpectNear(camera.transform().localPosition(), {0, 1.7f, 0});
    // A new head camera (a new rig) is moved from its own place; the old one is given back.
    pose.tracksPosition = true;
    w.Tick(kFrame);
    GameObject& other = w.CreateObject("Other Camera", &body.transform());
    other.transform().SetLocalPosition({0, 1.5f, 0});
    camera.SetTag("Untagged");
    other.SetTag("MainCamera");
    w.Tick(kFrame);
    ExpectNear(camera.transform().localPosition(), {0, 1.7f, 0});
    ExpectNear(other.transform().localPosition(), {0, 1.5f, 1});
    xr.SetHeadPoseSource(nullptr);  // no source: back to its place too
    w.Tick(kFrame);
    ExpectNear(other.transform().localPosition(), {0, 1.5f, 0});
}

TEST_F(Rig, MouseLookStopsShortOfStraightUpAndDown) {
    Input& input = w.Service<Input>();
    MouseLook& look = xr.UseHeadPose<MouseLook>();
    input.MoveMouse(50, 0);  // 5 units of "Mouse X": 10 degrees right
    w.Tick(kFrame);
    EXPECT_NEAR(look.yaw, 10.f, 1e-4);
    input.MoveMouse(0, 10000);  // far up
    w.Tick(kFrame);
    EXPECT_FLOAT_EQ(look.pitch, -89.f);
    EXPECT_NEAR(camera.transform().localEulerAngles().x, 271.f, 1e-3);
    input.MoveMouse(0, -20000);
    w.Tick(kFrame);
    EXPECT_FLOAT_EQ(look.pitch, 89.f);
}

TEST_F(Rig, TheGazeEntersAndExitsButtonsAsTheHeadTurns) {
    std::vector<std::string> events;
    GameObject& panel = w.CreateObject("Panel");
    panel.AddComponent<RectTransform>().sizeDelta = {400, 100};
    panel.AddComponent<Canvas>().renderMode = RenderMode::WorldSpace;
    panel.transform().SetPosition({0, 0, 4});
    panel.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    for (auto [name, x] : {std::pair{"Left", -100.f}, std::pair{"Right", 100.f}}) {
        GameObject& b = w.CreateObject(name, &panel.transform());
        b.AddComponent<RectTransform>().sizeDelta = {80, 80};
        b.AddComponent<Image>();
        b.AddComponent<GazeLog>().out = &events;
        b.transform().SetLocalPosition({x, 0, 0});
    }
    ScriptedHeadPose& pose = xr.UseHeadPose<ScriptedHeadPose>();
    const float toButton = glm::degrees(std::atan(1.f / 4.f));  // 1 unit aside, 4 ahead
    for (float yaw : {0.f, -toButton, -toButton, toButton, 60.f}) {
        pose.Set(yaw, 0);
        w.Tick(kFrame);
    }
    EXPECT_THAT(events, ElementsAre("Left.enter", "Left.exit", "Right.enter", "Right.exit"));

    // A collider nearer than the panel takes the gaze from the user interface.
    GameObject& zombie = w.CreateObject("Zombie");
    zombie.AddComponent<GazeLog>().out = &events;
    xr.gaze.physicsCast = [&](const PointerRay& ray, float, GazeHit* hit) {
        if (ray.direction.x < 0.1f) return false;  // the zombie stands on the right, nearer
        *hit = {&zombie, 2.f, ray.origin + 2.f * ray.direction};
        return true;
    };
    events.clear();
    pose.Set(toButton, 0);
    w.Tick(kFrame);
    EXPECT_EQ(xr.gaze.target(), &zombie);
    EXPECT_FALSE(xr.gaze.onUserInterface());
    EXPECT_FLOAT_EQ(xr.gaze.distance(), 2.f);
    // In the headset a screen tap clicks what the gaze rests on.
    w.Tick(kFrame);
    xr.LoadDeviceByName("cardboard");
    w.Tick(kFrame);
    xr.SetEnabled(true);
    w.Service<Input>().Touch(true, {10, 10});
    w.Tick(kFrame);
    EXPECT_THAT(events, ElementsAre("Zombie.enter", "Zombie.click"));
}

// The gaze raycaster asks for the element at the centre of one eye's image.
TEST_F(Rig, TheCentreOfTheEyeImageIsStraightAheadInStereo) {
    w.Service<Screen>().SetSize(1920, 1080);
    GameObject& panel = w.CreateObject("Panel");
    panel.AddComponent<RectTransform>().sizeDelta = {20, 20};
    panel.AddComponent<Canvas>().renderMode = RenderMode::WorldSpace;
    panel.AddComponent<Image>();
    panel.transform().SetPosition({0, 0, 5});
    panel.transform().SetLocalScale({0.01f, 0.01f, 0.01f});  // 0.2 units wide
    EventSystem& events = w.Service<EventSystem>();
    auto centreHits = [&] {
        glm::vec2 centre(float(xr.eyeTextureWidth() / 2), float(xr.eyeTextureHeight() / 2));
        return events.RaycastAll(centre).size();
    };
    EXPECT_EQ(centreHits(), 1u);  // mono: the screen's centre
    xr.LoadDeviceByName("cardboard");
    w.Tick(kFrame);
    xr.SetEnabled(true);
    EXPECT_EQ(xr.eyeTextureWidth(), 960);
    EXPECT_EQ(centreHits(), 1u);  // stereo: the eye image's centre, not the screen's left half
}

}  // namespace
