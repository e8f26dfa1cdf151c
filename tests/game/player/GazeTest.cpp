// Gaze interaction: the reticle presses an element once per dwell and steps sliders; the gaze
// button invokes its calls in every frame past its dwell, fed by the headset's gaze pointer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/xr/XR.h"
#include "game/Types.h"
#include "game/player/EyeRaycaster.h"
#include "game/player/GVRButton.h"

namespace {

using namespace engine;
using game::EyeRaycaster;
using game::GVRButton;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes down every press it is bound to.
struct Presses : Behaviour {
    // Entries stay in the order the calls arrive and repeats are kept, so comparing the whole list
    // checks order and count together.
    std::vector<std::string> calls;
    void Press(std::string what) { calls.push_back(what); }
    // Exposes Press by name, because a BoundCall holds its component and method as strings rather
    // than as a C++ pointer.
    static void Describe(Type<Presses>& t) { t.method("Press", &Presses::Press); }
};

// The component string must match the name GazeWorld registers for Presses, and the target object
// must carry that component. The text in arg is what ends up in the recorder's list.
BoundCall PressCall(GameObject& target, std::string what) {
    BoundCall c;
    c.target = &target;
    c.component = "Presses";
    c.method = "Press";
    c.arg = std::move(what);
    return c;
}

// The head camera at the origin and a world-space panel two units ahead, 8 x 4 units, with
// elements one unit square: two buttons, a slider and a plain image.
struct GazeWorld {
    // Must stay the first member: the object references below are initialised from it in
    // declaration order.
    World w;
    GameObject& camera = w.CreateObject("Main Camera");
    GameObject& recorder = w.CreateObject("Recorder");
    GameObject& panel = w.CreateObject("Panel");
    Presses* presses = nullptr;

    GazeWorld() {
        // This is the name that PressCall writes into its component field; the two strings have to
        // agree.
        w.types().Add<Presses>("Presses");
        camera.SetTag("MainCamera");
        presses = &recorder.AddComponent<Presses>();
        panel.transform().SetPosition({0, 0, 2});
        // Turns panel units into hundredths of a world unit: 800 x 400 becomes 8 x 4, and a
        // 100-unit element becomes one unit square.
        panel.transform().SetLocalScale(glm::vec3(0.01f));
        panel.AddComponent<RectTransform>().sizeDelta = {800, 400};
        panel.AddComponent<Canvas>().renderMode = RenderMode::WorldSpace;
    }

    // The x is in the panel's own units, so 300 puts the element 3 world units to the side, at (3,
    // 0, 2). Elements 100 wide need centres at least 100 apart to stay clear of each other.
    GameObject& Element(const std::string& name, float x) {
        GameObject& o = w.CreateObject(name, &panel.transform());
        o.AddComponent<RectTransform>().sizeDelta = {100, 100};
        o.transform().SetLocalPosition({x, 0, 0});
        o.AddComponent<Image>();
        return o;
    }
    // The element's name doubles as the recorded text, so the recorder shows which button was
    // pressed.
    Button& MakeButton(const std::string& name, float x) {
        Button& b = Element(name, x).AddComponent<Button>();
        b.onClick.push_back(PressCall(recorder, name));
        return b;
    }
    // Only turns the camera; the tests run at least one frame afterwards before they read what the
    // gaze did.
    void LookAt(const GameObject& o) { camera.transform().LookAt(o.transform().position()); }
    // Nearly straight up: this ray meets the panel's plane at y = 200, while the panel ends at y =
    // 2. The small z keeps the direction off the exact vertical, where a look rotation has no
    // defined up.
    void LookAway() { camera.transform().LookAt({0, 10, 0.1f}); }
};

// The reticle under the camera, with its fill ring and centre dot, dwelling for one second.
struct Reticle : GazeWorld {
    // The base class is built first, so the world and the camera exist here. The child names
    // matter: the raycaster reports a scene fault when IndicatorFill is not found under it.
    GameObject& reticle = w.CreateObject("Reticle", &camera.transform());
    GameObject& fill = w.CreateObject("IndicatorFill", &reticle.transform());
    GameObject& centre = w.CreateObject("Center", &reticle.transform());
    EyeRaycaster* eye = nullptr;

