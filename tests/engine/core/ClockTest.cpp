// The monotonic clock and the frame clock that measures a window's frames with it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Clock.h"

using namespace engine;

namespace {

TEST(Clock, NeverRunsBackward) {
    int64_t last = MonotonicNanoseconds();
    for (int i = 0; i < 10000; ++i) {
        const int64_t now = MonotonicNanoseconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Clock, EachLapMeasuresOnlyTheTimeSinceTheLastOne) {
    const int64_t before = MonotonicNanoseconds();
    FrameClock clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double first = clock.Lap();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double second = clock.Lap();
    const double whole = double(MonotonicNanoseconds() - before) * 1e-9;
    EXPECT_GE(first, 0.020);
    EXPECT_GE(second, 0.020);
    // Laps split the time between them: together they are never more than the whole.
    EXPECT_LE(first + second, whole + 1e-6);
}

}  // namespace
