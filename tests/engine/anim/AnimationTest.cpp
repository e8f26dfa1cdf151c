// Clip animation: fades, wrap modes, time, layers with mixing transforms, events, clip files
// and the Animator, all read back from the bones after whole frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"

using namespace engine;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Frame counts below turn into clip time through this step: 40 frames are one second and 12 frames
// are 0.3 s. The step has no exact binary form, so times and poses that build up over frames are
// compared with a tolerance.
constexpr float kFrame = 0.025f;

// The parse check is a non-fatal expectation, so a rejected clip is still returned non-null and
// the test goes on with whatever was filled in. Text that is not JSON at all throws from
// json::parse before that check.
std::shared_ptr<AnimationClip> ClipFrom(const char* text) {
    auto clip = std::make_shared<AnimationClip>();
    std::string error;
    EXPECT_TRUE(ParseAnimationClip(nlohmann::json::parse(text), "clip", clip.get(), &error))
        << error;
    return clip;
}

// Moves Hips along x from `from` to `to` over one second: the pose tells the clip time.
std::shared_ptr<AnimationClip> Slide(const char* name, const char* wrap, float from = 0,
                                     float to = 10) {
    // Each key is [time, x, y, z]. With the default ends x is ten times the clip time, so 0.25 s
    // reads as 2.5. Passing the same value for both ends gives a constant pose, which the fade
    // test uses to read weights instead of time.
    nlohmann::json j = {{"name", name},
                        {"length", 1},
                        {"wrapMode", wrap},
                        {"bones", {{"Hips", {{"position", {{0, from, 0, 0}, {1, to, 0, 0}}}}}}}};
    return ClipFrom(j.dump().c_str());
}

// Every bone of the body at one position, for the whole clip.
std::shared_ptr<AnimationClip> Hold(const char* name, glm::vec3 p) {
    // A single key at time 0 is enough for a constant track, since later times have no other key
    // to move towards. All four bones share the track, so a bone that shows another value got it
    // from another clip.
    nlohmann::json key = {0, p.x, p.y, p.z};
    nlohmann::json track = {{"position", {key}}};
    nlohmann::json j = {
        {"name", name},
        {"length", 1},
        {"wrapMode", "Loop"},
        {"bones", {{"Hips", track}, {"Spine", track}, {"Head", track}, {"LeftLeg", track}}}};
    return ClipFrom(j.dump().c_str());
}

// Receiver for clip events. An event names its function as text, so only the methods registered in
// Describe can be reached. Step takes the event's argument, while Hide and Broken take none.
struct Stepper : Behaviour {
    std::vector<int> steps;
    int hides = 0;
    void Step(int n) { steps.push_back(n); }
    void Hide() { ++hides; }
    void Broken() { throw SceneFault("no bottle in the hand"); }
    static void Describe(Type<Stepper>& t) {
        t.method("Step", &Stepper::Step);
        t.method("Hide", &Stepper::Hide);
        t.method("Broken", &Stepper::Broken);
    }
};

// The field has to be registered by name, because a property track finds it through the
// component's type description and not through C++.
struct Flash : Component {
    float intensity = 0;
    static void Describe(Type<Flash>& t) { t.field("intensity", &Flash::intensity); }
};

// A zombie-like body: Body / Hips / Spine / Head, and Hips / LeftLeg.
struct Body {
    // The world must stay the first member: the references below are initialized from it in
    // declaration order, and they point at objects the world owns. Clips name a bone by its own
    // name even when it is nested, as "Spine" is under Hips.
    World world;
    GameObject& root = world.CreateObject("Body");
    Transform& hips = world.CreateObject("Hips", &root.transform()).transform();
    Transform& spine = world.CreateObject("Spine", &hips).transform();
    Transform& head = world.CreateObject("Head", &spine).transform();
    Transform& leg = world.CreateObject("LeftLeg", &hips).transform();
    Animation& anim = root.AddComponent<Animation>();

    // Tests keep the returned reference while adding further clips and then change its time, speed
    // or layer, so a state must stay at its address when more states are added.
    AnimationState& Add(std::shared_ptr<AnimationClip> clip) { return anim.AddClip(clip); }
    float hipsX() const { return hips.localPosition().x; }
};