    // The children get their components before the raycaster is added, and its settings are
    // written before the first tick runs.
    explicit Reticle(float sliderIncrement = 0.25f) {
        fill.AddComponent<RectTransform>();
        fill.AddComponent<RawImage>();
        centre.AddComponent<RawImage>();
        eye = &reticle.AddComponent<EyeRaycaster>();
        eye->loadingTime = 1;
        eye->sliderIncrement = sliderIncrement;
        eye->activeColor = {0, 1, 0, 1};
    }
    float fillScale() const { return fill.transform().localScale().x; }
    Color centreColor() const { return centre.RequireComponent<RawImage>().color; }
};

TEST(EyeRaycaster, PressesOnceADwellUntilTheGazeLeavesAllElements) {
    Reticle r;
    Button& a = r.MakeButton("A", 0);
    r.LookAt(a.gameObject());
    r.w.Run(0.9);
    EXPECT_THAT(r.presses->calls, IsEmpty());
    // With a one second dwell, 0.9 s of gaze gives a little under 0.9; the tolerance absorbs a
    // frame of delay or rounding.
    EXPECT_NEAR(r.eye->progress, 0.88f, 0.03f);
    EXPECT_NEAR(r.fillScale(), r.eye->progress, 1e-6);
    EXPECT_TRUE(a.highlighted());

    // Brings the gaze to 1.1 s, just past the dwell.
    r.w.Run(0.2);
    EXPECT_THAT(r.presses->calls, ElementsAre("A"));
    r.w.Run(3);  // staying on it does not press it again
    EXPECT_THAT(r.presses->calls, ElementsAre("A"));
    // The pressed element is remembered here, and while it is, resting on it gives no second
    // press.
    EXPECT_EQ(r.eye->lastActivatedTarget, &a.gameObject());
    EXPECT_FALSE(a.highlighted());
    EXPECT_FLOAT_EQ(r.eye->progress, 1.f);  // the filled ring has faded

    r.LookAway();
    r.w.Tick(0.02f);
    EXPECT_EQ(r.fillScale(), 0.f);  // empty space hides the ring at once
    EXPECT_EQ(r.centreColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Forgetting the element is what lets the same button be pressed again by the next dwell.
    EXPECT_FALSE(r.eye->lastActivatedTarget);

    r.LookAt(a.gameObject());
    r.w.Run(1.1);
    EXPECT_THAT(r.presses->calls, ElementsAre("A", "A"));
}

// In the headset the centre of one eye's image (half the screen's width) is the gaze.
TEST(EyeRaycaster, AimsAtTheCentreOfOneEyeInTheHeadset) {
    Reticle r;
    Button& a = r.MakeButton("A", 0);
    XR& xr = r.w.Service<XR>();
    xr.LoadDeviceByName("cardboard");
    r.w.Tick(0.02f);
    xr.SetEnabled(true);
    // One eye is 640 pixels wide, so its centre is at x = 320, whereas the centre of the whole
    // screen is at 640. The test stops here if the width differs, since the aim below would then
    // prove nothing about this.
    ASSERT_EQ(xr.eyeTextureWidth(), 640);
    r.LookAt(a.gameObject());
    r.w.Run(1.1);
    EXPECT_THAT(r.presses->calls, ElementsAre("A"));
}

TEST(EyeRaycaster, MovingToAnotherElementRestartsTheDwell) {
    Reticle r;
    Button& a = r.MakeButton("A", 0);
    Button& b = r.MakeButton("B", 300);
    r.LookAt(a.gameObject());
    r.w.Run(0.6);
    r.LookAt(b.gameObject());
    // Two frames of 0.02 s can fill at most about 0.04 of the new dwell, hence the 0.05 limit
    // below.
    r.w.RunFrames(2, 0.02f);
    EXPECT_EQ(r.eye->target, &b.gameObject());
    EXPECT_LT(r.fillScale(), 0.05f);
    // The gaze has now spent about 1.5 s on elements but only 0.94 s on B, so a press here would
    // mean that time on A was carried over.
    r.w.Run(0.9);
    EXPECT_THAT(r.presses->calls, IsEmpty());
    r.w.Run(0.2);
    EXPECT_THAT(r.presses->calls, ElementsAre("B"));
}

// A plain element is "pressed" without effect and stays inert while the gaze rests on it.
TEST(EyeRaycaster, AnElementWithoutSubmitOrSliderIsInert) {
    Reticle r;
    GameObject& plain = r.Element("Plain", 0);
    r.LookAt(plain);
    r.w.Run(2);
    // The element counts as activated even though nothing on it reacted, and the attempt raises no
    // fault.
    EXPECT_EQ(r.eye->lastActivatedTarget, &plain);
    EXPECT_EQ(r.w.faultCount(), 0);
}

struct SliderCase {
    float increment;
    std::vector<float> values;  // after each dwell
};

// Unlike a button, a slider is stepped again by each further dwell without the gaze leaving. A
// step past the top stops at 1 first and only the next one wraps: with 0.3, 0.9 goes to 1 rather
// than 1.2, then to 0.
TEST(EyeRaycaster, StepsASliderEveryDwellAndWrapsAtTheTop) {
    const SliderCase cases[] = {
        {0.25f, {0.25f, 0.5f, 0.75f, 1.f, 0.f, 0.25f}},
        {0.3f, {0.3f, 0.6f, 0.9f, 1.f, 0.f}},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.increment);
        Reticle r(c.increment);
        GameObject& o = r.Element("Slider", 0);
        Slider& slider = o.AddComponent<Slider>();
        r.LookAt(o);
        // Half a dwell shifts every later reading to the middle of a dwell, at 1.5 s, 2.5 s and so
        // on, so frame rounding cannot move a step across a reading.
        r.w.Run(0.5);
        EXPECT_EQ(slider.normalizedValue(), 0.f);
        for (float v : c.values) {
            r.w.Run(1);
            EXPECT_NEAR(slider.normalizedValue(), v, 1e-5);
        }
    }
}

TEST(EyeRaycaster, AReticleWithoutItsChildrenIsASceneFault) {
    GazeWorld g;
    g.w.CreateObject("Bare").AddComponent<EyeRaycaster>();
    g.w.Tick(0.02f);
    EXPECT_TRUE(g.w.log().Contains("no child \"IndicatorFill\" under \"Bare\""));
}

// A gaze button with its ring, dwelling for the default two seconds.
struct GazeButton : GazeWorld {
    GameObject& ring = Element("Ring", 0);
    GVRButton* button = nullptr;

