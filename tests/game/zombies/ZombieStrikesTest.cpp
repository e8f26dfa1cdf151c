// One strike cycle per kind, followed frame by frame: the strike volumes' windows, the
// sounds with their sources, the camera shakes and the cycle's end.
#include <gtest/gtest.h>

#include <optional>

#include "ZombieWorld.h"

using namespace zombietest;

namespace {

// The frame-by-frame tests tick the world by this fixed step, so 200 frames cover 4 s and a moment
// such as 1.05 s falls between two frames.
constexpr double kFrame = 0.02;
constexpr double kSlack = 0.03;  // a frame and a half

// One expected sound, with `at` counted in seconds from the cycle's start.
struct Sounded {
    double at;
    const char* clip;
    Source source;
};

struct CycleCase {
    const char* name;
    bool sledgeHammer, bottle;
    int attack;
    int pose;          // pose 2 strikes without a strike clip
    const char* clip;  // nullptr: no strike clip plays
    // When each strike volume is active, from the cycle's start; end 0: never active.
    double volumeEnd[2];
    // Listed in the order they play, because the test compares this list with the recorded sounds
    // index by index.
    std::vector<Sounded> sounds;
    std::vector<double> shakes;
    double end;  // when the cycle ends; a swing redrawn to a kick ends a second later
};

const CycleCase kCycles[] = {
    {"PlainSwing",
     false,
     false,
     0,
     0,
     "Attack",
     {1.1, 1.1},
     {{0, "swoosh0", Source::Zombie}, {0.5, "swoosh1", Source::Channel1}},
     {0.5},
     1.1},
    {"PlainKick", false, false, 1, 0, "Kick", {0, 0}, {{0, "swoosh0", Source::Channel2}}, {0}, 1.0},
    // The impact lands 0.7 s before the end of the 2 s swing clip.
    {"SledgeHammer",
     true,
     false,
     0,
     0,
     "AttackAxe",
     {2.8, 2.8},
     {{0.4, "swoosh0", Source::Zombie},
      {0.6, "swoosh1", Source::Zombie},
      {1.3, "impact", Source::Effects}},
     {1.3},
     2.8},
    {"BottleCarrier",
     false,
     true,
     0,
     0,
     "AttackBottle",
     {0, 1.05},
     {{0, "swoosh0", Source::Channel2}},
     {0.5},
     1.05},
    // Pose 2 keeps the swing's volumes, sounds and shakes but plays no clip and keeps its
    // speed.
    {"PoseTwoSwing",
     false,
     false,
     0,
     2,
     nullptr,
     {1.1, 1.1},
     {{0, "swoosh0", Source::Zombie}, {0.5, "swoosh1", Source::Channel1}},
     {0.5},
     1.1},
};

class StrikeCycles : public ::testing::TestWithParam<CycleCase> {};

// A cycle runs from the frame where Waiting turns false to the frame where it turns true again.
// The loop only gathers what happens in between; the comparison with the case's row comes after
// it.
TEST_P(StrikeCycles, OpenVolumesPlaySoundsAndShakeOnTime) {
    const CycleCase& c = GetParam();
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 2});
    Zombie z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.logic->SledgeHammer = c.sledgeHammer;
        z.logic->Bottle = c.bottle;
        z.logic->IDAttack = c.attack;
        z.logic->IDPose = c.pose;
        // A starting speed unlike the 0.5 of a strike with a clip, so the check below can tell a
        // slowed zombie from one left alone.
        z.agent->speed = 3.3f;
    });
    std::optional<double> start, end;
    // Times since the start are never negative, so -1 means the volume was not seen active.
    double volumeFirst[2] = {-1, -1}, volumeLast[2] = {-1, -1};
    std::vector<double> shakes;
    bool redrawnToKick = false;
    for (int f = 0; f < 200 && !end; ++f) {
        w.world.Tick(float(kFrame));
        const double t = w.world.time().time;
        if (!start) {
            // The frame that clears Waiting is time zero. It goes on through the checks below, so
            // a volume, shake or redraw of that same frame is not missed.
            if (z.logic->Waiting) continue;
            start = t;
            EXPECT_FLOAT_EQ(z.agent->speed, c.clip ? 0.5f : 3.3f);
            // Only the expected clip may play. With no clip expected, the null test comes first
            // and no comparison with a null name is made.
            for (const char* clip : {"Attack", "Kick", "AttackAxe", "AttackBottle"})
                EXPECT_EQ(z.anim->IsPlaying(clip), c.clip && std::string(clip) == c.clip) << clip;
        }
        const double since = t - *start;
        for (int i = 0; i < 2; ++i)
            if (z.kick[i]->activeSelf()) {
                if (volumeFirst[i] < 0) volumeFirst[i] = since;
                volumeLast[i] = since;
            }
        // In this fixture a shake lasts one frame, so one request adds one entry.
        if (ShookThisFrame(z)) shakes.push_back(since);
        // A plain swing may turn into a kick at 1.1 s, seen as IDAttack changing from 0 to 1. The
        // window opens half a frame early, at 1.09 s, so that rounding can't shut out the frame at
        // 1.1 s.
        if (c.attack == 0 && !c.sledgeHammer && !c.bottle && since > 1.1 - kFrame / 2 &&
            since < 1.1 + kSlack && z.logic->IDAttack == 1)
            redrawnToKick = true;
        if (z.logic->Waiting) end = since;
    }
    ASSERT_TRUE(start && end);
    // PlainSwing ends near 1.1 s, or near 2.1 s if a kick followed.
    EXPECT_NEAR(*end, c.end + (redrawnToKick ? 1.0 : 0.0), kSlack);
    for (int i = 0; i < 2; ++i) {
        if (c.volumeEnd[i] == 0) {
            EXPECT_LT(volumeFirst[i], 0) << "volume " << i;
            continue;
        }
        EXPECT_NEAR(volumeFirst[i], 0, 1e-9) << "volume " << i;
        // The last active frame lies one step before the closing one: seen last at 1.08 s, the
        // volume closed at 1.10 s. An end of 1.05 s may read as 1.06 s, which the slack allows.
        EXPECT_NEAR(volumeLast[i] + kFrame, c.volumeEnd[i], kSlack) << "volume " << i;
    }
    EXPECT_FALSE(z.kick[0]->activeSelf() || z.kick[1]->activeSelf());

    std::vector<Played> heard;
    // SoundsSince leaves out sounds at exactly the given time, so asking from half a frame earlier
    // keeps those of the starting frame and still drops the frame before. Footsteps are not part
    // of a strike.
    for (const Played& p : w.SoundsSince(*start - kFrame / 2))
        if (p.time <= *start + *end + 1e-6 && p.clip != "foot") heard.push_back(p);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(heard.size(), c.sounds.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].clip, c.sounds[i].clip);
        EXPECT_EQ(heard[i].source, c.sounds[i].source) << heard[i].clip;
        EXPECT_NEAR(heard[i].time - *start, c.sounds[i].at, kSlack) << heard[i].clip;
        EXPECT_FLOAT_EQ(heard[i].gain, 1.5f) << heard[i].clip;
    }
    ASSERT_EQ(shakes.size(), c.shakes.size());
    for (size_t i = 0; i < shakes.size(); ++i) EXPECT_NEAR(shakes[i], c.shakes[i], kSlack);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StrikeCycles, ::testing::ValuesIn(kCycles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StrikeCycles, BothFlagsStartOneEmptyCycleAndNeverStrike) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 2});
    Zombie z = w.AddZombie({0, 0, 0}, [](Zombie& z) {
        z.logic->SledgeHammer = true;
        z.logic->Bottle = true;
        z.agent->speed = 3.3f;
    });
    // Four seconds outlast the longest cycle in the table, 2.8 s, yet Waiting is still false: the
    // cycle began and did not finish. The sound log covers the whole run, while the speed and clip
    // checks see only its last frame.
    w.world.Run(4);
    EXPECT_FALSE(z.logic->Waiting);
    EXPECT_FLOAT_EQ(z.agent->speed, 3.3f);
    EXPECT_TRUE(w.sounds.empty());
    for (const char* clip : {"Attack", "Kick", "AttackAxe", "AttackBottle"})
        EXPECT_FALSE(z.anim->IsPlaying(clip)) << clip;
}

