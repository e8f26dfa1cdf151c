// The final boss: its slam cycle on a timeline, the approach when the scene frees it, its
// death with the end-game message, the hammer's ground burst and the smooth aim.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "ZombieWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Types.h"
#include "game/zombies/BigZombieHammerHit.h"
#include "game/zombies/FinalBoss.h"
#include "game/zombies/FinalBossLife.h"
#include "game/zombies/SmoothLookAT.h"

using namespace zombietest;

namespace {

constexpr float kFrame = 0.02f;

struct Boss {
    Zombie z;
    game::SmoothLookAT* look;
    game::SmoothLookAT* head;
    engine::GameObject* endGame;
};

// The boss as the level has it: a sledgehammer zombie with BigZombie set on both components,
// its aims switched off until it stands, and the rig's objectives panel with the message.
Boss AddBoss(ZombieWorld& w, const std::function<void(Zombie&)>& configure = {}) {
    Boss b{};
    engine::GameObject& objectives = w.world.CreateObject("Objectives");
    b.endGame = &w.world.CreateObject("EndGame", &objectives.transform());
    b.endGame->SetActive(false);
    b.z = w.AddZombie({0, 0, 0}, [&](Zombie& z) {
        z.logic->BigZombie = true;
        z.logic->SledgeHammer = true;
        z.logic->target = {w.player};
        z.life->BigZombie = true;
        z.object->GetComponent<engine::AudioSource>()->clip = Sound("bossfoot");
        for (auto* holder : {&b.look, &b.head}) {
            engine::GameObject& o = w.world.CreateObject("Holder", &z.object->transform());
            *holder = &o.AddComponent<game::SmoothLookAT>();
            (*holder)->SetEnabled(false);
            (holder == &b.look ? z.logic->LookHolder : z.logic->HeadHolder) = &o;
        }
        z.object->AddComponent<game::FinalBossLife>();
        if (configure) configure(z);
    });
    return b;
}

struct Timeline {
    std::vector<double> roars, shakes;
};

// Runs until `until`, noting when the boss roars (a voice at full volume on its own source)
// and when a shake of its camera starts.
void Follow(ZombieWorld& w, const Zombie& z, double until, Timeline* t) {
    size_t heard = w.sounds.size();
    bool shaking = z.shake->ShakeIntensity > 0;
    while (w.world.time().time + 1e-6 < until) {
        w.world.Tick(kFrame);
        for (; heard < w.sounds.size(); ++heard) {
            const Played& p = w.sounds[heard];
            if (p.source == Source::Zombie && p.gain == 1 && p.clip != "bossfoot")
                t->roars.push_back(p.time);
        }
        const bool now = z.shake->ShakeIntensity > 0;
        if (now && !shaking) t->shakes.push_back(w.world.time().time);
        shaking = now;
    }
}

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    // Within two frames: timers that add up frame times may need one frame more.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.045) << what << i;
}

// The boss stands in its first frame (nothing measured its distance), turns its aims on and
// goes to "Idle2"; then every 10.9 s it roars and swings at 5 s and shakes the camera at
// 8 s, with its own strength. Once the player is dead it goes on without shaking.
TEST(Boss, SlamCycleRunsEveryTenPointNineSeconds) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 30});
    Boss b = AddBoss(w);
    w.world.Tick(kFrame);
    EXPECT_TRUE(b.z.logic->Stopped);
    EXPECT_TRUE(b.look->enabled());
    EXPECT_TRUE(b.head->enabled());
    EXPECT_EQ(w.world.log().Count("this should run"), 1u);
    w.world.Tick(kFrame);
    EXPECT_FALSE(b.z.agent->enabled());
    EXPECT_TRUE(b.z.logic->changeStand);
    EXPECT_TRUE(b.z.logic->resetShake);
    EXPECT_TRUE(b.z.anim->IsPlaying("Idle2"));
    EXPECT_FLOAT_EQ(b.z.anim->RequireState("Idle2").speed, 0.2f);

    Timeline t;
    Follow(w, b.z, 12, &t);
    EXPECT_FLOAT_EQ(b.z.anim->RequireState("AttackAxe").speed, 0.2f);
    EXPECT_FLOAT_EQ(b.z.shake->SetDensity, 0.2f);
    EXPECT_FLOAT_EQ(b.z.shake->SetDecay, 0.01f);
    w.health->healthCount = 0;
    Follow(w, b.z, 24, &t);
    // The cycle runs from the second frame (0.02 s) and starts again at 10.92 s.
    ExpectTimes(t.roars, {5.02, 15.92}, "roar ");
    ExpectTimes(t.shakes, {8.02}, "shake ");
    EXPECT_EQ(w.world.log().Count("this should run"), 1u);
}

