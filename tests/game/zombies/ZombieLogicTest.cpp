// The chase: gaits by kind and pose, the target refresh, and the turn to the decoy point.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "ZombieWorld.h"

using namespace zombietest;

namespace {

struct GaitCase {
    const char* name;
    bool sledgeHammer, bottle;
    int pose;
    const char* clip;  // "" when no gait clip plays
    float footstep;    // interval in seconds; 0 when no footstep sounds
    float speed, acceleration;
    bool voice;
};

// Speeds left unchanged show as the agent's preset 3.3 and 7.7.
const GaitCase kGaits[] = {
    {"WalkPlain", false, false, 0, "Walk", 0.7f, 1.5f, 8, true},
    {"WalkBottle", false, true, 0, "WalkBottle", 0.7f, 1.5f, 8, true},
    {"WalkSledge", true, false, 0, "WalkAxe", 0.7f, 1.5f, 8, true},
    {"WalkBoth", true, true, 0, "", 0.7f, 1.5f, 8, true},
    {"RunPlain", false, false, 1, "Run", 0.3f, 6, 10, false},
    {"RunBottle", false, true, 1, "RunBottle", 0.3f, 6, 10, false},
    {"RunSledge", true, false, 1, "WalkAxe", 0.7f, 5, 10, false},
    {"RunBoth", true, true, 1, "", 0, 3.3f, 7.7f, false},
    {"PoseTwo", false, false, 2, "", 0, 3.3f, 7.7f, false},
};

class Gaits : public ::testing::TestWithParam<GaitCase> {};

TEST_P(Gaits, SetClipSpeedFootstepsAndVoiceByKindAndPose) {
    const GaitCase& c = GetParam();
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 40});
    Zombie z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.logic->SledgeHammer = c.sledgeHammer;
        z.logic->Bottle = c.bottle;
        z.logic->IDPose = c.pose;
        z.agent->speed = 3.3f;
        z.agent->acceleration = 7.7f;
    });
    w.world.Run(1.5);  // the pose is not redrawn before 2 s

    EXPECT_EQ(z.logic->IDPose, c.pose);
    EXPECT_FLOAT_EQ(z.agent->speed, c.speed);
    EXPECT_FLOAT_EQ(z.agent->acceleration, c.acceleration);
    for (const char* clip : {"Walk", "WalkAxe", "WalkBottle", "Run", "RunBottle"})
        EXPECT_EQ(z.anim->IsPlaying(clip), std::string(clip) == c.clip) << clip;
    std::vector<double> steps;
    for (const Played& p : w.sounds)
        if (p.clip == "foot") {
            EXPECT_EQ(p.source, Source::Zombie);
            EXPECT_FLOAT_EQ(p.gain, 1);
            steps.push_back(p.time);
        }
    if (c.footstep == 0) {
        EXPECT_TRUE(steps.empty());
    } else {
        ASSERT_GE(steps.size(), 2u);
        EXPECT_NEAR(steps[1] - steps[0], c.footstep, 0.025);
    }
    EXPECT_EQ(z.logic->walkingVoice, c.voice);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Gaits, ::testing::ValuesIn(kGaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieChase, GroansOnlyAfterItsFirstWalk) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 80});
    Zombie z = w.AddZombie({0, 0, 0}, [](Zombie& z) { z.logic->IDPose = 1; });
    w.world.Run(1.9);  // runs only: no pose redraw yet
    EXPECT_FALSE(z.logic->walkingVoice);

    z.logic->IDPose = 0;
    w.world.RunFrames(1);
    ASSERT_TRUE(z.logic->walkingVoice);
    const double walked = w.world.time().time;
    w.world.Run(4.2);
    std::vector<Played> groans;
    for (const Played& p : w.sounds) {
        if (p.clip.rfind("groan", 0) != 0) continue;
        EXPECT_GT(p.time, walked);
        groans.push_back(p);
    }
    ASSERT_FALSE(groans.empty());
    EXPECT_GE(groans[0].time - walked, 2 - 0.03);
    EXPECT_LE(groans[0].time - walked, 4 + 0.03);
    EXPECT_TRUE(groans[0].loop);
    EXPECT_FLOAT_EQ(groans[0].gain, 0.45f);
}

