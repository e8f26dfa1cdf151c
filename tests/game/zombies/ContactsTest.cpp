// What the zombie side does with trigger contacts: the kill by tag, and the action zone's
// ambush start.
#include <gtest/gtest.h>

#include "ZombieWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/zombies/ActionZone.h"
#include "game/zombies/Attack.h"

using namespace zombietest;

namespace {

// A kinematic body with a collider that the test moves by hand.
engine::GameObject& Mover(engine::World& world, const char* name, const char* tag, glm::vec3 at) {
    engine::GameObject& o = world.CreateObject(name);
    o.SetTag(tag);
    o.transform().SetPosition(at);
    // This collider stays solid. The trigger in each contact belongs to the other side, the zombie
    // or the zone.
    o.AddComponent<engine::SphereCollider>().radius = 0.5f;
    // Kinematic, so gravity and pushes leave the body where the test puts it.
    o.AddComponent<engine::Rigidbody>().isKinematic = true;
    return o;
}

TEST(ZombieContacts, AxeAndRocketKillAtOnceOtherTagsDoNot) {
    for (auto [tag, lifeAfter] : {std::pair{"Axe", 0.f}, {"Rocket", 0.f}, {"Enemy", 100.f}}) {
        ZombieWorld w;
        // Far outside the zombie's strike reach, so only the thrown object can affect the outcome.
        w.player->transform().SetPosition({0, 0, 60});
        Zombie z = w.AddZombie({0, 0, 0});
        auto& trigger = z.object->AddComponent<engine::SphereCollider>();
        trigger.radius = 1;
        trigger.SetTrigger(true);
        z.object->AddComponent<engine::Rigidbody>().isKinematic = true;
        engine::GameObject& thing = Mover(w.world, "Thrown", tag, {20, 0, 0});
        // The radii add up to 1.5 and the object waits about 20 units off, so these frames pass
        // without a contact and the move below counts as a fresh entry.
        w.world.RunFrames(3);
        // Reads the zombie's current position, since it may have walked during the frames above.
        thing.transform().SetPosition(z.object->transform().position());
        w.world.RunFrames(1);
        EXPECT_FLOAT_EQ(z.logic->life, lifeAfter) << tag;
        // Life is checked in the frame of the contact, but Dead only after one more frame, which
        // gives the zombie's logic time to act on a life of 0.
        w.world.RunFrames(1);
        EXPECT_EQ(z.logic->Dead, lifeAfter == 0) << tag;
    }
}

// Borrowed pointers: the objects belong to the world passed to MakeRig, so a Rig must not outlive
// it.
struct Rig {
    engine::GameObject* root;
    engine::GameObject* calm;    // "BGMusic1"
    engine::GameObject* action;  // "BGMusic2"
};

Rig MakeRig(engine::World& world, const char* name, glm::vec3 at) {
    Rig r;
    r.root = &Mover(world, name, "Player", at);
    // Both rigs use the same two child names, so a lookup by name alone could reach the wrong
    // rig's music. The idle rig's checks would catch that.
    r.calm = &world.CreateObject("BGMusic1", &r.root->transform());
    r.action = &world.CreateObject("BGMusic2", &r.root->transform());
    r.action->SetActive(false);
    return r;
}

class ActionZones : public ::testing::TestWithParam<bool> {};

TEST_P(ActionZones, FireOnceOnThePlayerAndSwitchTheActiveRigsMusic) {
    const bool joystickRig = GetParam();
    engine::World world;
    // The zone reaches 3 units from its centre and a mover adds 0.5, so contact needs about 3.5.
    // Both rigs start well clear at 30.
    Rig gaze = MakeRig(world, "Player", {30, 0, 0});
    Rig joystick = MakeRig(world, "FirstPersonPlayer", {-30, 0, 0});
    Rig& active = joystickRig ? joystick : gaze;
    Rig& idle = joystickRig ? gaze : joystick;
    auto& controller = world.CreateObject("StageManager").AddComponent<game::StageManager>();
    controller.ActivePlayer = active.root;
    controller.SetEnabled(false);  // holds the rig; its own start-up is not under test

    engine::GameObject& zone = world.CreateObject("ActionZone");
    zone.AddComponent<engine::BoxCollider>().size = {6, 4, 6};
    zone.GetComponent<engine::BoxCollider>()->SetTrigger(true);
    zone.AddComponent<engine::Rigidbody>().isKinematic = true;
    zone.AddComponent<game::ActionZone>();
    engine::GameObject& zombies = world.CreateObject("Zombies", &zone.transform());
    zombies.SetActive(false);

    // A zombie's body walking in is not the player.
    engine::GameObject& stranger = Mover(world, "Zombie", "Enemy", {0, 0, 20});
    // Lets the zone run with nobody inside, so the stranger's move is an entry and not an overlap
    // from the start.
    world.RunFrames(2);
    stranger.transform().SetPosition({0, 0, 0});
    world.RunFrames(2);
    EXPECT_FALSE(zombies.activeSelf());

    active.root->transform().SetPosition({0, 0, 0});
    world.RunFrames(2);
    EXPECT_TRUE(zombies.activeSelf());
    // A fired zone stays in the world but loses its means of contact: the collider is off and the
    // body is gone.
    EXPECT_FALSE(zone.GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_EQ(zone.GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_FALSE(active.calm->activeSelf());
    EXPECT_TRUE(active.action->activeSelf());
    EXPECT_TRUE(idle.calm->activeSelf());
    EXPECT_FALSE(idle.action->activeSelf());

    // Out and in again: the zone is spent.
    zombies.SetActive(false);
    // With the zombies hidden and the calm music back on, a second firing would flip both and fail
    // the checks below.
    active.calm->SetActive(true);
    active.root->transform().SetPosition({30, 0, 30});
    world.RunFrames(2);
    active.root->transform().SetPosition({0, 0, 0});
    world.RunFrames(2);
    EXPECT_FALSE(zombies.activeSelf());
    EXPECT_TRUE(active.calm->activeSelf());
    EXPECT_EQ(world.faultCount(), 0) << testing::PrintToString(world.log().lines());
}

INSTANTIATE_TEST_SUITE_P(Rigs, ActionZones, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "JoystickRig" : "GazeRig");
});

TEST(Attack, LogsWhatLiesAheadExceptOnLayer8) {
    for (auto [layer, seen] : {std::pair{0, true}, {8, false}}) {
        engine::World world;
        engine::GameObject& wall = world.CreateObject("Wall");
        wall.SetLayer(layer);
        // Straight ahead of the eye at the origin; the near face is at 49.5.
        wall.transform().SetPosition({0, 0, 50});
        wall.AddComponent<engine::BoxCollider>().size = {4, 4, 1};
        world.CreateObject("Eye").AddComponent<game::Attack>();  // looks along +Z
        world.RunFrames(1);
        if (seen) {
            EXPECT_TRUE(world.log().Contains("Did Hit"));
            EXPECT_TRUE(world.log().Contains("hit Wall (BoxCollider)"));
        } else {
            EXPECT_TRUE(world.log().Contains("Did not Hit"));
            // "Did not Hit" does not contain "Did Hit", so this check can't be tripped by the miss
            // message.
            EXPECT_FALSE(world.log().Contains("Did Hit"));
        }
    }
}

}  // namespace
