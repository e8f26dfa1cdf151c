// The human-like bot plays a whole run on each rig from the menu: it picks the menu's middle
// walking speed, reaches the level, fights, is hurt on the way and wins, and the run ends back in
// the menu with no scene fault; the same seed plays the same run again line for line. The level's
// content is tuned so that a player like this wins it: this run says when it no longer does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "WholeRun.h"
#include "game/player/PlayerHealth.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using wholerun::Played;
using wholerun::PlayWhole;

class HumanRun : public testing::TestWithParam<int> {};

TEST_P(HumanRun, FromTheMenuIntoTheLevelToAnEndAndTheSameSeedPlaysItAgain) {
    const int moveMode = GetParam();
    Played first = PlayWhole(3, moveMode, {}, "human");
    if (first.noGl) GTEST_SKIP() << "no GL context here";
    Played second = PlayWhole(3, moveMode, {}, "human");
    const app::AutoplayResult& r = first.result;

    EXPECT_EQ(first.rc, 0) << first.out;
    EXPECT_EQ(r.faults, 0);
    EXPECT_THAT(first.log, Not(Contains(HasSubstr("scene fault"))));
    EXPECT_THAT(first.out, StartsWith("autoplay: bot=human seconds="));
    EXPECT_THAT(first.out, HasSubstr(" lowest=" + std::to_string(r.lowest) + " "));

    // The menu's middle speed, on the rig asked for.
    EXPECT_THAT(r.clicked, Contains(moveMode == 2 ? "JoystickButton" : "GazeButton"));
    EXPECT_THAT(r.clicked, Contains("Normal"));
    EXPECT_THAT(r.clicked, Not(Contains("Fast")));
    // The level, played: the panel read and closed, the zombies out and some of them shot.
    ASSERT_GT(r.levelAt, r.goAt);
    EXPECT_GT(r.closedAt, r.levelAt);
    EXPECT_GT(r.releasedAt, r.closedAt);
    EXPECT_GT(r.kills, 5);
    EXPECT_LT(r.lowest, game::PlayerHealth::kStartHealth) << "never hurt: " << first.out;
    EXPECT_LE(r.lowest, r.health);
    // It wins, and ends back in the menu.
    EXPECT_TRUE(r.won) << first.out;
    EXPECT_FALSE(r.down) << first.out;
    EXPECT_EQ(r.scene, "start");

    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.log, second.log);
}

INSTANTIATE_TEST_SUITE_P(Rigs, HumanRun, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& i) {
                             return i.param == 1 ? std::string("Gaze") : std::string("Joystick");
                         });

}  // namespace