TEST(ZombieChase, RefindsTargetsForOneFrameAfterTheChasedRigIsDestroyed) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 30});
    engine::GameObject& other = w.world.CreateObject("FirstPersonPlayer");
    other.SetTag("Player");
    other.transform().SetPosition({20, 0, 0});
    Zombie z = w.AddZombie({0, 0, 0});
    w.world.RunFrames(3);
    ASSERT_EQ(z.logic->target.size(), 2u);
    ASSERT_EQ(z.logic->target[0], w.player);
    EXPECT_NEAR(z.logic->distance(),
                glm::distance(w.player->transform().position(), z.object->transform().position()),
                0.2f);

    // The rig not in use goes, as the controller does on start; its camera goes with it.
    w.world.DestroyImmediate(*w.player);
    engine::GameObject& camera = w.world.CreateObject("Main Camera", &other.transform());
    const float before = z.logic->distance();
    w.world.RunFrames(1);
    ASSERT_EQ(z.logic->target.size(), 1u);
    EXPECT_EQ(z.logic->target[0], &other);
    EXPECT_EQ(z.logic->MainCam, &camera);
    EXPECT_EQ(z.shake->Cam, &camera);
    EXPECT_FLOAT_EQ(z.logic->distance(), before);  // nothing else ran that frame

    w.world.RunFrames(1);
    EXPECT_NEAR(z.logic->distance(),
                glm::distance(other.transform().position(), z.object->transform().position()),
                0.2f);
}

TEST(ZombieChase, TurnsToTheDecoyWhenThePlayerDiesAndStrikesThereWithoutShaking) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 30});
    w.fake->transform().SetPosition({3, 0, 0});
    Zombie z = w.AddZombie({0, 0, 0});
    w.world.RunFrames(5);
    EXPECT_FALSE(z.logic->playerDead());
    EXPECT_GT(z.logic->distance(), 20);

    w.health->healthCount = 0;
    w.world.RunFrames(1);
    EXPECT_TRUE(z.logic->playerDead());
    EXPECT_NEAR(z.logic->distance(),
                glm::distance(w.fake->transform().position(), z.object->transform().position()),
                0.15f);  // measured before the agent's move of the frame
    EXPECT_NEAR(glm::distance(z.agent->destination(), w.fake->transform().position()), 0, 0.3f);

    // At the decoy it strikes the empty air: swings sound, the camera stays still.
    const double died = w.world.time().time;
    for (int f = 0; f < 300; ++f) {
        w.world.RunFrames(1);
        EXPECT_FALSE(ShookThisFrame(z)) << "frame " << f;
    }
    int swooshes = 0;
    for (const Played& p : w.SoundsSince(died)) swooshes += p.clip.rfind("swoosh", 0) == 0;
    EXPECT_GE(swooshes, 3);

    // Death is final: a health count that rises again does not bring the shakes back.
    w.health->healthCount = 1;
    w.world.RunFrames(1);
    EXPECT_TRUE(z.logic->playerDead());
}

struct FlagCase {
    const char* name;
    float playerAt;  // the player's distance at the start
    bool randomMoves, stopped, handItem;
    bool chases, strikes, walks;
};

// A zombie near the player, with the flags that cut the chase short. The strike reach of
// 5 units includes its edge: a zombie there strikes without a step.
const FlagCase kFlags[] = {
    {"Plain", 4, true, false, false, true, true, false},
    {"AtTheEdgeOfReach", 5, true, false, false, true, true, false},
    {"JustOutOfReach", 5.5f, true, false, false, true, true, true},
    {"RandomMovesClear", 4, false, false, false, true, false, false},
    {"HandItem", 4, true, false, true, true, false, false},
    {"Stopped", 4, true, true, false, false, false, false},
};

class ChaseFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ChaseFlags, DecideWhetherTheZombieFollowsAndStrikes) {
    const FlagCase& c = GetParam();
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0.2f, c.playerAt});  // level with the standing agent
    Zombie z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.logic->RandomMoves = c.randomMoves;
        z.logic->Stopped = c.stopped;
        z.logic->HandItem = c.handItem;
    });
    bool walked = false;
    for (int f = 0; f < 150; ++f) {
        w.world.Tick(0.02f);
        walked = walked || z.anim->IsPlaying("Walk") || z.anim->IsPlaying("Run");
    }
    EXPECT_EQ(walked, c.walks);
    EXPECT_EQ(z.logic->distance() > 0, c.chases);
    EXPECT_EQ(z.agent->hasPath() || z.agent->pathPending(), c.chases);
    EXPECT_EQ(!z.logic->Waiting, c.strikes);
    if (!c.strikes) {
        EXPECT_TRUE(w.sounds.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, ChaseFlags, ::testing::ValuesIn(kFlags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieChase, EpilepticZombieTwitchesItsUpperBody) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 40});
    Zombie z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.logic->Epileptic = true;
        z.logic->upperBody = &w.world.CreateObject("Spine", &z.object->transform());
    });
    w.world.Run(1);
    engine::AnimationState* hit = z.anim->State("Hit");
    EXPECT_TRUE(hit->enabled);
    EXPECT_EQ(hit->layer, 5);
    EXPECT_TRUE(z.anim->IsPlaying("Walk") || z.anim->IsPlaying("Run"));  // the legs go on
}

}  // namespace