TEST(AnimationFade, CrossFadeMovesBothWeightsOverThreeTenthsThenStopsTheOldClip) {
    // The second pass repeats the CrossFade call after each frame, as game code in an update
    // would. A repeated call must leave a running fade alone; if it restarted the fade, the
    // weights would never reach the values checked here.
    for (bool everyFrame : {false, true}) {
        SCOPED_TRACE(everyFrame ? "called every frame" : "called once");
        Body body;
        AnimationState& walk = body.Add(Slide("Walk", "Loop", 0, 0));
        AnimationState& run = body.Add(Slide("Run", "Loop", 10, 10));
        body.anim.Play("Walk");
        body.world.Tick(kFrame);
        body.anim.CrossFade("Run");
        for (int i = 0; i < 6; ++i) {  // 0.15 s
            body.world.Tick(kFrame);
            if (everyFrame) body.anim.CrossFade("Run");
        }
        // Six frames are 0.15 s, half of the 0.3 s fade, so both weights stand at 0.5 and the hips
        // at 0.5 * 0 + 0.5 * 10 = 5.
        EXPECT_NEAR(run.weight, 0.5f, 1e-4);
        EXPECT_NEAR(walk.weight, 0.5f, 1e-4);
        EXPECT_TRUE(body.anim.IsPlaying("Walk"));
        EXPECT_NEAR(body.hipsX(), 5.f, 1e-3);  // the pose is half of each
        for (int i = 0; i < 6; ++i) {
            body.world.Tick(kFrame);
            if (everyFrame) body.anim.CrossFade("Run");
        }
        EXPECT_NEAR(run.weight, 1.f, 1e-4);
        EXPECT_FALSE(body.anim.IsPlaying("Walk"));
        // Walk had been playing for over 0.3 s by now, so a time of zero shows that the end of the
        // fade also rewinds the state it stops.
        EXPECT_EQ(walk.time, 0.f);
        EXPECT_NEAR(body.hipsX(), 10.f, 1e-3);
    }
}

TEST(AnimationWrap, EachModeDoesWhatItSaysAtTheClipEnd) {
    struct Case {
        const char* wrap;
        bool playing;
        float time, hipsX;
    };
    // 1.1 s into a one-second clip that slides from 0 to 10.
    for (const Case& c : {Case{"Once", false, 0.f, 10.f}, Case{"Loop", true, 1.1f, 1.f},
                          Case{"ClampForever", true, 1.1f, 10.f}}) {
        SCOPED_TRACE(c.wrap);
        Body body;
        AnimationState& s = body.Add(Slide("Clip", c.wrap));
        body.anim.Play("Clip");
        // 44 frames of 0.025 s make the 1.1 s. Loop lets time run on to 1.1 and wraps only when
        // sampling, so the pose is that of 0.1 s, x = 1. Once rewinds its time to 0 but leaves the
        // bone on the last key, x = 10.
        body.world.RunFrames(44, kFrame);
        EXPECT_EQ(body.anim.isPlaying(), c.playing);
        EXPECT_NEAR(s.time, c.time, 1e-3);
        // The clip is one second long, so the same expected number serves for time and normalized
        // time.
        EXPECT_NEAR(s.normalizedTime(), c.time, 1e-3);
        EXPECT_NEAR(body.hipsX(), c.hipsX, 1e-2);
    }
}

TEST(AnimationTime, NormalizedTimeIsTheFractionOfTheLength) {
    Body body;
    auto clip = ClipFrom(R"({"name": "Hit", "length": 2,
        "bones": {"Hips": {"position": [[0, 0, 0, 0], [2, 10, 0, 0]]}}})");
    AnimationState& hit = body.Add(clip);
    EXPECT_FLOAT_EQ(hit.length(), 2.f);
    // A quarter of two seconds is 0.5 s. The track moves 5 units per second, so Sample, which
    // poses the bones without a world tick, gives x = 2.5. The 20 frames that follow bring the
    // time to 1.0 s, which is 0.5 normalized and x = 5.
    hit.SetNormalizedTime(0.25f);
    EXPECT_FLOAT_EQ(hit.time, 0.5f);
    body.anim.Play("Hit");  // playing keeps the time that was set
    body.anim.Sample();
    EXPECT_NEAR(body.hipsX(), 2.5f, 1e-4);
    body.world.RunFrames(20, kFrame);  // 0.5 s
    EXPECT_NEAR(hit.normalizedTime(), 0.5f, 1e-4);
    EXPECT_NEAR(body.hipsX(), 5.f, 1e-3);
}

