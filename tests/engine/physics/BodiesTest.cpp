// Rigid bodies: kinematic and dynamic, forces and explosions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PhysicsWorld.h"

using namespace engine;
using phystest::PhysicsWorld;

namespace {

TEST(Rigidbody, AKinematicBodyMadeDynamicFalls) {
    PhysicsWorld w;
    BoxCollider& stone = w.Box("Stone", {0, 5, 0});
    Rigidbody& body = w.Body(stone, true);
    // One second without gravity taking hold: a kinematic body keeps its place and reports no
    // velocity.
    w.Steps(50);
    EXPECT_FLOAT_EQ(stone.transform().position().y, 5);
    EXPECT_EQ(body.velocity(), glm::vec3(0));

    body.isKinematic = false;
    // Each step adds gravity to the velocity first and then moves the body, so step k drops it by
    // k * g * dt * dt. The sum 1 + 2 + ... + 50 is 1275, a drop of about 5.003 rather than the
    // 4.905 of the continuous formula.
    w.Steps(50);
    // Fifty steps of 0.02 s under gravity, integrated step by step.
    EXPECT_NEAR(stone.transform().position().y, 5 - 9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3);
    EXPECT_NEAR(body.velocity().y, -9.81f, 1e-3);

    // The body is moving at 9.81 when it is switched back, so any speed kept by mistake would show
    // in the next ten steps.
    body.isKinematic = true;
    float heldAt = stone.transform().position().y;
    w.Steps(10);
    EXPECT_FLOAT_EQ(stone.transform().position().y, heldAt);
}

// The crate has a body but no collider of its own; its shape comes from two children, the lid one
// unit above it and the base at its centre. Taking the lid out of the solid shape in mid-fall must
// not disturb the motion.
TEST(Rigidbody, KeepsFallingWhenOneOfItsCollidersLeavesOrTurnsTrigger) {
    for (bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate);
        PhysicsWorld w;
        GameObject& crate = w.world.CreateObject("Crate");
        crate.transform().SetPosition({0, 100, 0});
        Rigidbody& body = crate.AddComponent<Rigidbody>();
        GameObject& lid = w.world.CreateObject("Lid", &crate.transform());
        lid.transform().SetLocalPosition({0, 1, 0});
        BoxCollider& lidBox = lid.AddComponent<BoxCollider>();
        GameObject& base = w.world.CreateObject("Base", &crate.transform());
        BoxCollider& baseBox = base.AddComponent<BoxCollider>();
        w.Steps(10);
        if (deactivate)
            lid.SetActive(false);
        else
            lidBox.SetTrigger(true);
        w.Steps(10);
        // Twenty steps in all give -3.924. Had the change of shape reset the velocity, only the
        // last ten would count and it would be -1.962.
        EXPECT_NEAR(body.velocity().y, -9.81f * 0.02f * 20, 1e-3);
        float y = crate.transform().position().y;
        // At 0.9 above the crate's centre the ray passes over the base and can meet nothing but
        // the lid.
        auto hit = w.physics.Raycast({0, y + 0.9f, -10}, {0, 0, 1}, INFINITY, kAllLayers);
        if (deactivate) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider, &lidBox);  // now a trigger, carried by the body
        }
        // A ray through the crate's centre shows that the base is still attached and has followed
        // the fall. The hit names the body's object, the crate, not the child that holds the
        // collider.
        auto low = w.physics.Raycast({0, y, -10}, {0, 0, 1});
        ASSERT_TRUE(low);
        EXPECT_EQ(low->collider, &baseBox);
        EXPECT_EQ(low->gameObject, &crate);
    }
}

TEST(Rigidbody, ForceModes) {
    // Force and Impulse are divided by the mass; Force and Acceleration are multiplied by the
    // step's length. The expected speeds are therefore 0.1, 0.2, 5 and 10.
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // after one 0.02 s step, mass 2, 10 units along x
    } cases[] = {
        {ForceMode::Force, 10 / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10 * 0.02f},
        {ForceMode::Impulse, 10 / 2.0f},
        {ForceMode::VelocityChange, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsWorld w;
        SphereCollider& ball = w.Sphere("Ball", {0, 0, 0});
        Rigidbody& body = w.Body(ball);
        body.mass = 2;
        body.useGravity = false;
        body.AddForce({10, 0, 0}, c.mode);
        w.Steps(1);
        EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-3);
        // A force that stayed on the body would double the speed in this second step, for example
        // from 0.1 to 0.2.
        w.Steps(1);
        EXPECT_NEAR(body.velocity().x, c.expectedSpeed, 1e-3);  // applied once
    }
}

TEST(Explosion, PushesABodyReachingIntoTheSphereOnly) {
    // The explosion rule: every collider in the sphere, pushed by the body's explosion force.
    PhysicsWorld w;
    w.physics.SetGravity({0, 0, 0});
    // The centre of this box lies beyond the radius of 50 and its near face within it, so the test
    // tells apart a rule that measures to the shape from one that measures to the centre.
    BoxCollider& inside = w.Box("Inside", {50.5f, 0, 0}, glm::vec3(2));  // near face at 49.5
    BoxCollider& outside = w.Box("Outside", {0, 0, 52}, glm::vec3(2));   // near face at 51
    Rigidbody& in = w.Body(inside);
    Rigidbody& out = w.Body(outside);
    std::vector<Collider*> hit;
    w.physics.OverlapSphere({0, 0, 0}, 50, hit);
    EXPECT_THAT(hit, testing::ElementsAre(&inside));

    // The fourth argument, 3, lowers the point the push comes from, which adds lift. The falloff
    // still uses the distance from the true centre: 49.5 leaves 0.01 of 1000, an impulse of 10, or
    // about 9.98 along x and 0.6 upwards.
    in.AddExplosionForce(1000, {0, 0, 0}, 50, 3, ForceMode::Impulse);
    out.AddExplosionForce(1000, {0, 0, 0}, 50, 3, ForceMode::Impulse);
    w.Steps(1);
    // Falloff to 1 - 49.5/50, along the line from 3 below the centre to the near face.
    glm::vec3 dir = glm::normalize(glm::vec3(49.5f, 3, 0));
    glm::vec3 expected = dir * (1000 * (1 - 49.5f / 50));
    EXPECT_NEAR(in.velocity().x, expected.x, 0.05f);
    EXPECT_NEAR(in.velocity().y, expected.y, 0.05f);
    EXPECT_EQ(out.velocity(), glm::vec3(0));
    EXPECT_EQ(outside.transform().position(), glm::vec3(0, 0, 52));
}

TEST(Explosion, AtTheCentreGivesFullForceUpwards) {
    PhysicsWorld w;
    w.physics.SetGravity({0, 0, 0});
    BoxCollider& crate = w.Box("Crate", {0, 0, 0}, glm::vec3(2));
    Rigidbody& body = w.Body(crate);
    // The centre is inside the box, so the distance is 0 and there is no falloff. Lowering the
    // origin by 1 makes the direction point straight up; without that lift there would be no
    // direction to take from a zero distance.
    body.AddExplosionForce(10, {0, 0, 0}, 5, 1, ForceMode::VelocityChange);
    w.Steps(1);
    EXPECT_NEAR(body.velocity().y, 10, 1e-3);
    EXPECT_NEAR(body.velocity().x, 0, 1e-3);
}

}  // namespace
