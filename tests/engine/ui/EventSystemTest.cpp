// The event system: what lies under a point, where submits and clicks go, and the enter and
// exit events of a moving pointer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>

#include "UiFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Slider.h"

using namespace uitest;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> Names(std::span<const RaycastResult> hits) {
    std::vector<std::string> out;
    for (const RaycastResult& r : hits) out.push_back(r.gameObject->name());
    return out;
}

// Two screen canvases and two world panels, all over the centre of the screen.
struct Stack : ::testing::Test {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& camera = w.CreateObject("Main Camera");
    Canvas& hud = MakeCanvas(w, "Hud", RenderMode::ScreenSpaceOverlay, 5);
    Canvas& menu = MakeCanvas(w, "Menu", RenderMode::ScreenSpaceOverlay, 0);
    Canvas& near = MakeCanvas(w, "Near", RenderMode::WorldSpace);
    Canvas& far = MakeCanvas(w, "Far", RenderMode::WorldSpace);

    void SetUp() override {
        camera.SetTag("MainCamera");
        MakeImage(w, "MenuBack", menu.transform(), {400, 400});
        MakeImage(w, "MenuFront", menu.transform(), {100, 100});  // later sibling: on top
        MakeImage(w, "HudBar", hud.transform(), {300, 40});
        MakeImage(w, "HudOff", hud.transform(), {300, 40}).raycastTarget = false;
        MakeImage(w, "Elsewhere", hud.transform(), {50, 50}, {500, 300});
        // Panels 1 unit square, ahead of the camera, the far one created first.
        far.transform().SetPosition({0, 0, 6});
        far.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
        MakeImage(w, "FarButton", far.transform(), {100, 100});
        near.transform().SetPosition({0, 0, 3});
        near.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
        MakeImage(w, "NearButton", near.transform(), {100, 100});
    }
};

TEST_F(Stack, ListsScreenCanvasesBySortingOrderThenWorldCanvasesByDistance) {
    EXPECT_THAT(Names(events.RaycastAll({640, 360})),
                ElementsAre("HudBar", "MenuFront", "MenuBack", "NearButton", "FarButton"));
    std::span<const RaycastResult> world = events.RaycastWorld({{0, 0, 0}, {0, 0, 1}});
    ASSERT_EQ(world.size(), 2u);
    EXPECT_FLOAT_EQ(world[0].distance, 3.f);
    EXPECT_FLOAT_EQ(world[1].distance, 6.f);
    // Each cast starts its list afresh: the screen alone off to the side, then the world.
    EXPECT_THAT(Names(events.RaycastScreen({1140, 660})), ElementsAre("Elsewhere"));
    EXPECT_THAT(Names(events.RaycastWorld({{0, 0, 0}, {0, 0, 1}})),
                ElementsAre("NearButton", "FarButton"));

    // Raising the menu's order puts it over the bar; a hidden element is not under the point.
    menu.sortingOrder = 9;
    w.Find("MenuFront")->SetActive(false);
    EXPECT_THAT(Names(events.RaycastAll({640, 360})),
                ElementsAre("MenuBack", "HudBar", "NearButton", "FarButton"));
}

TEST_F(Stack, WorldPanelsFollowTheCameraRayAndHideTheirBacks) {
    // Off to the side of the screen only the screen element there and no panel is hit.
    EXPECT_THAT(Names(events.RaycastAll({1140, 660})), ElementsAre("Elsewhere"));
    // Turned around, the camera sees nothing ahead; a panel seen from behind is skipped.
    camera.transform().SetRotation(Euler(0, 180, 0));
    near.transform().SetPosition({0, 0, -3});
    EXPECT_TRUE(events.RaycastWorld({{0, 0, 0}, {0, 0, -1}}).empty());
    near.transform().SetRotation(Euler(0, 180, 0));  // now it faces the camera
    EXPECT_THAT(Names(events.RaycastWorld({{0, 0, 0}, {0, 0, -1}})), ElementsAre("NearButton"));
    // With no camera only the screen canvases count.
    camera.SetActive(false);
    EXPECT_THAT(Names(events.RaycastAll({640, 360})),
                ElementsAre("HudBar", "MenuFront", "MenuBack"));
}

TEST(Submit, GoesToTheNearestAncestorThatAcceptsIt) {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& target = w.CreateObject("Target");
    Recorder& rec = target.AddComponent<Recorder>();
    Canvas& c = MakeCanvas(w, "Menu", RenderMode::ScreenSpaceOverlay);
    Image& outer = MakeImage(w, "Outer", c.transform(), {300, 300});
    Button& outerButton = outer.gameObject().AddComponent<Button>();
    outerButton.onClick = {Call(target, "Say", std::string("outer"))};
    Image& inner = MakeImage(w, "Inner", outer.transform(), {200, 200});
    Button& innerButton = inner.gameObject().AddComponent<Button>();
    innerButton.onClick = {Call(target, "Say", std::string("inner"))};
    Image& slider = MakeImage(w, "Slider", inner.transform(), {100, 20});
    slider.gameObject().AddComponent<Slider>();  // a slider takes no submit
    Image& label = MakeImage(w, "Label", slider.transform(), {50, 10});

    EXPECT_EQ(events.ExecuteSubmit(label.gameObject()), &inner.gameObject());
    innerButton.SetEnabled(false);  // a switched-off handler is passed over
    EXPECT_EQ(events.ExecuteSubmit(label.gameObject()), &outer.gameObject());
    EXPECT_THAT(rec.calls, ElementsAre("Say:inner", "Say:outer"));

    Image& loose = MakeImage(w, "Loose", c.transform(), {10, 10});
    EXPECT_EQ(events.ExecuteSubmit(loose.gameObject()), nullptr);
    EXPECT_EQ(EventSystem::FindSubmitHandler(label.gameObject()), &outer.gameObject());
}

