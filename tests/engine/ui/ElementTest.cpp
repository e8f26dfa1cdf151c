// The elements' own state: fill amounts, slider values, layout, buttons and their bound
// calls, and the components as scene files describe them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "tests/support/AssetFolder.h"

using namespace uitest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One Image serves every row, so each amount replaces the one before it. NaN comes right after 1,
// so a setter that merely ignored NaN would leave the bar full and fail the last row.
TEST(ImageFill, StaysWithinZeroAndOne) {
    World w;
    Canvas& c = MakeCanvas(w, "Hud", RenderMode::ScreenSpaceOverlay);
    Image& bar = MakeImage(w, "Bar", c.transform(), {200, 20});
    struct Case {
        float amount, expected;
    } cases[] = {{0.3f, 0.3f},
                 {-0.02f, 0.f},
                 {1.5f, 1.f},
                 {1.f, 1.f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.f}};
    for (const Case& k : cases) {
        bar.SetFillAmount(k.amount);
        EXPECT_FLOAT_EQ(bar.fillAmount(), k.expected) << "amount " << k.amount;
    }
}

TEST(SliderValue, ClampsRoundsAndNormalizes) {
    // The normalized column is the clamped value's place between min and max, (value - min) / (max
    // - min). For 2 to 6 set to 3 that is 1 / 4 = 0.25, and for the reversed 10 to 0 set to 2.5 it
    // is -7.5 / -10 = 0.75. The empty range would divide zero by zero, so 0 is expected there.
    struct Case {
        float min, max;
        bool whole;
        float set, value, normalized;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 10, false, 12, 10, 1},
        {2, 6, false, 3, 3, 0.25f},         {2, 6, false, -1, 2, 0},
        {0, 10, true, 3.6f, 4, 0.4f},       {5, 5, false, 7, 5, 0},  // an empty range
        {10, 0, false, 2.5f, 2.5f, 0.75f},  // a reversed range runs from 10 down to 0
    };
    World w;
    for (const Case& k : cases) {
        Slider& s = w.CreateObject("Slider").AddComponent<Slider>();
        // The limits and the rounding flag go in before SetValue, so that the value is clamped and
        // rounded against this row's range.
        s.minValue = k.min;
        s.maxValue = k.max;
        s.wholeNumbers = k.whole;
        s.SetValue(k.set);
        EXPECT_FLOAT_EQ(s.value(), k.value) << k.min << ".." << k.max << " set " << k.set;
        EXPECT_FLOAT_EQ(s.normalizedValue(), k.normalized) << k.min << ".." << k.max;
    }
}

TEST(SliderValue, NormalizedValueSetsTheValueAndCallsOnChangeOnly) {
    World w;
    GameObject& listener = w.CreateObject("Listener");
    Recorder& rec = listener.AddComponent<Recorder>();
    GameObject& o = w.CreateObject("Speed");
    Slider& s = o.AddComponent<Slider>();
    s.minValue = 1;
    s.maxValue = 5;
    s.onValueChanged = {Call(listener, "Ping")};
    // Three quarters of the way from 1 to 5 is 1 + 0.75 * 4 = 4, which differs from the starting
    // value and so makes the first call.
    s.SetNormalizedValue(0.75f);
    EXPECT_FLOAT_EQ(s.value(), 4);
    s.SetValue(4);     // no change, no call
    s.SetValue(99);    // clamps to 5: a change
    s.SetValue(5.5f);  // still 5
    // One Ping comes from reaching 4 and one from reaching 5. Change is judged after clamping,
    // which is why 5.5 adds nothing.
    EXPECT_THAT(rec.calls, ElementsAre("Ping", "Ping"));
}

TEST(Layout, AnchorsPivotAndSizeAgainstTheScreen) {
    World w;
    // Every expected coordinate below is worked out from this screen size.
    w.Service<Screen>().SetSize(1280, 720);
    Canvas& c = MakeCanvas(w, "Menu", RenderMode::ScreenSpaceOverlay);
    GameObject& panel = w.CreateObject("Panel", &c.transform());
    auto& p = panel.AddComponent<RectTransform>();
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    // With the anchors spread over the whole parent, sizeDelta is added to the parent's size: 1280
    // - 40 = 1240 wide and 720 - 20 = 700 high.
    p.sizeDelta = {-40, -20};  // 20 px in from the left and right, 10 from top and bottom
    GameObject& corner = w.CreateObject("Close", &panel.transform());
    auto& k = corner.AddComponent<RectTransform>();
    // Anchors and pivot all sit at the maximum corner, so the element's own corner is placed
    // relative to the panel's: (1260, 710) + (-5, -5) = (1255, 705). The size then extends back
    // from there to (1155, 655).
    k.anchorMin = k.anchorMax = k.pivot = {1, 1};
    k.sizeDelta = {100, 50};
    k.anchoredPosition = {-5, -5};

    Rect pr = p.ScreenRect(), kr = k.ScreenRect();
    EXPECT_EQ(pr.min, glm::vec2(20, 10));
    EXPECT_EQ(pr.max, glm::vec2(1260, 710));
    EXPECT_EQ(kr.min, glm::vec2(1155, 655));
    EXPECT_EQ(kr.max, glm::vec2(1255, 705));
    // A zero scale (a reticle's fill at rest) collapses the rectangle about its pivot.
    corner.transform().SetLocalScale({0, 0, 1});
    EXPECT_EQ(k.ScreenRect().size(), glm::vec2(0, 0));
    // The counter panel is resized by the game through sizeDelta.
    w.Service<Screen>().SetSize(800, 600);
    // The stretched panel follows the new screen with no call on it: 800 - 40 = 760 and 600 - 20 =
    // 580.
    EXPECT_EQ(p.size(), glm::vec2(760, 580));
}

