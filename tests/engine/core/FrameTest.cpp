// The frame: call order, starts, activity, finding, destroying and scene changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Writes each call it gets to a shared journal.
struct Journal : Behaviour {
    explicit Journal(std::vector<std::string>* o = nullptr, std::string w = "")
        : out(o), who(std::move(w)) {}
    // Not owned and written through without a null check. Awake already writes to it while
    // AddComponent runs, so it has to come in through the constructor; setting it afterwards is
    // too late.
    std::vector<std::string>* out;
    std::string who;
    void Note(const char* what) { out->push_back(who + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        if (sequenceOnUpdate) {
            // Cleared first, so that later updates do not start a second sequence.
            sequenceOnUpdate = false;
            StartSequence(Waits());
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // The code after co_await runs in the next frame, so the entry in the journal shows at which
    // point of that frame sequences resume.
    Sequence Waits() {
        co_await NextFrame();
        Note("Sequence");
    }
    bool sequenceOnUpdate = false;
};

// Object and journal entries carry the same name. On an active object Awake and OnEnable are in
// the log before this returns; under an inactive parent nothing is.
Journal& Add(World& w, std::vector<std::string>& log, const std::string& who,
             Transform* parent = nullptr) {
    return w.CreateObject(who, parent).AddComponent<Journal>(&log, who);
}

TEST(Frame, RunsThePhasesInOrderAndBehavioursInCreationOrder) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    Add(w, log, "a").sequenceOnUpdate = true;
    Add(w, log, "b");
    // No tick has run yet: both calls come from adding the component, and a has had both before b
    // exists.
    EXPECT_THAT(log, ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));
    log.clear();
    w.Tick(0.02f);
    // A tick of 0.02 s holds exactly one fixed step, so FixedUpdate shows up once for each. Both
    // Starts come before the first of them.
    EXPECT_THAT(log, ElementsAre("a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                 "b.Update", "a.LateUpdate", "b.LateUpdate"));
    log.clear();
    w.Tick(0.02f);
    // The sequence waited one frame and resumes after Update, before LateUpdate.
    EXPECT_THAT(log, ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                 "a.Sequence", "a.LateUpdate", "b.LateUpdate"));
}

TEST(Frame, FixedStepsFollowTheAccumulatedTime) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    Add(w, log, "a");
    w.Tick(0.01f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.FixedUpdate"), 0);
    w.Tick(0.05f);  // 0.06 s in all: three steps of 0.02
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.FixedUpdate"), 3);
    w.Tick(5.f);  // clamped to a third of a second: sixteen more steps
    // A third of a second holds 16.67 steps of 0.02, so 16 run; with the three before, that makes
    // 19.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.FixedUpdate"), 19);
    EXPECT_FLOAT_EQ(w.time().deltaTime, 1.f / 3.f);
    EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, 5.f);
}

TEST(Frame, RunCountsWholeFramesOfTheGivenTime) {
    struct Case {
        double seconds;
        float dt;
        int64_t frames;
    };
    // The floats are slightly off their decimals. 0.98 / 0.02f is just over 49, so plain rounding
    // up would give 50; 1 / (1/60f) is just under 60, so cutting off would give 59. Yet 0.5 / 0.3
    // = 1.67 must still round up to 2.
    for (Case c : {Case{0.98, 0.02f, 49}, Case{0.04, 0.02f, 2}, Case{1.0, 1.f / 60.f, 60},
                   Case{0.5, 0.3f, 2}, Case{0.0, 0.02f, 0}}) {
        World w;
        w.Run(c.seconds, c.dt);
        EXPECT_EQ(w.time().frameCount, c.frames) << c.seconds << " s of " << c.dt;
    }
}

TEST(Frame, StartRunsOnceOnFirstActivationAndInactiveObjectsGetNoCalls) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    auto& parent = w.CreateObject("parent");
    // Done before the child is added, so the child is inactive from the start through its parent
    // alone.
    parent.SetActive(false);
    Add(w, log, "child", &parent.transform());
    EXPECT_TRUE(log.empty()) << "no Awake while the parent is inactive";
    w.RunFrames(3);
    EXPECT_TRUE(log.empty());

