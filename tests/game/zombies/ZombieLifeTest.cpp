// Health and hit reactions: dormancy, where the hit clip's time goes on a hit, death by hits, the
// removal after death, and the animation speeds.
#include <gtest/gtest.h>

#include "ZombieWorld.h"
#include "game/zombies/AnimationSpeeds.h"

using namespace zombietest;

namespace {

// What the gun does to a zombie for one hit.
void Shoot(Zombie& z) {
    z.logic->life -= 10;
    z.life->bullets += 1;
    z.life->receive = true;
}

TEST(ZombieLife, DormantZombieWaitsForItsFirstHitThenReactsBeforeMoving) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 3});
    Zombie z = w.AddZombie({0, 0, 0}, [](Zombie& z) { z.life->FirstAction = true; });
    w.world.Run(5);
    EXPECT_FALSE(z.logic->free);
    EXPECT_TRUE(z.logic->Waiting);  // never struck, however near the player stands
    EXPECT_FALSE(z.kick[0]->activeSelf());
    EXPECT_EQ(Ground(*z.object), glm::vec2(0, 0));
    EXPECT_TRUE(w.sounds.empty());

    Shoot(z);
    w.world.RunFrames(2);
    EXPECT_FALSE(z.life->FirstAction);
    EXPECT_TRUE(z.logic->ActivateActionAfterFirst);
    EXPECT_TRUE(z.anim->IsPlaying("Hit"));
    EXPECT_FALSE(z.logic->free);
    ASSERT_EQ(w.sounds.size(), 2u);  // the roar and the thunder, in either order
    const Played& roar = w.sounds[w.sounds[0].clip == "roar" ? 0 : 1];
    const Played& thunder = w.sounds[w.sounds[0].clip == "roar" ? 1 : 0];
    EXPECT_EQ(roar.clip, "roar");
    EXPECT_EQ(roar.source, Source::Zombie);
    EXPECT_FLOAT_EQ(roar.gain, 0.75f);
    EXPECT_FALSE(roar.loop);
    EXPECT_EQ(thunder.clip, "thunder");
    EXPECT_EQ(thunder.source, Source::Thunder);
    engine::AudioSource& voice = z.object->RequireComponent<engine::AudioSource>();
    EXPECT_FLOAT_EQ(voice.maxDistance, 50);

    // It stands through the reaction, then strikes.
    while (z.anim->IsPlaying("Hit")) {
        EXPECT_EQ(Ground(*z.object), glm::vec2(0, 0));
        w.world.RunFrames(1);
    }
    w.world.RunFrames(2);
    EXPECT_TRUE(z.logic->free);
    EXPECT_TRUE(z.agent->enabled());
    EXPECT_FALSE(z.logic->Waiting);
}

struct HitTimeCase {
    const char* name;
    engine::WrapMode wrap;
    float before;            // the "Hit" clip's time in seconds when the hit is handled
    float afterLo, afterHi;  // its time after the frame
    bool stops;              // the zombie stands and its agent is switched off
};

// A 2 s "Hit" clip, advanced 0.02 s after the reaction sets it.
const HitTimeCase kHitTimes[] = {
    // 0.4 s in is taken as normalized 0.4, plus 0.1 to 0.5: 1.0 to 1.8 s.
    {"PlayingTakesSecondsAsNormalized", engine::WrapMode::Once, 0.4f, 1.02f, 1.82f, true},
    {"PastTheEndReplaysFrom0_3", engine::WrapMode::ClampForever, 2.5f, 0.62f, 0.62f, false},
    {"ExactlyAtTheEndDoesNothing", engine::WrapMode::ClampForever, 2.f, 2.02f, 2.02f, false},
};

class HitTimes : public ::testing::TestWithParam<HitTimeCase> {};

TEST_P(HitTimes, FollowTheHitClipsPosition) {
    const HitTimeCase& c = GetParam();
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 40});
    Zombie z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.anim->AddClip(Clip("Hit", 2, c.wrap));
        z.logic->IDPose = 5;  // no gait clip, so nothing fades the hit out
    });
    w.world.RunFrames(3);
    ASSERT_TRUE(z.logic->free);
    z.anim->Play("Hit");
    z.anim->State("Hit")->time = c.before;
    Shoot(z);
    w.world.RunFrames(1);
    EXPECT_GE(z.anim->State("Hit")->time, c.afterLo - 1e-4f);
    EXPECT_LE(z.anim->State("Hit")->time, c.afterHi + 1e-4f);
    EXPECT_EQ(z.logic->free, !c.stops);
    EXPECT_EQ(z.agent->enabled(), !c.stops);
    EXPECT_TRUE(z.life->endShoot);
    EXPECT_FALSE(z.life->receive);
}