// Freed by the scene, the boss walks in on a slowed "WalkAxe" with a heavy footstep and a
// shake every 2.8 s (no shake once the player is dead), until what it chases is within 1045.
TEST(Boss, FreedBossWalksInWithHeavyStepsUntilInReach) {
    ZombieWorld w;
    engine::GameObject& far = w.world.CreateObject("Far");
    far.transform().SetPosition({2000, 0, 0});
    w.fake->transform().SetPosition({0, 0, 3000});
    Boss b = AddBoss(w, [&](Zombie& z) {
        z.logic->target = {&far};
        z.logic->free = true;
        z.logic->RandomMoves = false;  // the boss has no gaits of its own
    });
    Timeline t;
    Follow(w, b.z, 6, &t);
    EXPECT_FALSE(b.z.logic->Stopped);
    EXPECT_FLOAT_EQ(b.z.agent->speed, 10);
    EXPECT_FLOAT_EQ(b.z.agent->acceleration, 8);
    EXPECT_FLOAT_EQ(b.z.anim->RequireState("WalkAxe").speed, 0.25f);
    EXPECT_TRUE(b.z.anim->IsPlaying("WalkAxe"));
    EXPECT_EQ(w.world.log().Count("this should run"), 300u);
    w.health->healthCount = 0;
    Follow(w, b.z, 9, &t);
    ExpectTimes(t.shakes, {2.8, 5.6}, "shake ");
    int steps = 0;
    for (const Played& p : w.sounds) steps += p.clip == "bossfoot";
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(b.look->enabled());

    // After the player's death the boss measures to the decoy point.
    far.transform().SetPosition(b.z.object->transform().position());
    w.world.RunFrames(2);
    EXPECT_FALSE(b.z.logic->Stopped);
    w.fake->transform().SetPosition(b.z.object->transform().position() + glm::vec3(0, 0, 1040));
    w.world.Tick(kFrame);
    EXPECT_TRUE(b.z.logic->Stopped);
    EXPECT_TRUE(b.look->enabled());
    EXPECT_TRUE(b.head->enabled());
}

// Ten hits of 10 kill the boss without a flinch; it falls with "Death01" and the end-game
// message comes back every frame until the body goes a little over 5 s later.
TEST(Boss, TenthHitKillsAndTheEndGameMessageHoldsUntilTheBodyGoes) {
    ZombieWorld w;
    Boss b = AddBoss(w);
    const engine::ObjectRef body = b.z.object;
    w.world.RunFrames(3);
    EXPECT_TRUE(w.world.log().Contains("Objectives (GameObject)"));
    EXPECT_TRUE(w.world.log().Contains("EndGame (GameObject)"));
    for (int hit = 1; hit <= 10; ++hit) {
        b.z.logic->life -= 10;
        b.z.life->receive = true;
        w.world.Tick(kFrame);
        EXPECT_FALSE(b.z.anim->IsPlaying("Hit")) << hit;
        EXPECT_EQ(b.z.logic->Dead, hit == 10) << hit;
    }
    EXPECT_TRUE(b.z.anim->IsPlaying("Death01"));
    EXPECT_TRUE(b.endGame->activeSelf());
    const size_t said = w.world.log().Count("end game");
    EXPECT_GE(said, 1u);
    b.endGame->SetActive(false);
    w.world.Tick(kFrame);
    EXPECT_TRUE(b.endGame->activeSelf());
    EXPECT_EQ(w.world.log().Count("end game"), said + 1);
    w.world.Run(5.2, kFrame);
    EXPECT_FALSE(body);
    const size_t last = w.world.log().Count("end game");
    w.world.RunFrames(5);
    EXPECT_EQ(w.world.log().Count("end game"), last);
    EXPECT_GE(last, 250u);
}