    parent.SetActive(true);
    w.Tick(0.02f);
    EXPECT_THAT(log, ElementsAre("child.Awake", "child.OnEnable", "child.Start",
                                 "child.FixedUpdate", "child.Update", "child.LateUpdate"));
    log.clear();
    parent.SetActive(false);
    w.Tick(0.02f);
    parent.SetActive(true);
    w.Tick(0.02f);
    // The second activation brings OnEnable but no second Awake or Start. The tick spent inactive
    // added nothing after OnDisable.
    EXPECT_THAT(log, ElementsAre("child.OnDisable", "child.OnEnable", "child.FixedUpdate",
                                 "child.Update", "child.LateUpdate"));
}

TEST(Frame, ADisabledBehaviourIsSkippedButItsObjectStaysActive) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    auto& j = Add(w, log, "a");
    w.Tick(0.02f);
    log.clear();
    j.SetEnabled(false);
    w.Tick(0.02f);
    EXPECT_THAT(log, ElementsAre("a.OnDisable"));
    EXPECT_TRUE(j.gameObject().activeInHierarchy());
}

TEST(Frame, FindSkipsInactiveObjectsAndFollowsRenames) {
    World w;
    auto& first = w.CreateObject("Zombie");
    auto& second = w.CreateObject("Zombie");
    second.SetTag("Enemy");
    // Of two active objects with the same name, the one created first is found; once it is
    // inactive, the search goes on to the second.
    EXPECT_EQ(w.Find("Zombie"), &first);
    first.SetActive(false);
    EXPECT_EQ(w.Find("Zombie"), &second);
    second.SetActive(false);
    EXPECT_EQ(w.Find("Zombie"), nullptr);
    EXPECT_EQ(w.FindWithTag("Enemy"), nullptr);
    second.SetActive(true);
    EXPECT_EQ(w.FindWithTag("Enemy"), &second);
    second.SetName("Walker");
    EXPECT_EQ(w.Find("Zombie"), nullptr);
    EXPECT_EQ(w.Find("Walker"), &second);
    auto& inactiveParent = w.CreateObject("Box");
    w.CreateObject("Inside", &inactiveParent.transform());
    // Only the parent is switched off, yet the child is no longer found: what counts is being
    // active in the hierarchy.
    inactiveParent.SetActive(false);
    EXPECT_EQ(w.Find("Inside"), nullptr);
}

TEST(Frame, FindAllWithTagFillsTheCallersListWithActiveObjectsInOrder) {
    World w;
    auto& a = w.CreateObject("A");
    auto& b = w.CreateObject("B");
    auto& c = w.CreateObject("C");
    auto& plain = w.CreateObject("Plain");
    // Tagged in the order C, A, B but expected as A, B, C, so the list follows creation and not
    // tagging.
    for (GameObject* o : {&c, &a, &b}) o->SetTag("Enemy");
    std::vector<GameObject*> found{&plain};  // a kept list: what it held goes
    w.FindAllWithTag("Enemy", found);
    EXPECT_THAT(found, ElementsAre(&a, &b, &c));
    b.SetActive(false);
    w.FindAllWithTag("Enemy", found);
    EXPECT_THAT(found, ElementsAre(&a, &c));
    // An object that was never given a tag answers to this one. A and C carry another tag and B is
    // inactive, which leaves Plain.
    w.FindAllWithTag("Untagged", found);
    EXPECT_THAT(found, ElementsAre(&plain));
    w.FindAllWithTag("Nobody", found);
    EXPECT_THAT(found, testing::IsEmpty());
}

TEST(Frame, ReferencesReadMissingOnceTheirObjectIsDestroyed) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    auto& j = Add(w, log, "a");
    // References are taken because the plain C++ reference j dangles after the tick below and must
    // not be used from then on.
    ObjectRef obj = &j.gameObject();
    ComponentRef<Journal> comp = &j;
    w.Destroy(j.gameObject());
    EXPECT_TRUE(obj) << "a destroy waits for the end of the frame";
    w.Tick(0.02f);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    // Testing a reference for missing is harmless, while reaching through it throws; the world
    // turns that fault into a log line when it comes from a callback.
    EXPECT_THROW(obj->name(), SceneFault);
    EXPECT_THROW((void)comp->who, SceneFault);
    // A new object in the freed slot is not reached through the old reference.
    w.CreateObject("b");
    EXPECT_FALSE(obj);
}