INSTANTIATE_TEST_SUITE_P(Clips, HitTimes, ::testing::ValuesIn(kHitTimes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieLife, TenHitsKillAndSilenceTheZombie) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 40});
    Zombie z = w.AddZombie({0, 0, 0});
    w.world.RunFrames(3);
    for (int hit = 1; hit <= 9; ++hit) {
        Shoot(z);
        w.world.Run(0.1);
        ASSERT_FALSE(z.logic->Dead) << "hit " << hit;
    }
    EXPECT_TRUE(z.life->enabled());
    z.kick[0]->SetActive(true);
    z.object->RequireComponent<engine::AudioSource>().loop = true;  // as a groan leaves it
    Shoot(z);  // the tenth lands while the ninth's reaction plays
    w.world.RunFrames(1);
    EXPECT_FLOAT_EQ(z.logic->life, 0);
    EXPECT_TRUE(z.logic->Dead);
    EXPECT_FALSE(z.logic->free);
    EXPECT_FALSE(z.life->enabled());
    EXPECT_FALSE(z.kick[0]->activeSelf());
    EXPECT_FALSE(z.kick[1]->activeSelf());
    EXPECT_FALSE(z.body->activeSelf());
    EXPECT_FLOAT_EQ(z.agent->speed, 0);
    const char* clips[] = {"Death01", "Death22", "Death11"};
    EXPECT_TRUE(z.anim->IsPlaying(clips[z.logic->DeathRandom()]));
    ASSERT_FALSE(w.sounds.empty());
    EXPECT_EQ(w.sounds.back().clip, "dead");
    EXPECT_EQ(w.sounds.back().source, Source::Zombie);
    EXPECT_FALSE(w.sounds.back().loop);  // the cry plays once
}

TEST(ZombieLife, BelowZeroCountsAsDeadAndTheBossAlwaysFallsTheSameWay) {
    for (int seed = 0; seed < 6; ++seed) {
        ZombieWorld w;
        w.world.random().Seed(uint64_t(seed));
        Zombie z = w.AddZombie({0, 0, 0}, [](Zombie& z) {
            z.logic->BigZombie = true;
            z.logic->Stopped = true;  // already standing: its approach would want its aims
            z.life->BigZombie = true;
        });
        w.world.RunFrames(3);
        Shoot(z);
        w.world.RunFrames(1);
        EXPECT_FLOAT_EQ(z.logic->life, 90);
        EXPECT_FALSE(z.anim->IsPlaying("Hit"));  // the boss shows no hit reaction
        z.logic->life = -30;
        w.world.RunFrames(1);
        EXPECT_TRUE(z.logic->Dead);
        EXPECT_TRUE(z.anim->IsPlaying("Death01"));
    }
}

struct RemovalCase {
    float dt;
    int framesAfterDeath;  // the frame of death counts its time too
};

class Removal : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(Removal, OnTheFirstFrameAfterMoreThanFiveSeconds) {
    const RemovalCase c = GetParam();
    ZombieWorld w;
    Zombie z = w.AddZombie({0, 0, 0});
    w.world.RunFrames(3, c.dt);
    const engine::ObjectRef zombie = z.object;
    z.logic->life = 0;
    w.world.RunFrames(1, c.dt);  // the frame of death
    ASSERT_TRUE(z.logic->Dead);
    w.world.RunFrames(c.framesAfterDeath - 1, c.dt);
    EXPECT_TRUE(zombie);
    w.world.RunFrames(1, c.dt);
    EXPECT_FALSE(zombie);
}

// Exact binary frame times: frame n past death finds n x dt accumulated.
INSTANTIATE_TEST_SUITE_P(FrameTimes, Removal,
                         ::testing::Values(RemovalCase{0.25f, 21}, RemovalCase{0.125f, 41},
                                           RemovalCase{1.f / 64, 321}));

TEST(AnimationSpeeds, SlowsTheListedClipsOnly) {
    ZombieWorld w;
    Zombie z = w.AddZombie({0, 0, 0});
    z.object->AddComponent<game::AnimationSpeeds>();
    w.world.RunFrames(1);
    const std::pair<const char*, float> speeds[] = {
        {"Idle", 0.2f},      {"Idle2", 0.2f},   {"Hit", 0.7f},    {"Death01", 0.5f},
        {"AttackAxe", 0.5f}, {"Death22", 0.5f}, {"Death11", 1.f}, {"Walk", 1.f}};
    for (auto [clip, speed] : speeds) EXPECT_FLOAT_EQ(z.anim->State(clip)->speed, speed) << clip;
}

}  // namespace