TEST(AnimationTime, NegativeSpeedPlaysBackwardsAndStopsAtTheStart) {
    Body body;
    AnimationState& walk = body.Add(Slide("Walk", "Once"));
    walk.speed = -1;
    // Backward play counts down from the time set here, so the state has to begin at the clip's
    // end. After 20 frames it stands at 1 - 0.5 = 0.5.
    walk.time = 1;
    body.anim.Play("Walk");
    body.world.RunFrames(20, kFrame);
    EXPECT_NEAR(walk.time, 0.5f, 1e-4);
    EXPECT_NEAR(body.hipsX(), 5.f, 1e-3);
    // 42 frames in all are 1.05 s, a little more than the clip needs, so rounding in the summed
    // steps cannot leave it just short of the start.
    body.world.RunFrames(22, kFrame);
    EXPECT_FALSE(body.anim.IsPlaying("Walk"));
    EXPECT_EQ(walk.time, 0.f);
    EXPECT_NEAR(body.hipsX(), 0.f, 1e-3);  // it ends on its first key
}

TEST(AnimationLayers, AMixingTransformLimitsTheHigherLayerToItsBones) {
    for (bool recursive : {true, false}) {
        SCOPED_TRACE(recursive ? "recursive" : "that bone only");
        Body body;
        body.Add(Hold("Walk", {1, 0, 0}));
        // Throw has tracks for all four bones, so only the mixing transform keeps it off the hips
        // and the leg. Walk shows as x = 1 and Throw as y = 5, which tells for each bone which
        // layer won.
        AnimationState& thr = body.Add(Hold("Throw", {0, 5, 0}));
        thr.layer = 5;
        thr.AddMixingTransform(body.spine, recursive);
        body.anim.Play("Walk");
        body.anim.Play("Throw");  // another layer: the walk goes on
        body.world.Tick(kFrame);
        EXPECT_TRUE(body.anim.IsPlaying("Walk"));
        EXPECT_EQ(body.hips.localPosition(), glm::vec3(1, 0, 0));
        EXPECT_EQ(body.leg.localPosition(), glm::vec3(1, 0, 0));
        EXPECT_EQ(body.spine.localPosition(), glm::vec3(0, 5, 0));
        EXPECT_EQ(body.head.localPosition(), recursive ? glm::vec3(0, 5, 0) : glm::vec3(1, 0, 0));

        // Half the upper layer's weight leaves the other half to the layer below.
        body.anim.Blend("Throw", 0.5f, 0);
        body.world.Tick(kFrame);
        // With a fade time of 0 the weight changes at once. The spine gets 0.5 * (0, 5, 0) from
        // Throw and the remaining 0.5 * (1, 0, 0) from Walk, so (0.5, 2.5, 0). The leg is outside
        // the mix and keeps the whole walk.
        EXPECT_NEAR(body.spine.localPosition().x, 0.5f, 1e-5);
        EXPECT_NEAR(body.spine.localPosition().y, 2.5f, 1e-5);
        EXPECT_EQ(body.leg.localPosition(), glm::vec3(1, 0, 0));
    }
}

// States of one layer add into a bone in the order they were added to the component, whatever
// a sort does with the equal keys of a big pose: here two offsets that cancel come first, so
// the small third one keeps its share (added in another order, it would be lost in the sum).
TEST(AnimationPose, StatesOfALayerAddInTheirOwnOrder) {
    World world;
    GameObject& root = world.CreateObject("Body");
    std::vector<Transform*> bones;
    std::vector<std::string> names;
    // Twelve bones under three clips give 36 tracks in one pose, enough entries for an unstable
    // sort to swap those with equal keys.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Bone" + std::to_string(i);
        bones.push_back(&world.CreateObject(name, &root.transform()).transform());
        names.push_back(name);
    }
    Animation& anim = root.AddComponent<Animation>();
    auto hold = [&](const char* clip, float x) {
        nlohmann::json bonesJson = nlohmann::json::object();
        for (const std::string& n : names) bonesJson[n] = {{"position", {{0, x, 0, 0}}}};
        nlohmann::json j = {
            {"name", clip}, {"length", 1}, {"wrapMode", "Loop"}, {"bones", bonesJson}};
        anim.AddClip(ClipFrom(j.dump().c_str()));
    };
    // Three equal weights count as a third each, so a bone sums 1e8 - 1e8 + 1 = 1. Floats near 1e8
    // are 8 apart, so adding the 1 before the large values cancel would round it away and leave 0.
    hold("Far", 3e8f);
    hold("Back", -3e8f);
    hold("Near", 3.f);
    anim.Play("Far");
    // Blend starts a state beside those already playing. Play would stop the others in the layer
    // and leave a single clip in the sum.
    anim.Blend("Back", 1, 0);
    anim.Blend("Near", 1, 0);
    world.Tick(kFrame);
    for (Transform* bone : bones)
        EXPECT_NEAR(bone->localPosition().x, 1.f, 1e-5f) << bone->gameObject().name();
}

