// The bottle throwers: the standing and the running cycle on a timeline, the spawners'
// throws, and the flying bottle's burst.
#include <gtest/gtest.h>

#include <memory>

#include "ZombieWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/Types.h"
#include "game/zombies/BottleExplosion.h"
#include "game/zombies/BottleSpawner.h"

using namespace zombietest;

namespace {

constexpr float kFrame = 0.02f;

// A thrower with a bottle in its hand and an upper body for the running throw.
Zombie Thrower(ZombieWorld& w, bool standing, glm::vec3 at) {
    return w.AddZombie(at, [&](Zombie& z) {
        z.logic->BottleStanding = true;
        z.logic->Stopped = standing;
        engine::GameObject& spine = w.world.CreateObject("Spine", &z.object->transform());
        engine::GameObject& bottle = w.world.CreateObject("BottleMesh", &spine.transform());
        z.logic->upperBody = &spine;
        z.logic->BottleMesh = &bottle;
    });
}

// Which of two clips the last cross-fade went to: the one gaining weight.
const char* Leading(engine::Animation& anim, const char* a, const char* b) {
    return anim.RequireState(a).weight > anim.RequireState(b).weight ? a : b;
}

// Runs the world until `time` (game time), a frame at a time.
void RunTo(engine::World& world, double time) {
    while (world.time().time + 1e-6 < time) world.Tick(kFrame);
}

// From a fresh start: "Idle2" at once, the bottle in the hand at 3 s, the throw at 5 s, the
// bottle away at 5.2 s, "Idle2" again at 5.6 s, and so on; the thrower never moves.
TEST(Throwers, StandingThrowerThrowsEveryFivePointSixSeconds) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 20});
    Zombie z = Thrower(w, true, {0, 0, 0});
    z.logic->BottleMesh->SetActive(false);
    w.world.RunFrames(3);
    EXPECT_TRUE(z.logic->changeStand);
    struct Mark {
        double at;
        bool bottle;
        const char* clip;
    };
    const Mark marks[] = {
        {2.9, false, "Idle2"},        {3.1, true, "Idle2"},         {5.1, true, "Idle2"},
        {5.3, false, "AttackBottle"}, {5.5, false, "AttackBottle"}, {5.9, false, "Idle2"},
        {8.5, false, "Idle2"},        {8.7, true, "Idle2"},         {10.9, false, "AttackBottle"}};
    const glm::vec2 stand = Ground(*z.object);
    for (const Mark& m : marks) {
        RunTo(w.world, m.at + 0.04);  // the cycle runs from the second frame; it restarts at 5.62
        EXPECT_EQ(z.logic->BottleMesh->activeSelf(), m.bottle) << "at " << m.at;
        EXPECT_STREQ(Leading(*z.anim, "Idle2", "AttackBottle"), m.clip) << "at " << m.at;
    }
    EXPECT_EQ(Ground(*z.object), stand);
}

// A hit holds the standing thrower's timer through its reaction; the cycle then goes on
// from where it stopped.
TEST(Throwers, HitReactionHoldsTheStandingCycle) {
    ZombieWorld w;
    Zombie z = Thrower(w, true, {0, 0, 0});
    RunTo(w.world, 4);
    const float held = z.logic->ThrowBottleTime;
    z.life->receive = true;
    w.world.RunFrames(2);
    ASSERT_FALSE(z.logic->free);
    const float during = z.logic->ThrowBottleTime;
    EXPECT_NEAR(during, held, 2 * kFrame);
    w.world.Run(0.4, kFrame);
    EXPECT_FLOAT_EQ(z.logic->ThrowBottleTime, during);
    w.world.Run(1.5, kFrame);
    EXPECT_TRUE(z.logic->free);
    EXPECT_GT(z.logic->ThrowBottleTime, during);
}

// A running thrower in reach of the player never strikes: it runs at speed 6 with its throw
// over the upper body every 2 s and a footstep every 0.3 s.
TEST(Throwers, RunningThrowerRunsAndThrowsInsteadOfStriking) {
    ZombieWorld w;
    w.player->transform().SetPosition({0, 0, 2});
    Zombie z = Thrower(w, false, {0, 0, 0});
    w.world.RunFrames(2);
    EXPECT_EQ(z.anim->RequireState("AttackBottle").layer, 5);
    const double start = w.world.time().time;
    int hidden = 0, shown = 0;
    bool wasShown = z.logic->BottleMesh->activeSelf();
    for (int f = 0; f < 290; ++f) {  // 5.8 s
        w.world.Tick(kFrame);
        EXPECT_TRUE(z.logic->Waiting);
        EXPECT_FALSE(z.kick[0]->activeSelf());
        EXPECT_FLOAT_EQ(z.agent->speed, 6);
        const bool shows = z.logic->BottleMesh->activeSelf();
        hidden += wasShown && !shows;
        shown += !wasShown && shows;
        wasShown = shows;
    }
    EXPECT_EQ(hidden, 3);  // at 1.7, 3.7 and 5.7 s
    EXPECT_EQ(shown, 2);   // at 2 and 4 s
    EXPECT_TRUE(z.anim->IsPlaying("Run"));
    int steps = 0;
    for (const Played& p : w.SoundsSince(start)) steps += p.clip == "foot";
    EXPECT_GE(steps, 18);  // one each 0.3 s, give or take the frame that rounds it
    EXPECT_LE(steps, 20);
}