TEST(Frame, DestroyAtTheEndOfTheFrameAfterADelayOrAtOnce) {
    std::vector<std::string> log;  // outlives the world, which still calls OnDestroy
    World w;
    auto& endOfFrame = Add(w, log, "end");
    auto& delayed = Add(w, log, "later");
    auto& now = Add(w, log, "now");
    ObjectRef a = &endOfFrame.gameObject(), b = &delayed.gameObject(), c = &now.gameObject();
    w.Tick(0.02f);

    w.DestroyImmediate(now.gameObject());
    EXPECT_FALSE(c);
    w.Destroy(endOfFrame.gameObject());
    w.Destroy(delayed.gameObject(), 0.5f);
    // Cleared after the immediate destroy, so the log holds only the calls of the next frame.
    log.clear();
    w.Tick(0.02f);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_THAT(log, ::testing::Contains("end.LateUpdate")) << "runs its last frame whole";
    EXPECT_THAT(log, ::testing::Contains("end.OnDestroy"));
    // 0.02 s have passed since the delayed destroy was asked for, so this brings it to 0.48 s,
    // still short of 0.5. The run of 0.02 after it reaches the limit.
    w.Run(0.46);
    EXPECT_TRUE(b);
    w.Run(0.02);
    EXPECT_FALSE(b);
    EXPECT_EQ(w.objectCount(), 0u);
}

TEST(Frame, DestroyingAParentTakesItsChildren) {
    World w;
    auto& parent = w.CreateObject("Rig");
    auto& child = w.CreateObject("Main Camera", &parent.transform());
    ObjectRef c = &child;
    w.DestroyImmediate(parent);
    EXPECT_FALSE(c);
    EXPECT_EQ(w.Find("Main Camera"), nullptr);
}

// Its target is never set, and an unset reference faults just like one to a destroyed object. The
// count goes up before the fault, so it records each call made.
struct Faulty : Behaviour {
    ObjectRef target;
    int updates = 0;
    void Update() override {
        ++updates;
        target->SetActive(true);  // the target is gone
    }
};

TEST(Frame, ASceneFaultIsLoggedWithPathBehaviourAndCallbackAndTheFrameGoesOn) {
    std::vector<std::string> log;
    World w;
    auto& rig = w.CreateObject("Player");
    auto& cam = w.CreateObject("Main Camera", &rig.transform());
    auto& bad = cam.AddComponent<Faulty>();
    // Created after the faulty behaviour, so its Update comes later in the same frame and shows
    // that the fault stopped only the one callback.
    Add(w, log, "after");
    w.Tick(0.02f);
    EXPECT_EQ(bad.updates, 1);
    EXPECT_THAT(log, ::testing::Contains("after.Update"));
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_EQ(w.log().lines()[0],
              "scene fault: Player/Main Camera: Faulty.Update: a reference to a missing or "
              "destroyed object");
    EXPECT_EQ(w.faultCount(), 1);
}

// Fails in every frame it is told to, with a text of its own.
struct Flooding : Behaviour {
    std::string what = "broken";
    bool failing = true;
    void Update() override {
        if (failing) throw SceneFault(what);
    }
};

// How many times the log says a fault happened: 1 for the line itself, N for the line
// followed by " (repeated N times)".
uint64_t Occurrences(const std::vector<std::string>& lines, const std::string& fault) {
    uint64_t n = 0;
    for (const std::string& l : lines) {
        if (l == fault) {
            ++n;
        } else if (l.rfind(fault + " (repeated ", 0) == 0) {
            n += std::stoull(l.substr(fault.size() + 10));
        }
    }
    return n;
}

