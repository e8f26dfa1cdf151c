// The gaze gun: automatic fire at zombies with its shot spacing, the last bullet, the empty
// click and the 1.8 s reload, the reserve switch, the bars, the boss's first child, silence
// at zero health and the axe that passes through the body after its first strike.
#include <gtest/gtest.h>

#include <vector>

#include "RigFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"

using rig_test::Rig;

namespace {

constexpr float kFrame = 0.02f;

struct GunRig : Rig {
    GunRig() { world.Tick(kFrame); }
    // Frames until the magazine holds `bullets` (at most `limit` frames); the frames taken.
    int FireDownTo(int bullets, int limit = 2000) {
        int frames = 0;
        while (gun.BulletsCount > bullets && frames < limit) {
            world.Tick(kFrame);
            ++frames;
        }
        return frames;
    }
};

TEST(MyShooting, BarsAreFullAtStartWithAnEmptyStore) {
    GunRig rig;
    EXPECT_EQ(rig.gun.BulletsCount, 100);
    EXPECT_EQ(rig.gun.magazinesCount, 4);
    EXPECT_EQ(rig.gun.maxBullets, 100);
    EXPECT_EQ(rig.gun.maxMagazines, 4);
    EXPECT_FLOAT_EQ(rig.Fill(rig.ammoBar), 1.f);
    EXPECT_FLOAT_EQ(rig.Fill(rig.magazinesBar), 1.f);
    EXPECT_EQ(rig.gun.Lit, &rig.light);
}

TEST(MyShooting, FiresAtAZombieByItselfAndHurtsIt) {
    GunRig rig;
    engine::GameObject& zombie = rig.Zombie({0, 0.5f, 500});  // any distance
    rig.world.Tick(kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 99);
    EXPECT_FLOAT_EQ(zombie.GetComponent<game::ZombieLogic>()->life, 90);
    EXPECT_EQ(zombie.GetComponent<game::ZombieLife>()->bullets, 1);
    EXPECT_TRUE(zombie.GetComponent<game::ZombieLife>()->receive);
    EXPECT_TRUE(rig.flashes.isPlaying());
    EXPECT_NE(rig.world.Find("BloodBurst"), nullptr);
    EXPECT_EQ(rig.HeardCount("shot"), 1u);
    EXPECT_EQ(rig.HeardCount("flyby"), 1u);
    EXPECT_EQ(rig.HeardCount("blood"), 1u);
    EXPECT_EQ(rig.world.faultCount(), 0);
}

// With frames of 0.01 s and physics steps of 0.02 s, the 0.05 s delay rounds up to three
// steps: the shots are 0.06 s apart, never closer.
TEST(MyShooting, ShotsAreSpacedByTheDelayRoundedUpToTheStep) {
    GunRig rig;
    rig.Zombie({0, 0.5f, 10});
    std::vector<double> shots;
    int last = rig.gun.BulletsCount;
    for (int i = 0; i < 100; ++i) {
        rig.world.Tick(0.01f);
        if (rig.gun.BulletsCount != last) shots.push_back(rig.world.time().time);
        EXPECT_GE(last - rig.gun.BulletsCount, 0);
        EXPECT_LE(last - rig.gun.BulletsCount, 1);
        last = rig.gun.BulletsCount;
    }
    ASSERT_GE(shots.size(), 10u);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 0.06, 1e-4);
}

TEST(MyShooting, FiresAtNothingButZombiesAndNotThroughWalls) {
    GunRig rig;
    rig.Wall({0, 0.5f, 5});
    rig.Zombie({0, 0.5f, 10});  // behind the wall
    rig.world.Run(1);
    EXPECT_EQ(rig.gun.BulletsCount, 100);
    EXPECT_TRUE(rig.heard.empty());
}

TEST(MyShooting, EmptyMagazineClicksAndReloadsInOnePointEightSeconds) {
    GunRig rig;
    rig.gun.BulletsCount = 1;
    rig.Zombie({0, 0.5f, 10});
    rig.world.Tick(kFrame);  // the last bullet
    EXPECT_EQ(rig.gun.BulletsCount, 0);
    EXPECT_EQ(rig.HeardCount("last"), 1u);
    EXPECT_EQ(rig.light.intensity, 0.f);

    // The first step after the shot delay clicks and starts the reload.
    int frames = 0;
    while (!rig.gun.reloadingCheck() && frames++ < 10) rig.world.Tick(kFrame);
    ASSERT_TRUE(rig.gun.reloadingCheck());
    const double reloadStart = rig.world.time().fixedTime;
    EXPECT_EQ(rig.HeardCount("reload"), 1u);
    EXPECT_GE(rig.HeardCount("click"), 1u);

    // Every step of the reload clicks at the zombie; no second reload starts.
    const size_t clicks = rig.HeardCount("click");
    rig.world.RunFrames(88);  // 1.76 s
    EXPECT_EQ(rig.gun.BulletsCount, 0);
    EXPECT_EQ(rig.HeardCount("click"), clicks + 88);
    EXPECT_EQ(rig.HeardCount("reload"), 1u);
    while (rig.gun.BulletsCount == 0 && frames++ < 200) rig.world.Tick(kFrame);
    EXPECT_NEAR(rig.world.time().time - reloadStart, 1.8, 0.005);
    EXPECT_EQ(rig.gun.magazinesCount, 3);
    rig.world.Tick(kFrame);
    EXPECT_FLOAT_EQ(rig.Fill(rig.magazinesBar), 0.75f);
    EXPECT_FALSE(rig.gun.reloadingCheck());
}