TEST(AnimationPose, SamplePoseBlendsRotationsWithoutWritingThem) {
    Body body;
    body.Add(ClipFrom(R"({"name": "Turn", "length": 1, "wrapMode": "Loop",
        "bones": {"Spine": {"rotation": [[0, 0, 90, 0]]}}})"));
    body.Add(ClipFrom(R"({"name": "Still", "length": 1, "wrapMode": "Loop",
        "bones": {"Spine": {"rotation": [[0, 0, 0, 0]]}}})"));
    body.anim.Play("Still");
    body.anim.Blend("Turn", 1, 0);
    std::vector<BonePose> pose = body.anim.SamplePose();
    // Both clips turn the same bone, so they merge into one entry. Neither has a position track,
    // and the entry's flags say so, which lets a user of the pose tell an absent channel from a
    // zero one.
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_EQ(pose[0].path, "Spine");
    EXPECT_EQ(pose[0].bone, &body.spine);
    EXPECT_TRUE(pose[0].hasRotation);
    EXPECT_FALSE(pose[0].hasPosition);
    EXPECT_NEAR(EulerAngles(pose[0].rotation).y, 45.f, 1e-3);  // equal weights: halfway
    EXPECT_EQ(body.spine.localRotation(), glm::quat(1, 0, 0, 0));
}

TEST(AnimationEvents, PassedEventsCallTheBoundMethodsOfTheObject) {
    Body body;
    Stepper& stepper = body.root.AddComponent<Stepper>();
    body.Add(ClipFrom(R"({"name": "Walk", "length": 1, "wrapMode": "Loop", "events": [
        {"time": 0, "function": "Step", "argument": 1},
        {"time": 0.25, "function": "Step", "argument": 3},
        {"time": 0.5, "function": "Hide"},
        {"time": 0.6, "function": "Nobody"},
        {"time": 0.75, "function": "Broken"}]})"));
    body.anim.Play("Walk");
    body.world.RunFrames(64, kFrame);  // 1.6 s: two passes of the first half, one of the rest
    // The events at 0 and 0.25 fire again at 1.0 and 1.25 s. Their second delivery also shows that
    // the exception thrown at 0.75 was caught and logged without stopping the clip. That event
    // would next come at 1.75 s, past the end of the run.
    EXPECT_THAT(stepper.steps, ElementsAre(1, 3, 1, 3));
    EXPECT_EQ(stepper.hides, 2);
    EXPECT_EQ(body.world.log().Count("no bottle in the hand"), 1u);
    EXPECT_THAT(body.world.log().lines(),
                testing::Contains(HasSubstr("Stepper.animation event: no bottle in the hand")));
    EXPECT_EQ(body.world.log().Count("\"Nobody\" of clip \"Walk\" has no receiver"), 1u);
}

TEST(AnimationEvents, AnEventThatDestroysItsObjectEndsTheFrameCleanly) {
    struct Killer : Behaviour {
        void Die() { world().DestroyImmediate(gameObject()); }
        static void Describe(Type<Killer>& t) { t.method("Die", &Killer::Die); }
    };
    Body body;
    body.root.AddComponent<Killer>();
    // Both events share one time, so they fall due in the same frame and the second is still
    // waiting when the first has destroyed its receiver.
    body.Add(ClipFrom(R"({"name": "Fall", "length": 1, "events": [
        {"time": 0.1, "function": "Die"}, {"time": 0.1, "function": "Die"}]})"));
    body.anim.Play("Fall");
    body.world.RunFrames(10, kFrame);
    // The object and its components are gone by now, so the checks go through the world and not
    // through the references held in Body.
    EXPECT_EQ(body.world.Find("Body"), nullptr);
    EXPECT_EQ(body.world.Service<AnimationSystem>().playingCount(), 0u);
}