// A boss killed while it walks in or while it stands and slams stays down: it falls in
// "Death01" and nothing takes over, its agent keeps speed 0, and no footstep, roar, swing or
// shake follows.
TEST(Boss, KilledBossStaysDownWhetherWalkingOrSlamming) {
    for (const bool walking : {true, false}) {
        SCOPED_TRACE(walking ? "walking" : "slamming");
        ZombieWorld w;
        engine::GameObject& far = w.world.CreateObject("Far");
        far.transform().SetPosition({2000, 0, 0});
        Boss b = AddBoss(w, [&](Zombie& z) {
            if (!walking) return;
            z.logic->target = {&far};
            z.logic->free = true;
            z.logic->RandomMoves = false;
        });
        // Walking, it is between two footsteps; slamming, the roar is a second away.
        w.world.Run(walking ? 2.0 : 4.0, kFrame);
        ASSERT_EQ(b.z.logic->Stopped, !walking);
        const size_t ran = w.world.log().Count("this should run");
        const size_t heard = w.sounds.size();
        b.z.logic->life = 0;
        w.world.Tick(kFrame);
        ASSERT_TRUE(b.z.logic->Dead);
        EXPECT_TRUE(b.z.anim->IsPlaying("Death01"));
        const size_t cries = w.sounds.size();
        EXPECT_EQ(cries, heard + 1) << "the death cry alone";
        Timeline t;
        Follow(w, b.z, w.world.time().time + 3.5, &t);
        EXPECT_TRUE(t.roars.empty());
        EXPECT_TRUE(t.shakes.empty());
        EXPECT_EQ(w.sounds.size(), cries);
        EXPECT_EQ(w.world.log().Count("this should run"), ran);
        EXPECT_FLOAT_EQ(b.z.agent->speed, 0);
        // Nothing took over from the fall.
        EXPECT_FALSE(b.z.anim->IsPlaying("WalkAxe"));
        EXPECT_FALSE(b.z.anim->IsPlaying("AttackAxe"));
        EXPECT_FALSE(b.z.anim->IsPlaying("Idle2"));
    }
}

// A panel the player closed before the boss came is found through the level controller and
// opened again with the message, so that the message shows.
TEST(Boss, EndGameOpensAClosedObjectivesPanel) {
    ZombieWorld w;
    Boss b = AddBoss(w);
    engine::GameObject& panel = b.endGame->transform().parent()->gameObject();
    w.stage->GetComponent<game::StageManager>()->Objectives = &panel;
    panel.SetActive(false);
    w.world.RunFrames(2);
    EXPECT_EQ(w.world.log().Count("scene fault"), 0u);
    b.z.logic->life = 0;
    w.world.Tick(kFrame);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(b.endGame->activeInHierarchy());
}

