// Pick-ups: what each kind gives up to the player's capacity, that each is used up either
// way, and the glow that shows only within 300 units of the active player.
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "engine/physics/BoxCollider.h"
#include "game/level/PowerUp.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"

using level_test::LevelFixture;

namespace {

// The taker is a separate object from the rig, so what is given can be checked apart from the
// distance to the active player. The members are initialized in order after the base class, when
// `world` is ready.
struct PickUpWorld : LevelFixture {
    engine::GameObject& taker = world.CreateObject("Taker");
    game::PlayerHealth& health = taker.AddComponent<game::PlayerHealth>();
    game::MyShooting& gun = taker.AddComponent<game::MyShooting>();

    PickUpWorld() {
        health.SetEnabled(false);  // only the fields the pick-up reads and writes matter
        gun.SetEnabled(false);
        // Lets the controller choose the active player, from which pick-ups measure their
        // distance.
        world.Tick(0.02f);
    }
    // Builds both models, each with its own particle system, and the light under the names the
    // tests look for. The default place, 500 units away, is out of glow range. The closing frame
    // lets the pick-up choose its model before it is returned.
    game::PowerUp& Make(bool ammo, bool healthFlag = false, glm::vec3 at = {0, 0, 500}) {
        engine::GameObject& o = world.CreateObject("PickUp");
        o.SetTag("PowerUp");
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().SetTrigger(true);
        for (const char* model : {"ammo", "health"}) {
            engine::GameObject& m = world.CreateObject(model, &o.transform());
            world.CreateObject("Particle System", &m.transform());
        }
        world.CreateObject("ETF_M_Eternal Light", &o.transform());
        auto& p = o.AddComponent<game::PowerUp>();
        p.ammo = ammo;
        p.health = healthFlag;
        world.Tick(0.02f);
        return p;
    }
};

struct GiveCase {
    bool ammo, healthFlag;
    int health, magazines;  // before
    int healthAfter, magazinesAfter;
};

class GivesUpToTheCapacity : public ::testing::TestWithParam<GiveCase> {};

TEST_P(GivesUpToTheCapacity, AndIsUsedUpEitherWay) {
    const GiveCase c = GetParam();
    PickUpWorld w;
    w.health.healthCount = c.health;
    w.gun.magazinesCount = c.magazines;
    w.gun.BulletsCount = 37;
    game::PowerUp& p = w.Make(c.ammo, c.healthFlag);
    engine::ObjectRef pickUp(&p.gameObject());
    EXPECT_EQ(p.ActiveBonus->name(), c.ammo ? "ammo" : "health");
    EXPECT_FALSE(pickUp->transform().Find(c.ammo ? "health" : "ammo")->gameObject().activeSelf());

    p.givePowerUp(w.taker);
    // The collider goes off within the call, while the object lasts until the next frame.
    EXPECT_FALSE(pickUp->RequireComponent<engine::BoxCollider>().enabled());
    EXPECT_EQ(w.health.healthCount, c.healthAfter);
    EXPECT_EQ(w.gun.magazinesCount, c.magazinesAfter);
    EXPECT_EQ(w.gun.BulletsCount, 37);  // only the spare magazines change
    w.world.Tick(0.02f);
    EXPECT_FALSE(pickUp);
    EXPECT_EQ(w.world.faultCount(), 0);
}

// Health gives 25 up to 100: 40 becomes 65, but 90 + 25 = 115 stops at 100. Ammunition gives one
// magazine up to 4. With both flags false the pick-up counts as health.
INSTANTIATE_TEST_SUITE_P(
    PowerUp, GivesUpToTheCapacity,
    ::testing::Values(GiveCase{false, true, 90, 4, 100, 4}, GiveCase{false, true, 100, 4, 100, 4},
                      GiveCase{false, false, 40, 4, 65, 4}, GiveCase{false, false, 0, 4, 25, 4},
                      GiveCase{true, false, 50, 3, 50, 4}, GiveCase{true, false, 50, 4, 50, 4},
                      // `health` is not consulted: this is ammunition
                      GiveCase{true, true, 50, 2, 50, 3}));

TEST(PowerUp, GlowsOnlyNearerThan300Units) {
    PickUpWorld w;
    game::PowerUp& p = w.Make(false, false, {0, 0, 300});
    engine::GameObject& light = p.ETFLight.Require();
    engine::GameObject& particles = p.ParticleSystem.Require();
    // Of the two particle systems, the pick-up must control the one under the model it shows.
    EXPECT_EQ(particles.transform().parent()->gameObject().name(), "health");
    // Exactly 300 is already too far, so the limit is strict; moving the rig by 0.1 gives 299.9
    // and the glow appears.
    EXPECT_FLOAT_EQ(p.distance, 300.f);
    EXPECT_FALSE(light.activeSelf());
    EXPECT_FALSE(particles.activeSelf());

    w.rig().transform().SetPosition({0, 0, 0.1f});
    w.world.Tick(0.02f);
    EXPECT_NEAR(p.distance, 299.9f, 1e-4f);
    EXPECT_TRUE(light.activeSelf());
    EXPECT_TRUE(particles.activeSelf());

    // The distance is now 301, and the glow must go out again, so it follows the player and is not
    // decided once.
    w.rig().transform().SetPosition({0, 0, -1});
    w.world.Tick(0.02f);
    EXPECT_FALSE(light.activeSelf());
}

// A pick-up whose start failed (it has no light) fails again in every frame after; the log
// holds its start's line, the frame's first line and a count every five seconds, and the
// lines add up to every time it failed.
TEST(PowerUp, APickUpWhoseStartFailedIsLoggedOnceAndThenCounted) {
    PickUpWorld w;
    engine::GameObject& o = w.world.CreateObject("PickUp");
    for (const char* model : {"ammo", "health"}) {
        engine::GameObject& m = w.world.CreateObject(model, &o.transform());
        w.world.CreateObject("Particle System", &m.transform());
    }
    o.AddComponent<game::PowerUp>();
    const size_t before = w.log().lines().size();
    const int faultsBefore = w.world.faultCount();
    w.world.Run(12);
    std::vector<std::string> lines(w.log().lines().begin() + long(before), w.log().lines().end());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "scene fault: PickUp: PowerUp.Start: no child \"ETF_M_Eternal Light\" under "
              "\"PickUp\"");
    const std::string late = "scene fault: PickUp: PowerUp.LateUpdate: ";
    ASSERT_EQ(lines[1].rfind(late, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], lines[1] + " (repeated 250 times)");
    EXPECT_EQ(lines[3], lines[1] + " (repeated 250 times)");
    EXPECT_EQ(w.world.faultCount() - faultsBefore, 1 + 600);  // 99 still counted
}

}  // namespace
