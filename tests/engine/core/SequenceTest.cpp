// Timed sequences on the world's clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

// steps records how far each sequence got and in what order. The -1 values mean "not resumed yet",
// which a time or frame of 0 could not, as the clock starts there.
struct Waiter : Behaviour {
    std::vector<std::string> steps;
    double resumedAt = -1;
    int64_t resumedFrame = -1;
    Sequence OneSecond() {
        steps.push_back("before");
        co_await Seconds(1);
        resumedAt = world().time().time;
        resumedFrame = world().time().frameCount;
        steps.push_back("after");
    }
    Sequence Child() {
        steps.push_back("child");
        co_await Seconds(0.5);
        steps.push_back("child done");
    }
    Sequence Parent() {
        steps.push_back("parent");
        co_await Child();
        steps.push_back("parent done");
    }
    // Never ends by itself; it adds one tick a frame, so the size of steps tells how many frames
    // it ran.
    Sequence Forever() {
        for (;;) {
            co_await NextFrame();
            steps.push_back("tick");
        }
    }
    // The first wait moves the fault out of the starting call and into a later frame, where the
    // world has to deal with it. Using the empty reference throws, so the last step is never
    // reached.
    Sequence Broken() {
        co_await NextFrame();
        ObjectRef nothing;
        nothing->SetActive(true);
        steps.push_back("unreachable");
    }
    // Only OneSecond can be started by name; the others are started from the Sequence object that
    // calling them returns.
    static void Describe(Type<Waiter>& t) { t.sequence("OneSecond", &Waiter::OneSecond); }
};

// No frame is run here, so "before" can only come from the starting call itself.
TEST(Sequence, RunsToItsFirstWaitWithinTheStartingCall) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    b.StartSequence(b.OneSecond());
    EXPECT_THAT(b.steps, ::testing::ElementsAre("before"));
}

// A wait of one second started at time t resumes on the first frame at or after t + 1.
struct WaitCase {
    float dt;
    double expectedTime;
};
class OneSecondWait : public ::testing::TestWithParam<WaitCase> {};

// Steps of 0.3 give frames at 0.3, 0.6, 0.9 and 1.2, so the wait ends at 1.2. Steps of 0.25 land
// on 1.0 exactly. Sixty steps of 1/60 must count as one second in spite of rounding: one frame
// late would be about 1.017, far outside the tolerance.
TEST_P(OneSecondWait, ResumesOnTheFirstFrameAtOrAfterOneSecond) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    b.StartSequence("OneSecond");  // by its name, at time 0
    w.Run(3.0, GetParam().dt);
    EXPECT_NEAR(b.resumedAt, GetParam().expectedTime, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, OneSecondWait,
                         ::testing::Values(WaitCase{0.02f, 1.0}, WaitCase{1.f / 60.f, 1.0},
                                           WaitCase{0.3f, 1.2}, WaitCase{0.25f, 1.0}));

TEST(Sequence, AwaitingAnotherSequenceRunsItAtOnceAndContinuesWhenItEnds) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    b.StartSequence(b.Parent());
    EXPECT_THAT(b.steps, ::testing::ElementsAre("parent", "child"));
    // Stops just short of the child's half second. The next 0.02 reaches it, and the parent goes
    // on in that same run without a further wait.
    w.Run(0.48);
    EXPECT_EQ(b.steps.size(), 2u);
    w.Run(0.02);
    EXPECT_THAT(b.steps, ::testing::ElementsAre("parent", "child", "child done", "parent done"));
}

TEST(Sequence, EndsWithItsObjectButKeepsRunningWhileItIsInactive) {
    World w;
    auto& o = w.CreateObject("a");
    auto& b = o.AddComponent<Waiter>();
    b.StartSequence(b.Forever());
    o.SetActive(false);
    // The starting call adds no tick, as Forever waits first, so three frames give three steps.
    w.RunFrames(3);
    EXPECT_EQ(b.steps.size(), 3u) << "an inactive object's sequence goes on";
    EXPECT_EQ(w.sequences().running(), 1u);
    w.Destroy(o);
    w.RunFrames(3);
    EXPECT_EQ(w.sequences().running(), 0u);
}

TEST(Sequence, StopAllEndsTheBehavioursSequences) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    b.StartSequence(b.Forever());
    w.RunFrames(2);
    // Two ticks were recorded before the stop, and the two frames after it must add none.
    b.StopAllSequences();
    w.RunFrames(2);
    EXPECT_EQ(b.steps.size(), 2u);
}

TEST(Sequence, AFaultEndsTheSequenceWithOneLogLine) {
    World w;
    auto& b = w.CreateObject("Zombie").AddComponent<Waiter>();
    b.StartSequence(b.Broken());
    // More frames than the fault needs, so a sequence that was resumed or reported again would add
    // a second line.
    w.RunFrames(3);
    EXPECT_THAT(
        w.log().lines(),
        ::testing::ElementsAre(::testing::StartsWith("scene fault: Zombie: Waiter.sequence:")));
    EXPECT_EQ(w.sequences().running(), 0u);
}

// Once the first round of sequences has ended, later rounds run in the same frames: the
// pool makes no new block however many rounds follow, and every ended frame comes back.
TEST(Sequence, StartsAfterTheFirstRoundReuseTheEndedFrames) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    auto round = [&] {
        // Odd i starts ten OneSecond and even i ten Parent, each of which also starts a Child.
        // Running 1.1 seconds outlasts the longest wait, so a round is over before the next
        // begins.
        for (int i = 0; i < 20; ++i) b.StartSequence(i % 2 ? b.OneSecond() : b.Parent());
        w.Run(1.1);
    };
    round();
    // The pool's counts are static and may include sequences of earlier tests, so they are
    // compared with their values after round one and not with fixed numbers.
    const size_t made = SequenceFrames::made();
    const size_t spare = SequenceFrames::spare();
    for (int r = 0; r < 5; ++r) round();
    EXPECT_EQ(SequenceFrames::made(), made);
    EXPECT_EQ(SequenceFrames::spare(), spare);
    EXPECT_EQ(w.sequences().running(), 0u);
    // Six rounds in all. OneSecond adds 2 steps and Parent with its Child adds 4, so a round adds
    // 20 + 40 = 60 and the total is 360.
    EXPECT_EQ(b.steps.size(), 6u * (10 * 2 + 10 * 4));
}

TEST(Sequence, AnUnknownNameIsASceneFault) {
    World w;
    auto& b = w.CreateObject("a").AddComponent<Waiter>();
    // The fault goes straight to the caller, since the start is made outside the world's frame.
    EXPECT_THROW(b.StartSequence("NoSuchSequence"), SceneFault);
}

}  // namespace