TEST(MyShooting, ReloadWaitsForTheGazeToRestOnAnyCollider) {
    GunRig rig;
    rig.gun.BulletsCount = 0;
    rig.world.Run(1);  // open sky
    EXPECT_FALSE(rig.gun.reloadingCheck());
    EXPECT_TRUE(rig.heard.empty());

    rig.Wall({0, 0.5f, 5});
    rig.world.Tick(kFrame);
    EXPECT_TRUE(rig.gun.reloadingCheck());
    EXPECT_EQ(rig.HeardCount("reload"), 1u);
    EXPECT_EQ(rig.HeardCount("click"), 0u);  // clicks are for zombies only
}

TEST(MyShooting, NoReserveSwitchNeverReloads) {
    GunRig rig;
    rig.gun.capacity = 0;
    rig.gun.BulletsCount = 0;
    rig.Zombie({0, 0.5f, 10});
    rig.world.Run(4);
    EXPECT_EQ(rig.gun.BulletsCount, 0);
    EXPECT_EQ(rig.gun.magazinesCount, 4);
    EXPECT_EQ(rig.HeardCount("reload"), 0u);
    EXPECT_GT(rig.HeardCount("click"), 100u);
}

TEST(MyShooting, StoredScaleShowsTheBulletsBarHalfFullBeforeAndAfterAReload) {
    Rig rig;
    rig.world.settings().SetInt("maxBullets", 200);
    rig.world.settings().SetInt("maxMagazines", 8);
    rig.world.Tick(kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 100);
    EXPECT_EQ(rig.gun.magazinesCount, 4);
    EXPECT_FLOAT_EQ(rig.Fill(rig.ammoBar), 0.5f);
    EXPECT_FLOAT_EQ(rig.Fill(rig.magazinesBar), 0.5f);

    rig.gun.BulletsCount = 0;
    rig.Wall({0, 0.5f, 5});
    rig.world.Run(2);
    EXPECT_EQ(rig.gun.BulletsCount, 100);
    EXPECT_FLOAT_EQ(rig.Fill(rig.ammoBar), 0.5f);
}

TEST(MyShooting, ShotAtTheBossHurtsTheRootsFirstChild) {
    GunRig rig;
    engine::GameObject& boss = rig.world.CreateObject("BigZombie");
    engine::GameObject& core = rig.Zombie({0, 0.5f, 40}, "BossBody", &boss.transform());
    engine::GameObject& limb = rig.world.CreateObject("Arm", &core.transform());
    limb.SetTag("Enemy");
    limb.transform().SetPosition({0, 0.5f, 10});
    limb.AddComponent<engine::BoxCollider>();
    rig.world.Tick(kFrame);
    EXPECT_FLOAT_EQ(core.GetComponent<game::ZombieLogic>()->life, 90);
    EXPECT_TRUE(core.GetComponent<game::ZombieLife>()->receive);
    EXPECT_EQ(rig.world.faultCount(), 0);
}

TEST(MyShooting, FallsSilentAtZeroHealthAndComesBackAboveIt) {
    GunRig rig;
    rig.Zombie({0, 0.5f, 10});
    rig.health.healthCount = 0;
    rig.world.Run(1);
    EXPECT_EQ(rig.gun.BulletsCount, 100);

    rig.gun.BulletsCount = 0;  // not even a click or a reload
    rig.world.Run(1);
    EXPECT_TRUE(rig.heard.empty());
    EXPECT_FALSE(rig.gun.reloadingCheck());

    rig.gun.BulletsCount = 100;
    rig.health.healthCount = 25;
    rig.world.Tick(kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 99);
}

TEST(MyShooting, AxePassesThroughTheBodyAfterItsFirstStrike) {
    GunRig rig;
    // Two small boxes dropped on the body: the axe goes through it, the rock stays on top.
    auto drop = [&](const char* name, const char* tag, float z) -> engine::BoxCollider& {
        engine::GameObject& o = rig.world.CreateObject(name);
        o.SetTag(tag);
        o.transform().SetPosition({0, 2, z});
        auto& c = o.AddComponent<engine::BoxCollider>();
        c.size = {0.3f, 0.3f, 0.3f};
        o.AddComponent<engine::Rigidbody>();
        return c;
    };
    engine::BoxCollider& blade = drop("Axe", "Axe", -0.3f);
    engine::BoxCollider& stone = drop("Rock", "Untagged", 0.3f);

    engine::PhysicsScene& physics = rig.world.Service<engine::PhysicsScene>();
    rig.world.Run(2);
    EXPECT_TRUE(physics.IsIgnoringCollision(blade, rig.body));
    EXPECT_LT(blade.transform().position().y, -1.f);
    EXPECT_FALSE(physics.IsIgnoringCollision(stone, rig.body));
    EXPECT_GT(stone.transform().position().y, 1.f);
}

}  // namespace