TEST(PointerMoves, ExitTheOldBranchAndEnterTheNewOne) {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& panel = w.CreateObject("Panel");
    Recorder& panelRec = panel.AddComponent<Recorder>();
    GameObject& a = w.CreateObject("A", &panel.transform());
    Recorder& aRec = a.AddComponent<Recorder>();
    Button& aButton = a.AddComponent<Button>();
    GameObject& b = w.CreateObject("B", &panel.transform());
    Recorder& bRec = b.AddComponent<Recorder>();
    GameObject& listener = w.CreateObject("Listener");
    Recorder& triggered = listener.AddComponent<Recorder>();
    EventTrigger& trigger = b.AddComponent<EventTrigger>();
    trigger.pointerEnter = {Call(listener, "Say", std::string("on"))};
    trigger.pointerExit = {Call(listener, "Say", std::string("off"))};

    events.SetPointerTarget(EventSystem::kGazePointer, &a);
    EXPECT_TRUE(aButton.highlighted());
    events.SetPointerTarget(EventSystem::kGazePointer, &a);  // staying sends nothing
    events.SetPointerTarget(EventSystem::kGazePointer, &b);
    EXPECT_FALSE(aButton.highlighted());
    events.SetPointerTarget(EventSystem::kGazePointer, nullptr);

    EXPECT_THAT(panelRec.calls, ElementsAre("enter", "exit"));  // the panel stayed entered
    EXPECT_THAT(aRec.calls, ElementsAre("enter", "exit"));
    EXPECT_THAT(bRec.calls, ElementsAre("enter", "exit"));
    EXPECT_THAT(triggered.calls, ElementsAre("Say:on", "Say:off"));
    EXPECT_EQ(events.pointerTarget(EventSystem::kGazePointer), nullptr);
}

// A panel that hides (or removes) the element under the pointer: the element and what of it
// was hovered take their exit then, while they can still act on it; the panel stays entered.
TEST(PointerMoves, AnElementSwitchedOffOrDestroyedUnderThePointerIsLeftAtOnce) {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& panel = w.CreateObject("Panel");
    Recorder& panelRec = panel.AddComponent<Recorder>();
    GameObject& button = w.CreateObject("Button", &panel.transform());
    Recorder& buttonRec = button.AddComponent<Recorder>();
    GameObject& label = w.CreateObject("Label", &button.transform());
    Recorder& labelRec = label.AddComponent<Recorder>();
    GameObject& other = w.CreateObject("Other", &panel.transform());
    other.AddComponent<Recorder>();
    GameObject& listener = w.CreateObject("Listener");
    Recorder& exits = listener.AddComponent<Recorder>();
    button.AddComponent<EventTrigger>().pointerExit = {Call(listener, "Say", std::string("off"))};

    events.SetPointerTarget(EventSystem::kGazePointer, &label);
    events.SetPointerTarget(EventSystem::kTouchPointer, &label);
    other.SetActive(false);  // not under the pointer: nothing
    button.SetActive(false);
    EXPECT_THAT(buttonRec.calls, ElementsAre("enter", "enter", "exit", "exit"));
    EXPECT_THAT(labelRec.calls, ElementsAre("enter", "enter", "exit", "exit"));
    EXPECT_THAT(panelRec.calls, ElementsAre("enter", "enter"));
    EXPECT_EQ(events.pointerTarget(EventSystem::kGazePointer), &panel);

    // Shown again and looked at again, it is entered afresh; destroyed, it is left first.
    button.SetActive(true);
    events.SetPointerTarget(EventSystem::kGazePointer, &button);
    EXPECT_EQ(buttonRec.calls.back(), "enter");
    w.Destroy(button);
    w.Tick(0.02f);
    EXPECT_EQ(events.pointerTarget(EventSystem::kGazePointer), &panel);
    EXPECT_THAT(exits.calls, ElementsAre("Say:off", "Say:off", "Say:off"));
    EXPECT_THAT(panelRec.calls, ElementsAre("enter", "enter"));
}

TEST(Touch, ClicksTheButtonItWentDownAndUpOn) {
    World w;
    w.Service<Screen>().SetSize(1280, 720);
    Input& input = w.Service<Input>();
    GameObject& target = w.CreateObject("Target");
    Recorder& rec = target.AddComponent<Recorder>();
    Canvas& c = MakeCanvas(w, "Menu", RenderMode::ScreenSpaceOverlay);
    Image& play = MakeImage(w, "Play", c.transform(), {200, 100});
    play.gameObject().AddComponent<Button>().onClick = {Call(target, "Say", std::string("play"))};
    Image& quit = MakeImage(w, "Quit", c.transform(), {200, 100}, {0, -200});
    quit.gameObject().AddComponent<Button>().onClick = {Call(target, "Say", std::string("quit"))};

    input.Touch(true, {640, 360});
    w.Tick(0.02f);
    EXPECT_TRUE(play.gameObject().GetComponent<Button>()->highlighted());
    input.Touch(false, {640, 360});
    w.Tick(0.02f);
    // Down on "Play", slid off to "Quit" and released: nothing is clicked.
    input.Touch(true, {640, 360});
    w.Tick(0.02f);
    input.Touch(false, {640, 160});
    w.Tick(0.02f);
    EXPECT_THAT(rec.calls, ElementsAre("Say:play"));
}

}  // namespace
