// Checked invariants: a broken one stops a checked build at once and costs a release build
// nothing, not even the condition's evaluation; the engine's entry points check what their
// callers must hold.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/core/Assert.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace {

TEST(Assert, StopsACheckedBuildAndSkipsTheConditionInARelease) {
    int evaluated = 0;
    auto holds = [&] { return ++evaluated > 0; };
    DEADGAZE_ASSERT(holds(), "a condition that holds");
    EXPECT_EQ(evaluated, DEADGAZE_ASSERTS_ON ? 1 : 0);
#if DEADGAZE_ASSERTS_ON
    EXPECT_DEATH(DEADGAZE_ASSERT(evaluated < 0, "the count went negative"),
                 "invariant broken: the count went negative \\(evaluated < 0\\)");
#endif
}

TEST(Assert, RemovingAHandleTwiceIsAFault) {
    engine::HandleTable table;
    int target = 0;
    const engine::HandleTable::Handle h = table.Add(&target);
    table.Remove(h);
    EXPECT_EQ(table.Get(h), nullptr);
#if DEADGAZE_ASSERTS_ON
    EXPECT_DEATH(table.Remove(h), "a handle removed twice or never added");
#else
    table.Remove(h);  // tolerated: the slot's new occupant keeps its own handle
    int other = 0;
    const engine::HandleTable::Handle next = table.Add(&other);
    EXPECT_EQ(table.Get(next), &other);
    EXPECT_EQ(table.Get(h), nullptr);
#endif
}

// Calls `call` from its Update, once.
struct CallsInUpdate : engine::Behaviour {
    std::function<void()> call;
    void Update() override {
        if (auto c = std::exchange(call, nullptr)) c();
    }
};

// Each broken precondition would otherwise go on as a fault found later, if at all: a
// component left in the frame's lists after its object's memory went, objects freed under
// the callback that is running, a world's lists changed by two threads, a stale handle read
// from the wrong table as live.
TEST(Assert, TheEnginesEntryPointsStopACallThatBreaksTheirPreconditions) {
#if !DEADGAZE_ASSERTS_ON
    GTEST_SKIP() << "the checks are compiled away in this build";
#else
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";  // the cases make threads
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* says;
    };
    const Case cases[] = {
        {"a component for an object destroyed in this frame",
         [] {
             engine::World w;
             engine::GameObject& o = w.CreateObject("Gone");
             w.DestroyImmediate(o);
             o.AddComponent<CallsInUpdate>();
         },
         "a component added to an object destroyed"},
        {"a scene built at once inside a frame",
         [] {
             engine::World w;
             w.AddScene("next", [](engine::World&) {});
             auto& b = w.CreateObject("Menu").AddComponent<CallsInUpdate>();
             b.call = [&w] { w.LoadSceneNow("next"); };
             w.Tick(0.02f);
         },
         "a scene loaded at once from inside a frame"},
        {"a frame inside a frame",
         [] {
             engine::World w;
             auto& b = w.CreateObject("Loop").AddComponent<CallsInUpdate>();
             b.call = [&w] { w.Tick(0.02f); };
             w.Tick(0.02f);
         },
         "a frame begun inside a frame"},
        {"a call from another thread",
         [] {
             engine::World w;
             std::thread([&w] { w.CreateObject("Worker's"); }).join();
         },
         "a world called from a thread other than the one that made it"},
        {"a parent of another world",
         [] {
             engine::World a, b;
             engine::GameObject& parent = a.CreateObject("Rig");
             b.CreateObject("Camera", &parent.transform());
         },
         "an object made under a parent not of this world"},
        {"a re-parenting under an object of another world",
         [] {
             engine::World a, b;
             engine::GameObject& parent = a.CreateObject("Rig");
             b.CreateObject("Camera").transform().SetParent(&parent.transform());
         },
         "a parent destroyed or not of this world"},
        {"a handle of another table",
         [] {
             engine::HandleTable full, empty;
             int target = 0;
             full.Add(&target);
             (void)empty.Get(full.Add(&target));
         },
         "a handle looked up in a table that never made it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(), c.says);
    }
#endif
}

}  // namespace