// The hammer bursts only on ground tagged "ExplosivePlane", at the hammer's x, the ground's
// z and the fixed height 60.85; the burst removes itself 10 s later.
TEST(Boss, HammerBurstsOnlyOnTheExplosivePlane) {
    engine::World world{4};
    game::RegisterTypes(world.types());
    auto burst = std::make_shared<engine::Template>();
    burst->name = "HammerBurst";
    burst->root = {{"name", "HammerBurst"},
                   {"components", {{{"type", "HammerExpolosionParticles"}}}}};
    engine::GameObject& hammer = world.CreateObject("Hammer");
    hammer.AddComponent<engine::Rigidbody>().isKinematic = true;
    hammer.AddComponent<engine::BoxCollider>().SetTrigger(true);
    hammer.AddComponent<game::BigZombieHammerHit>().myPrefab = engine::TemplateRef(burst);
    hammer.transform().SetPosition({0, 50, 0});
    for (auto [name, tag, at] : {std::tuple{"Wall", "Untagged", glm::vec3(-20, 0, -20)},
                                 std::tuple{"Ground", "ExplosivePlane", glm::vec3(20, 0, 7)}}) {
        engine::GameObject& o = world.CreateObject(name);
        o.SetTag(tag);
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = {4, 1, 4};
        o.AddComponent<engine::Rigidbody>().isKinematic = true;
    }
    auto bursts = [&] {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : world.objects())
            if (o->name() == "HammerBurst") out.push_back(o);
        return out;
    };
    world.RunFrames(2);
    hammer.transform().SetPosition({-19, 0, -21});
    world.RunFrames(2);
    EXPECT_TRUE(world.log().Contains("hammer collided with Wall (BoxCollider)"));
    EXPECT_TRUE(bursts().empty());
    hammer.transform().SetPosition({21, 0.5f, 8});
    world.RunFrames(2);
    EXPECT_TRUE(world.log().Contains("hammer collided with Ground (BoxCollider)"));
    ASSERT_EQ(bursts().size(), 1u);
    const glm::vec3 at = bursts()[0]->transform().position();
    EXPECT_NEAR(at.x, 21, 1e-4);
    EXPECT_NEAR(at.y, 60.85f, 1e-4);
    EXPECT_NEAR(at.z, 7, 1e-4);
    world.Run(9.9, kFrame);
    EXPECT_EQ(bursts().size(), 1u);
    world.Run(0.2, kFrame);
    EXPECT_TRUE(bursts().empty());
}

float AngleTo(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(glm::angle(glm::inverse(a) * b));
}

// At speed 5 and steps of 0.02 s the aim closes 10 % of the remaining angle per step; in boss
// mode it keeps only the heading, 15.05 degrees short of the target's.
TEST(Boss, SmoothLookClosesTenPercentPerStepAndTheBossKeepsOnlyItsHeading) {
    engine::World world;
    engine::GameObject& player = world.CreateObject("Player");
    player.transform().SetPosition({10, 0, 0});
    engine::GameObject& aim = world.CreateObject("Aim");
    auto& look = aim.AddComponent<game::SmoothLookAT>();
    world.Tick(kFrame);
    ASSERT_EQ(look.targetObj.get(), &player);
    const glm::quat goal = engine::LookRotation({1, 0, 0});
    aim.transform().SetRotation(glm::quat(1, 0, 0, 0));
    float before = AngleTo(aim.transform().rotation(), goal);
    for (int step = 0; step < 5; ++step) {
        world.Tick(kFrame);
        const float after = AngleTo(aim.transform().rotation(), goal);
        EXPECT_NEAR(after, before * 0.9f, 1e-2) << step;
        before = after;
    }

    // Boss mode at a factor of 1: the heading at once, and no pitch even for a target above.
    for (float below : {0.f, 20.f}) {
        engine::GameObject& bossAim = world.CreateObject("BossAim");
        bossAim.transform().SetPosition({0, -below, 0});
        auto& boss = bossAim.AddComponent<game::SmoothLookAT>();
        boss.BigZombie = true;
        boss.speed = 50;
        world.RunFrames(2);
        const glm::vec3 forward = bossAim.transform().forward();
        EXPECT_NEAR(forward.y, 0, 1e-4) << below;
        if (below == 0) {
            EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 90 - 15.05f, 1e-2);
        }
    }
}

}  // namespace