    GazeButton() {
        button = &ring.AddComponent<GVRButton>();
        button->imgCircle = &ring.RequireComponent<Image>();
        // Two calls, so that both their order and their number per frame can be checked.
        button->GVRClick = {PressCall(recorder, "go"), PressCall(recorder, "again")};
        // Starts the ring empty, so any fill seen later comes from the button.
        ring.RequireComponent<Image>().SetFillAmount(0);
    }
    float fill() const { return ring.RequireComponent<Image>().fillAmount(); }
};

struct DwellCase {
    int frames;  // of a quarter second on the button
    size_t calls;
    float fill;
};

// The calls run in every frame whose timer is past the dwell, until the gaze leaves.
TEST(GVRButton, InvokesItsCallsEveryFramePastTheDwell) {
    // The fill is the timer over the two second dwell, capped at 1: 7 frames give 1.75 / 2 =
    // 0.875. Frame 9, at 2.25 s, is the first past the dwell and makes two calls; by frame 12 four
    // such frames have made eight.
    const DwellCase cases[] = {
        {7, 0, 0.875f},  // 1.75 s: leaving now invokes nothing
        {8, 0, 1.f},     // 2 s exactly is not past it
        {9, 2, 1.f},     // both calls, in order
        {12, 8, 1.f},
    };
    for (const DwellCase& c : cases) {
        SCOPED_TRACE(c.frames);
        GazeButton g;
        g.w.Tick(0.25f);
        g.button->GvrOn();
        // Quarter seconds add up exactly in binary floating point, so eight frames make precisely
        // 2 s and the strict comparison at the dwell can be tested.
        g.w.RunFrames(c.frames, 0.25f);
        EXPECT_EQ(g.presses->calls.size(), c.calls);
        EXPECT_FLOAT_EQ(g.fill(), c.fill);
        // The button logs its fill once per gazed frame, including the frames past the dwell.
        EXPECT_EQ(g.w.log().Count("fill"), size_t(c.frames));
        if (c.calls >= 2) {  // in their configured order
            EXPECT_EQ(g.presses->calls[0], "go");
            EXPECT_EQ(g.presses->calls[1], "again");
        }

        // Leaving resets the ring and the timer within the call itself; no tick is needed before
        // the checks.
        g.button->GvrOff();
        EXPECT_EQ(g.fill(), 0.f);
        EXPECT_EQ(g.button->gvrTimer, 0.f);
        g.w.RunFrames(4, 0.25f);
        EXPECT_EQ(g.presses->calls.size(), c.calls);
    }
}

// The headset's gaze pointer enters and leaves the button through the scene's event trigger.
TEST(GVRButton, FollowsTheGazePointerThroughAnEventTrigger) {
    GazeButton g;
    g.w.Service<XR>();
    // The bindings go by registered names, as in scene data: pointer enter calls GvrOn and pointer
    // exit calls GvrOff.
    BoundCall on, off;
    on.target = off.target = &g.ring;
    on.component = off.component = "GVRButton";
    on.method = "GvrOn";
    off.method = "GvrOff";
    EventTrigger& trigger = g.ring.AddComponent<EventTrigger>();
    trigger.pointerEnter = {on};
    trigger.pointerExit = {off};

    g.LookAt(g.ring);
    g.w.Run(2.1);
    EXPECT_TRUE(g.button->gazed());
    EXPECT_FALSE(g.presses->calls.empty());
    g.LookAway();
    g.w.Tick(0.02f);
    EXPECT_FALSE(g.button->gazed());
    EXPECT_EQ(g.fill(), 0.f);
    // The number of calls depends on how many frames passed the dwell, so the test only requires
    // that it stops growing.
    size_t calls = g.presses->calls.size();
    g.w.Run(1);
    EXPECT_EQ(g.presses->calls.size(), calls);
}

// The inactive material is put on at start whenever both materials and a renderer are present,
// even with hover off; the hover flag only decides whether gazing swaps it. With one material
// missing the renderer is left untouched.
TEST(GVRButton, SwapsMaterialsOnlyWithHoverBothMaterialsAndARenderer) {
    auto inactive = std::make_shared<Material>();
    auto gazed = std::make_shared<Material>();
    struct Case {
        const char* name;
        bool hover, renderer, bothMaterials;
        bool swaps;
    };
    const Case cases[] = {
        {"all present", true, true, true, true},
        {"hover off", false, true, true, false},
        {"no renderer", true, false, true, false},
        {"one material", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GazeButton g;
        MeshRenderer* renderer = c.renderer ? &g.ring.AddComponent<MeshRenderer>() : nullptr;
        g.button->materialHover = c.hover;
        g.button->inactiveMaterial = inactive;
        if (c.bothMaterials) g.button->gazedAtMaterial = gazed;
        // Lets the button start, which is when the inactive material is applied.
        g.w.Tick(0.02f);
        MaterialRef none;
        MaterialRef atStart = renderer ? renderer->sharedMaterial() : none;
        g.button->GvrOn();
        g.w.Tick(0.02f);
        EXPECT_GT(g.fill(), 0.f);
        MaterialRef whileGazed = renderer ? renderer->sharedMaterial() : none;
        g.button->GvrOff();
        MaterialRef afterwards = renderer ? renderer->sharedMaterial() : none;
        if (!renderer) continue;  // nothing to swap: the ring alone fills
        EXPECT_EQ(atStart, c.bothMaterials ? inactive : none);
        EXPECT_EQ(whileGazed == gazed, c.swaps);
        EXPECT_EQ(afterwards, c.bothMaterials ? inactive : none);
    }
}

}  // namespace

namespace {

// Writes a scene file under a fresh asset folder and loads it into `w`.
bool LoadScene(World& w, const std::string& objects, const std::string& tag) {
    namespace fs = std::filesystem;
    // The tag and the process id keep tests that run at the same time out of each other's folder.
    fs::path root =
        fs::temp_directory_path() / ("deadgaze-gaze-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the scene is loaded.
    std::ofstream(root / "scenes/gaze.scene.json") << R"({"objects": [)" << objects << "]}";
    w.assets().SetRoot(root.string());
    // The result is kept rather than returned at once so that the folder is removed after a failed
    // load too. Afterwards the world's asset root names a folder that is gone, so nothing more can
    // be loaded from it.
    bool ok = w.LoadSceneNow("gaze");
    fs::remove_all(root);
    return ok;
}

TEST(SceneData, TheReticleReadsItsEasingCurve) {
    World w;
    game::RegisterTypes(w.types());
    ASSERT_TRUE(LoadScene(w, R"(
      {"name": "Reticle", "components": [{"type": "EyeRaycaster", "loadingTime": 1.5,
        "sliderIncrement": 0.1, "activeColor": [0, 1, 0], "curve": [[1, 1], [0, 0], [0.5, 0.8]]}],
       "children": [
         {"name": "IndicatorFill", "components": [{"type": "RectTransform"}, {"type": "RawImage"}]},
         {"name": "Center", "components": [{"type": "RawImage"}]}]})",
                          "curve"))
        << ::testing::PrintToString(w.log().lines());
    auto& eye = w.Find("Reticle")->RequireComponent<EyeRaycaster>();
    EXPECT_EQ(eye.loadingTime, 1.5f);
    // The keys in the scene are out of time order on purpose of the check: evaluation must still
    // run through (0, 0), (0.5, 0.8), (1, 1). Between keys it is linear, so 0.25 gives 0.4 and
    // 0.75 gives 0.8 + 0.2 / 2 = 0.9; outside them it holds the end values.
    const std::pair<float, float> samples[] = {
        {-1, 0}, {0.25f, 0.4f}, {0.5f, 0.8f}, {0.75f, 0.9f}, {2, 1}};
    for (auto [t, v] : samples) EXPECT_NEAR(eye.curve.Evaluate(t), v, 1e-6) << t;
    EXPECT_EQ(game::GazeCurve{}.Evaluate(0.3f), 0.3f);  // no keys: no easing
}

TEST(SceneData, ABrokenCurveKeyIsReported) {
    World w;
    game::RegisterTypes(w.types());
    // The key has three numbers instead of two, which must fail the whole load and not just drop
    // the key.
    EXPECT_FALSE(LoadScene(
        w, R"({"name": "Reticle", "components": [{"type": "EyeRaycaster", "curve": [[0, 0, 1]]}]})",
        "bad"));
    EXPECT_TRUE(w.log().Contains("a curve key is [time, value]"));
}

// The names the scene data binds to, as the level's scene writes them.
TEST(SceneData, EveryBehaviourBindsTheFieldsAndCallsTheSceneUses) {
    struct Names {
        const char* type;
        std::vector<const char*> fields, methods;
    };
    // These are the registered strings, not necessarily the C++ member names. A row with empty
    // lists checks only that the type itself is registered.
    const Names table[] = {
        {"PlayerControl",
         {"speed", "Player", "FlashLight", "Footsteps", "FloorZoneType", "AnimatedObject",
          "nextAction", "ActionNum", "ZombieGroupSelection", "ActionBottles", "Copter"},
         {}},
        {"MyPlayerControl", {"speed", "Player", "AnimatedObject", "ActionNum"}, {}},
        {"EyeRaycaster", {"loadingTime", "sliderIncrement", "activeColor", "curve"}, {}},
        {"GVRButton",
         {"imgCircle", "GVRClick", "totalTime", "inactiveMaterial", "gazedAtMaterial",
          "materialHover"},
         {"GvrOn", "GvrOff", "SetGazedAt"}},
        {"CameraPointer", {}, {}},
        {"ViewFinder", {}, {}},
        {"FPSCameraVR", {"rotSpeed", "damping", "delayedUpdate"}, {}},
        {"MoveScript",
         {"MoveButton", "movementSpeed", "autoMove", "stopMove", "allowMoveBackward"},
         {"OnClick", "OnClickBack"}},
        {"MovementMode",
         {"Player", "AutoMoveBtn", "ManualMoveBtn"},
         {"AutoMovement", "StopMovement", "ManualMovement"}},
        {"TimedDestroy", {"destroyTime"}, {}},
        {"Destroy", {"TimeDestroy"}, {}},
        {"DestroyObject", {"TimeDestroy", "MaxTimeParticle", "isParticle", "Particle"}, {}},
        {"ActionMusic", {}, {}},
        {"FootStepControls", {"FloorZoneType"}, {}},
        {"FPSDisplay", {"avgFrameRate", "display_Text"}, {}},
        {"ComboTest", {"Parent", "MainCamera", "target", "state", "lowerSpine"}, {}},
        {"testscript", {"Player", "CameraPointer", "MainCamera"}, {"OnClick"}},
    };
    World w;
    game::RegisterTypes(w.types());
    for (const Names& n : table) {
        SCOPED_TRACE(n.type);
        const TypeInfo* t = w.types().Find(n.type);
        // Stops the test because t is dereferenced next; the field and method checks below carry
        // on, so one run lists every name missing from a type.
        ASSERT_NE(t, nullptr);
        for (const char* f : n.fields) EXPECT_NE(t->Field(f), nullptr) << f;
        for (const char* m : n.methods) EXPECT_NE(t->Method(m), nullptr) << m;
    }
    // Sequences are looked up apart from fields and methods, so this one has no place in the
    // table. The lookup of TimedDestroy cannot be null here, as its row passed the check above.
    EXPECT_NE(w.types().Find("TimedDestroy")->FindSequence("DestroyThis"), nullptr);
}

}  // namespace