TEST(AnimationClips, PropertyTracksDriveNumberFieldsOfComponents) {
    Body body;
    Flash& flash = body.world.CreateObject("Overlay", &body.root.transform()).AddComponent<Flash>();
    body.Add(ClipFrom(R"({"name": "HitEffect", "length": 0.5, "properties": [
        {"path": "Overlay", "component": "Flash", "field": "intensity",
         "keys": [[0, 1], [0.5, 0]]}]})"));
    body.anim.Play();  // the first clip is the default one
    body.world.RunFrames(10, kFrame);
    // Intensity falls from 1 to 0 in 0.5 s, so 10 frames (0.25 s) give 0.5. Twelve more pass the
    // end: the last key's value stays, and the clip stops because it names no looping wrap mode.
    EXPECT_NEAR(flash.intensity, 0.5f, 1e-4);
    body.world.RunFrames(12, kFrame);
    EXPECT_NEAR(flash.intensity, 0.f, 1e-4);
    EXPECT_FALSE(body.anim.isPlaying());
}

TEST(AnimationClips, ScenesNameClipFilesThatPlayOnTheirOwn) {
    World world;
    world.assets().SetRoot(DEADGAZE_FIXTURES_DIR "/anim");
    // Types must be registered before the load, because the scene file names its components by
    // type. That includes the test's own Stepper.
    RegisterAnimTypes(world.types());
    world.types().Add<Stepper>();
    ASSERT_TRUE(world.LoadSceneNow("body"));
    GameObject* body = world.Find("Body");
    auto& anim = body->RequireComponent<Animation>();
    world.RunFrames(30, kFrame);  // 0.75 s of the looping slide
    EXPECT_TRUE(anim.IsPlaying("slide"));
    EXPECT_EQ(anim["slide"]->wrapMode, WrapMode::Loop);
    Transform* hips = body->transform().Find("Hips");
    EXPECT_NEAR(hips->localPosition().x, 7.5f, 1e-3);
    EXPECT_NEAR(hips->Find("Spine")->localEulerAngles().y, 67.5f, 1e-2);
    EXPECT_THAT(body->RequireComponent<Stepper>().steps, ElementsAre(2));
    // The two lookups differ on a missing clip: the index operator returns null, while
    // RequireState throws.
    EXPECT_EQ(anim["Run"], nullptr);
    EXPECT_THROW(anim.RequireState("Run"), SceneFault);
}

TEST(AnimationClips, BrokenClipDataIsReportedWithItsPlace) {
    struct Case {
        const char* json;
        const char* error;
    };
    for (const Case& c : {
             Case{R"({"bones": {}})", "no \"length\""},
             Case{R"({"length": 0})", "length: must be above 0"},
             Case{R"({"length": 1, "wrapMode": "PingPong"})", "wrapMode"},
             Case{R"({"length": 1, "speed": 2})", "unknown key \"speed\""},
             Case{R"({"length": 1, "bones": {"Hips": {"position": [[0, 1, 2]]}}})",
                  "bone \"Hips\".position[0]: expected [time, 3 values]"},
             Case{R"({"length": 1, "bones": {"Hips": {"rotation": [[1, 0, 0, 0], [0, 0, 0, 0]]}}})",
                  "keys must be in time order"},
             Case{R"({"length": 1, "events": [{"time": 2, "function": "Step"}]})",
                  "events[0]: time must lie within the clip"},
             Case{R"({"length": 1, "events": [{"time": 0, "function": "Step", "argument": [1]}]})",
                  "events[0].argument"},
         }) {
        SCOPED_TRACE(c.json);
        // A fresh clip and error for each case keep one case's message from satisfying the next.
        AnimationClip clip;
        std::string error;
        EXPECT_FALSE(ParseAnimationClip(nlohmann::json::parse(c.json), "x", &clip, &error));
        EXPECT_THAT(error, HasSubstr(c.error));
    }

    World world;
    world.assets().SetRoot(DEADGAZE_FIXTURES_DIR "/anim");
    world.types().Add<Animation>();
    EXPECT_FALSE(world.LoadSceneNow("broken"));
    EXPECT_THAT(world.log().lines(),
                testing::Contains(HasSubstr("broken.json: bone \"Hips\".position[1]")));
}