TEST(ButtonPress, InvokesEachBoundCallWithItsArgument) {
    World w;
    GameObject& target = w.CreateObject("Target");
    Recorder& rec = target.AddComponent<Recorder>();
    GameObject& gone = w.CreateObject("Gone");
    gone.AddComponent<Recorder>();
    Button& b = w.CreateObject("Play").AddComponent<Button>();
    // The list covers string, int, float, bool and no argument. The call on the object about to be
    // destroyed sits in the middle, so calls on both sides of it are checked.
    b.onClick = {Call(target, "Say", std::string("Info1")),
                 Call(target, "Count", 3),
                 Call(target, "Scale", 0.5f),
                 Call(gone, "Ping"),
                 Call(target, "Toggle", true),
                 Call(target, "Ping")};
    // The object goes after the call is bound and before the press, so the binding has to cope
    // with a target that has since disappeared.
    w.DestroyImmediate(gone);

    b.Press();
    // The call to the destroyed object is a logged fault; the calls after it still run.
    EXPECT_THAT(rec.calls,
                ElementsAre("Say:Info1", "Count:3", "Scale:0.500000", "Toggle:true", "Ping"));
    EXPECT_EQ(w.faultCount(), 1);
    // The log entry names the object that holds the button and the event, not the destroyed
    // target.
    EXPECT_TRUE(w.log().Contains("scene fault: Play: Button.onClick"));

    rec.calls.clear();
    // Each switch is tested alone: the button is made interactable again before it is disabled, so
    // only the disabled state can stop the second press.
    b.SetInteractable(false);
    b.Press();
    b.SetInteractable(true);
    b.SetEnabled(false);
    b.Press();
    EXPECT_TRUE(rec.calls.empty());
}

// The components as a scene file names them: enumerations by name, bound calls, sprites.
TEST(UiSceneFile, BuildsCanvasesAndElementsFromTheirFields) {
    testsupport::AssetFolder assets;
    // The contents are not a real image; only the sprite's path is checked below.
    assets.Write("ui/ring.png", "png");
    assets.Write("scenes/menu.scene.json", R"({"objects": [
      {"id": "target", "name": "Target", "components": [{"type": "Recorder"}]},
      {"name": "Panel", "scale": [0.01, 0.01, 0.01],
       "components": [{"type": "RectTransform", "sizeDelta": [400, 300]},
                      {"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 2}],
       "children": [
         {"name": "Ring", "components": [
           {"type": "RectTransform", "sizeDelta": [50, 50]},
           {"type": "Image", "sprite": {"asset": "ui/ring.png"}, "imageType": "Filled",
            "fillMethod": "Radial360", "fillAmount": 3, "color": [1, 0, 0, 0.5]},
           {"type": "Button", "onClick": [
             {"target": {"ref": "target"}, "component": "Recorder", "method": "Say",
              "arg": "go"}]}]},
         {"name": "Label", "components": [
           {"type": "Text", "text": "10", "fontSize": 32, "alignment": "MiddleCenter",
            "raycastTarget": false}]}]}
    ]})");
    World w;
    w.assets().SetRoot(assets.str());
    // The scene names its components by string, so their types must be registered before loading.
    // Recorder belongs to the tests and is added separately.
    RegisterUiTypes(w.types());
    w.types().Add<Recorder>();
    ASSERT_TRUE(w.LoadSceneNow("menu")) << ::testing::PrintToString(w.log().lines());

    GameObject* ring = w.Find("Ring");
    // A fatal check, because the pointer is dereferenced on the next line.
    ASSERT_NE(ring, nullptr);
    Image& img = ring->RequireComponent<Image>();
    EXPECT_EQ(img.imageType, ImageType::Filled);
    EXPECT_EQ(img.fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(img.fillAmount(), 1.f);  // the scene's 3 is clamped too
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(img.color, (Color{1, 0, 0, 0.5f}));
    EXPECT_THAT(img.sprite.path, HasSubstr("ring.png"));
    Canvas& canvas = w.Find("Panel")->RequireComponent<Canvas>();
    EXPECT_EQ(canvas.renderMode, RenderMode::WorldSpace);
    EXPECT_EQ(canvas.sortingOrder, 2);
    Text& label = w.Find("Label")->RequireComponent<Text>();
    EXPECT_EQ(label.alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label.fontSize, 32);
    EXPECT_FALSE(label.raycastTarget);

    // The click returns the object that handled it, here the ring itself, since its Button is on
    // the same object.
    EXPECT_EQ(w.Service<EventSystem>().ExecuteClick(*ring), ring);
    // The "ref" in the file has been resolved to the object with that id, and "go" arrives as the
    // method's argument.
    EXPECT_THAT(w.Find("Target")->RequireComponent<Recorder>().calls, ElementsAre("Say:go"));
}

// Enumeration names must match in full: "Overlay" is only the tail of an accepted name, so the
// load fails and the log lists the valid choices.
TEST(UiSceneFile, RejectsAnUnknownEnumerationName) {
    testsupport::AssetFolder assets;
    assets.Write("scenes/bad.scene.json", R"({"objects": [
      {"name": "Hud", "components": [{"type": "Canvas", "renderMode": "Overlay"}]}]})");
    World w;
    w.assets().SetRoot(assets.str());
    RegisterUiTypes(w.types());
    EXPECT_FALSE(w.LoadSceneNow("bad"));
    EXPECT_TRUE(w.log().Contains("expected one of ScreenSpaceOverlay, WorldSpace"));
}

}  // namespace