TEST(StrikeCycles, SledgeHammerImpactsOncePerPlayAndRewindsItsSwing) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 2});
    Zombie z = w.AddZombie({0, 0, 0}, [](Zombie& z) { z.logic->SledgeHammer = true; });
    float longest = 0;
    for (int f = 0; f < 400; ++f) {  // 8 s: four plays of the 2 s swing
        w.world.Tick(float(kFrame));
        longest = std::max(longest, z.anim->State("AttackAxe")->time);
    }
    std::vector<double> impacts;
    for (const Played& p : w.sounds)
        if (p.clip == "impact") impacts.push_back(p.time);
    // With the impact 1.3 s into each 2 s play, the four fall near 1.3, 3.3, 5.3 and 7.3 s, all
    // well inside the 8 s.
    ASSERT_EQ(impacts.size(), 4u);
    for (size_t i = 1; i < impacts.size(); ++i) EXPECT_NEAR(impacts[i] - impacts[i - 1], 2, 0.05);
    // A clip time carried on from one play to the next would climb past 2 s. The limit leaves room
    // for one frame of overshoot before the rewind.
    EXPECT_LE(longest, 2 + kFrame + 1e-4);
}

TEST(StrikeCycles, PlainZombieInReachRedrawsItsStrikeEveryCycle) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 2});
    Zombie z = w.AddZombie({0, 0, 0});
    int swings = 0, kicks = 0, cycles = 0;
    // Starts true so that a cycle begun in the very first frame is counted.
    bool wasWaiting = true;
    for (int f = 0; f < 2000; ++f) {
        w.world.Tick(float(kFrame));
        if (wasWaiting && !z.logic->Waiting) {
            ++cycles;
            (z.logic->IDAttack == 0 ? swings : kicks)++;
        }
        wasWaiting = z.logic->Waiting;
        // Kick cycles never open a strike volume.
        if (z.kick[0]->activeSelf()) {
            EXPECT_EQ(z.logic->IDAttack, 0);
        }
    }
    // The run lasts 40 s, so even cycles of 2.1 s, a swing followed by a kick, would fit about 19
    // times.
    EXPECT_GT(cycles, 15);
    EXPECT_GT(swings, 3);
    EXPECT_GT(kicks, 3);
}

}  // namespace