// A clip file named by many objects is read once per check and its fault given at each use; a
// number beyond a double is a fault with its place, not an abort.
TEST(AnimationClips, ASharedBrokenClipIsReadOnceAndReportedAtEachUse) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root =
        fs::temp_directory_path() / ("deadgaze-anim-shared-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "clips");
    std::ofstream(root / "clips/huge.json") << "{\"length\": 1,\n \"bones\": {\"Hips\": "
                                               "{\"position\": [[0, 1e309, 0, 0]]}}}";
    std::string objects;
    for (int i = 0; i < 50; ++i)
        objects +=
            std::string(i ? "," : "") + R"({"name": "B)" + std::to_string(i) +
            R"(", "components": [{"type": "Animation", "clips": [{"asset": "clips/huge.json"}]}]})";
    std::ofstream(root / "scenes/many.scene.json") << R"({"objects": [)" + objects + "]}";
    World world;
    world.assets().SetRoot(root.string());
    world.types().Add<Animation>();
    auto faults =
        CheckFile((root / "scenes/many.scene.json").string(), world.types(), world.assets());
    // Each of the 50 objects uses the clip once, so one fault per use makes 50. The checks are
    // non-fatal, so a failure here still reaches the folder's removal below.
    EXPECT_EQ(faults.size(), 50u);
    for (const std::string& f : faults)
        EXPECT_THAT(f, HasSubstr("clips/huge.json:2:38: number overflow parsing '1e309'"));
    fs::remove_all(root);
}

TEST(Animator, PlaysItsDefaultClipFromTheStartWheneverSwitchedOn) {
    World world;
    GameObject& door = world.CreateObject("Door");
    door.SetActive(false);
    auto& animator = door.AddComponent<Animator>();
    animator.AddClip(ClipFrom(R"({"name": "Open", "length": 2, "wrapMode": "ClampForever",
        "bones": {"": {"position": [[0, 0, 0, 0], [2, 4, 0, 0]]}}})"));
    animator.speed = 2;
    world.RunFrames(4, kFrame);
    EXPECT_FALSE(animator.isPlaying());

    door.SetActive(true);
    world.RunFrames(10, kFrame);  // 0.25 s at double speed
    // Ten frames are 0.25 s, doubled by the speed to 0.5 s of clip time. The track moves 2 units
    // per second, so the door stands at x = 1.
    EXPECT_NEAR(animator["Open"]->time, 0.5f, 1e-4);
    EXPECT_NEAR(door.transform().localPosition().x, 1.f, 1e-4);

    animator.SetEnabled(false);  // switched off, the pose holds
    world.RunFrames(10, kFrame);
    EXPECT_NEAR(animator["Open"]->time, 0.5f, 1e-4);

    animator.SetEnabled(true);  // switched on again, it starts over
    world.RunFrames(1, kFrame);
    // One frame at double speed is 0.05 s. Had the clip resumed from where it was held, the time
    // would be 0.55.
    EXPECT_NEAR(animator["Open"]->time, 0.05f, 1e-4);
}

TEST(AnimationClips, EveryShippedClipReads) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(DEADGAZE_ASSETS_DIR "/clips")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        AnimationClip clip;
        std::string error;
        EXPECT_TRUE(LoadAnimationClip(entry.path().string(), &clip, &error)) << error;
        // Clips are looked up by name, so a shipped clip's name has to match its file name without
        // the extension.
        EXPECT_EQ(clip.name, entry.path().stem().string());
        ++count;
    }
    // Without this check a folder holding no JSON files would pass with nothing read.
    EXPECT_GT(count, 0);
}

TEST(AnimationPose, BonesMadeAfterTheFirstFrameJoinWhenAClipStarts) {
    World world;
    GameObject& root = world.CreateObject("Body");
    auto& anim = root.AddComponent<Animation>();
    anim.AddClip(Slide("Walk", "Once"));
    anim.Play("Walk");
    world.RunFrames(2, kFrame);
    // Two frames ran without the bone but only one warning is logged, so a missing bone is not
    // reported on every frame.
    EXPECT_EQ(world.log().Count("no bone \"Hips\""), 1u);
    Transform& hips = world.CreateObject("Hips", &root.transform()).transform();
    // Bones are looked up when a clip starts, so the clip is stopped and played again to find the
    // new one. Stop also rewinds: 20 frames from the start give 0.5 s and x = 5, where going on
    // from the earlier two frames would give 5.5.
    anim.Stop();
    anim.Play("Walk");
    world.RunFrames(20, kFrame);
    EXPECT_NEAR(hips.localPosition().x, 5.f, 1e-3);
    EXPECT_EQ(world.log().Count("no bone"), 1u);
}

}  // namespace
