// Checked invariants: a broken one stops a checked build at once and costs a release build
// nothing, not even the condition's evaluation.
#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "engine/core/Ref.h"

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

}  // namespace