// The throw position and push of the spawners, and the bottle that bursts only on volumes
// tagged "Explosions".
struct BottleWorld {
    engine::World world{5};
    engine::TemplateRef bottle, glass;

    BottleWorld() {
        game::RegisterTypes(world.types());
        glass = Made("Glass", {{"name", "Glass"}});
        bottle = Made("Bottle", {{"name", "Bottle"},
                                 {"components",
                                  {{{"type", "Rigidbody"}, {"useGravity", false}},
                                   {{"type", "SphereCollider"}, {"radius", 0.1}},
                                   {{"type", "BottleExplosion"}}}}});
    }
    static engine::TemplateRef Made(const std::string& name, nlohmann::json root) {
        auto t = std::make_shared<engine::Template>();
        t->name = name;
        t->root = std::move(root);
        return engine::TemplateRef(t);
    }
    std::vector<engine::GameObject*> Named(const std::string& name) const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : world.objects())
            if (o->name() == name) out.push_back(o);
        return out;
    }
    game::BottleSpawner& Spawner(bool repeating) {
        engine::GameObject& o = world.CreateObject("BottleSpawner");
        o.transform().SetPosition({0, 5, 0});
        o.transform().SetEulerAngles({0, 90, 0});  // forward is +x
        auto& s = o.AddComponent<game::BottleSpawner>();
        s.BottlePref = bottle;
        s.OnZombie = repeating;
        s.MaxTimeSpawn = 0.99f;
        s.speed = 50;
        return s;
    }
};

TEST(Throwers, SingleSpawnerThrowsOnceWithItsForceAndGoes) {
    BottleWorld b;
    b.Spawner(false);
    b.world.Run(0.98, kFrame);
    EXPECT_TRUE(b.Named("Bottle").empty());
    b.world.Tick(kFrame);
    ASSERT_EQ(b.Named("Bottle").size(), 1u);
    EXPECT_TRUE(b.Named("BottleSpawner").empty()) << "removed at the end of its throw's frame";
    engine::GameObject& thrown = *b.Named("Bottle")[0];
    EXPECT_NEAR(thrown.transform().position().y, 5, 1e-4);
    b.world.RunFrames(2);
    const glm::vec3 v = thrown.GetComponent<engine::Rigidbody>()->velocity();
    EXPECT_GT(v.x, 0);
    EXPECT_NEAR(v.z, 0, 1e-3);
    // A force of 50 for one step of 0.02 s on a body of mass 1.
    EXPECT_NEAR(glm::length(v), 1, 0.02);
}

TEST(Throwers, RepeatingSpawnerDrawsANewForceForEveryThrow) {
    BottleWorld b;
    game::BottleSpawner& s = b.Spawner(true);
    std::vector<float> forces;
    for (int f = 0; f < 320; ++f) {
        const size_t before = b.Named("Bottle").size();
        b.world.Tick(kFrame);
        if (b.Named("Bottle").size() > before) forces.push_back(s.speed);
    }
    ASSERT_EQ(forces.size(), 6u);  // every 0.99 s for 6.4 s
    for (float force : forces) {
        EXPECT_GE(force, 2700);
        EXPECT_LE(force, 3499);
        EXPECT_EQ(force, float(int(force)));
    }
    EXPECT_NE(forces[0], forces[1]);
    EXPECT_EQ(b.Named("Bottle").size(), 5u) << "the first bottle is gone after 5 s";
}

// A bottle that enters a volume tagged "Explosions" bursts there at once; other volumes and
// solids only let it pass or bounce, and it goes 5 s after it was made.
TEST(Throwers, BottleBurstsOnlyOnExplosionsVolumes) {
    for (const char* tag : {"Explosions", "Untagged", "Enemy"}) {
        BottleWorld b;
        engine::GameObject& volume = b.world.CreateObject("Volume");
        volume.SetTag(tag);
        volume.transform().SetPosition({3, 0, 0});
        volume.AddComponent<engine::BoxCollider>().SetTrigger(true);
        volume.AddComponent<engine::Rigidbody>().isKinematic = true;
        engine::GameObject* bottle =
            b.world.Instantiate(b.bottle, {0, 0, 0}, glm::quat(1, 0, 0, 0));
        bottle->GetComponent<engine::Rigidbody>()->isKinematic = true;
        bottle->GetComponent<game::BottleExplosion>()->GlassPref = b.glass;
        b.world.RunFrames(3);
        bottle->transform().SetPosition({3, 0, 0});
        b.world.RunFrames(2);
        const bool bursts = std::string(tag) == "Explosions";
        EXPECT_EQ(b.Named("Glass").size(), bursts ? 1u : 0u) << tag;
        EXPECT_EQ(b.Named("Bottle").size(), bursts ? 0u : 1u) << tag;
        if (bursts) {
            EXPECT_NEAR(b.Named("Glass")[0]->transform().position().x, 3, 1e-4);
            continue;
        }
        b.world.Run(5, kFrame);
        EXPECT_TRUE(b.Named("Bottle").empty()) << tag;
    }
}

}  // namespace