// A fault of every frame is written once, then as a count at most every five seconds; the
// counts are exact, each component's fault and each text is its own, and what is still
// counted goes out at a scene change and when the world goes.
TEST(Frame, ARepeatedFaultIsWrittenOnceAndThenCountedExactly) {
    std::vector<std::string> lines;
    int faults = 0;
    {
        World w;
        w.log().SetListener([&](std::string_view l) { lines.emplace_back(l); });
        w.AddScene("level", [](World& world) {
            // Two objects of one path: each fault is its own.
            for (int i = 0; i < 2; ++i) world.CreateObject("Pickup").AddComponent<Flooding>();
        });
        w.AddScene("menu", [](World& world) {
            world.CreateObject("Menu").AddComponent<Flooding>().what = "menu broken";
        });
        ASSERT_TRUE(w.LoadSceneNow("level"));
        const std::string fault = "scene fault: Pickup: Flooding.Update: broken";
        w.RunFrames(1);
        EXPECT_EQ(lines.size(), 2u);  // the first of each at once
        w.RunFrames(599);             // 12 s at 50 frames a second
        // Two first lines and, for each, a count at 5 s and at 10 s.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[2], fault + " (repeated 250 times)");
        EXPECT_EQ(lines[3], lines[2]);
        EXPECT_EQ(lines[4], fault + " (repeated 250 times)");

        // Another text from the same component is a fault of its own, written at once.
        for (Flooding* f : w.FindObjectsOfType<Flooding>()) f->what = "worse";
        w.RunFrames(1);
        EXPECT_EQ(lines.back(), "scene fault: Pickup: Flooding.Update: worse");

        w.LoadScene("menu");
        w.RunFrames(1);
        EXPECT_EQ(Occurrences(lines, fault), 2u * 600);
        EXPECT_EQ(Occurrences(lines, "scene fault: Pickup: Flooding.Update: worse"), 2u * 2);

        // A fault that stops leaves its count at the next mark, then nothing.
        w.RunFrames(100);
        w.FindObjectsOfType<Flooding>()[0]->failing = false;
        const size_t before = lines.size();
        w.Run(12);
        EXPECT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(),
                  "scene fault: Menu: Flooding.Update: menu broken (repeated 99 times)");
        for (Flooding* f : w.FindObjectsOfType<Flooding>()) f->failing = true;
        // Back after a quiet while: written again as it is.
        w.RunFrames(3);
        faults = w.faultCount();
        EXPECT_EQ(lines[before + 1], "scene fault: Menu: Flooding.Update: menu broken");
    }
    // The world's end wrote the last two.
    EXPECT_EQ(Occurrences(lines, "scene fault: Menu: Flooding.Update: menu broken"), 103u);
    EXPECT_EQ(faults, 2 * 600 + 2 * 2 + 103);
}

// LoadScene only asks for the change, so the switcher lives on to the end of its frame. The
// counter is written without a null check and must be set before the first tick.
struct SceneSwitcher : Behaviour {
    std::string next;
    int* updates = nullptr;  // outside the switcher, which goes with its scene
    void Update() override {
        ++*updates;
        if (!next.empty()) world().LoadScene(next);
    }
};

TEST(Frame, ASceneChangeHappensAtTheEndOfTheFrameAndKeepsSurvivors) {
    std::vector<std::string> log;
    World w;
    w.AddScene("start", [](World& world) { world.CreateObject("Menu"); });
    w.AddScene("CountrySide", [](World& world) { world.CreateObject("StageManager"); });
    ASSERT_TRUE(w.LoadSceneNow("start"));
    // Made after the start scene was loaded, like the switcher below, so both would go with it;
    // only this one is exempted.
    auto& keeper = w.CreateObject("Music");
    w.DontDestroyOnLoad(keeper);
    auto& switcher = w.CreateObject("Switcher").AddComponent<SceneSwitcher>();
    switcher.next = "CountrySide";
    // Lives in the test because the switcher is destroyed during the tick and its own fields
    // cannot be read afterwards. A count of 1 shows that it was not updated again in the new
    // scene.
    int updates = 0;
    switcher.updates = &updates;
    Add(w, log, "late");
    w.Tick(0.02f);
    EXPECT_EQ(updates, 1);
    EXPECT_THAT(log, ::testing::Contains("late.LateUpdate")) << "the old scene ends its frame";
    EXPECT_EQ(w.sceneName(), "CountrySide");
    EXPECT_EQ(w.Find("Menu"), nullptr);
    EXPECT_NE(w.Find("StageManager"), nullptr);
    // The same address as before: the object was kept, not made anew.
    EXPECT_EQ(w.Find("Music"), &keeper);
    EXPECT_EQ(w.Find("Switcher"), nullptr);
}

TEST(Random, IntegerDrawsIncludeBothEnds) {
    // A fixed seed makes the draws repeat from run to run, so the counts below cannot fail by
    // chance.
    Random r(7);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        int v = r.Int(2, 4);
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 4);
        // Maps 2, 3, 4 to slots 0, 1, 2. The two asserts above end the test before a value out of
        // range could index past the array.
        ++seen[v - 2];
    }
    // 3000 draws over three values come to about 1000 each, and 800 leaves room for unevenness. An
    // end left out would count 0.
    for (int n : seen) EXPECT_GT(n, 800);
    Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Int(0, 1000), b.Int(0, 1000));
    EXPECT_EQ(r.Int(5, 5), 5);
}

}  // namespace
