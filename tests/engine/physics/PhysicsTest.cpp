// Ray casts and sphere overlaps: nearest hit, layer masks, triggers, owning bodies, terrain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsWorld.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

using namespace engine;
using phystest::PhysicsWorld;

namespace {

TEST(Raycast, TakesTheNearestHitAndSkipsLayerTwoUnlessAsked) {
    PhysicsWorld w;
    w.Box("Far", {0, 0, 8});
    w.Box("Near", {0, 0, 5});
    w.Box("Ignored", {0, 0, 3}, glm::vec3(1), false, 2);

    // Boxes of size 1 are hit on their near face: 5 - 0.5 = 4.5 for Near and 3 - 0.5 = 2.5 for
    // Ignored, which is on layer 2 and so outside the default mask. The last two cases set the
    // range just short of Near's face and just past it.
    struct Case {
        uint32_t mask;
        float maxDistance;
        const char* expected;  // null: no hit
        float distance;
    } cases[] = {
        {kDefaultRaycastLayers, std::numeric_limits<float>::infinity(), "Near", 4.5f},
        {kAllLayers, std::numeric_limits<float>::infinity(), "Ignored", 2.5f},
        {1u << 5, std::numeric_limits<float>::infinity(), nullptr, 0},
        {kDefaultRaycastLayers, 4.0f, nullptr, 0},
        {kDefaultRaycastLayers, 4.6f, "Near", 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        // The direction has length 2 on purpose: distances must come back in world units, not in
        // multiples of the direction.
        auto hit = w.physics.Raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), c.expected != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->gameObject->name(), c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3);
        // The ray starts at the origin and runs along z, so the hit's z equals its distance.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3);
        EXPECT_NEAR(hit->normal.z, -1, 1e-4);
        EXPECT_EQ(hit->transform, &hit->gameObject->transform());
    }
}

TEST(Raycast, ZeroLengthDirectionHitsNothing) {
    PhysicsWorld w;
    w.Box("Around", {0, 0, 0}, glm::vec3(10));
    w.Box("Ahead", {0, 0, 5});
    // Starting inside a box must not count as a hit either. The second ray starts outside both
    // boxes and has a finite range, which gives it no direction to travel in.
    EXPECT_FALSE(w.physics.Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(w.physics.Raycast({0, 0, -20}, {0, 0, 0}, 100));
}

TEST(Raycast, SeesObjectsMovedSinceTheLastStep) {
    PhysicsWorld w;
    BoxCollider& box = w.Box("Mover", {0, 0, 5});
    w.Steps(1);
    // No step follows the move, so the query itself has to pick up the new transform: the old
    // place must be empty and the new one filled.
    box.transform().SetPosition({10, 0, 5});
    EXPECT_FALSE(w.physics.Raycast({0, 0, 0}, {0, 0, 1}));
    auto hit = w.physics.Raycast({10, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
}

TEST(Raycast, TriggersFollowTheSceneSetting) {
    for (bool hitTriggers : {true, false}) {
        SCOPED_TRACE(hitTriggers);
        PhysicsWorld w;
        // The scene's settings arrive as JSON, the same way a loading scene hands them over.
        w.physics.SceneLoading({{"queriesHitTriggers", hitTriggers}});
        EXPECT_EQ(w.physics.queriesHitTriggers, hitTriggers);
        w.Box("Zone", {0, 0, 3}, glm::vec3(1), true);
        w.Box("Wall", {0, 0, 6});
        auto hit = w.physics.Raycast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit);
        // The zone stands in front of the wall; when triggers are skipped the ray goes on through
        // it instead of ending there.
        EXPECT_EQ(hit->gameObject->name(), hitTriggers ? "Zone" : "Wall");

        std::vector<Collider*> inside;
        // Overlaps obey the same setting. The sphere reaches to z = 4 and the wall starts at 5.5,
        // so the zone is the one thing it can find.
        w.physics.OverlapSphere({0, 0, 3}, 1, inside);
        EXPECT_EQ(inside.size(), hitTriggers ? 1u : 0u);
    }
}

TEST(PhysicsSettings, ABadValueIsReportedAndTheDefaultKept) {
    PhysicsWorld w;
    // One bad entry must not cost the good one beside it: the gravity is still taken.
    w.physics.SceneLoading({{"queriesHitTriggers", "no"}, {"gravity", {0, -2, 0}}});
    EXPECT_TRUE(w.physics.queriesHitTriggers);
    EXPECT_EQ(w.physics.gravity(), glm::vec3(0, -2, 0));
    EXPECT_TRUE(w.world.log().Contains("\"queriesHitTriggers\" must be a boolean"));
}

TEST(Raycast, NamesTheOwningRigidBodysObject) {
    // Kinematic bodies keep each collider apart, dynamic ones gather them in one compound:
    // both must name the body's object and the very collider hit.
    for (bool kinematic : {true, false}) {
        SCOPED_TRACE(kinematic);
        PhysicsWorld w;
        // Without gravity the dynamic body stays at its height through the step, so the same rays
        // serve both cases.
        w.physics.SetGravity({0, 0, 0});
        GameObject& zombie = w.world.CreateObject("Zombie");
        zombie.transform().SetPosition({0, 0, 10});
        auto& body = zombie.AddComponent<Rigidbody>();
        body.isKinematic = kinematic;
        GameObject& torso = w.world.CreateObject("Torso", &zombie.transform());
        torso.transform().SetLocalPosition({0, 1, 0});
        auto& torsoBox = torso.AddComponent<BoxCollider>();
        GameObject& head = w.world.CreateObject("Head", &zombie.transform());
        head.transform().SetLocalPosition({0, 2, 0});
        auto& headBall = head.AddComponent<SphereCollider>();
        headBall.radius = 0.3f;
        w.Steps(1);

        // The ray at y = 2 passes above the torso and meets the head at 10 - 0.3 = 9.7.
        auto hitHead = w.physics.Raycast({0, 2, 0}, {0, 0, 1});
        ASSERT_TRUE(hitHead);
        EXPECT_EQ(hitHead->collider, &headBall);
        // The hit's object is the one that owns the body, while its collider tells which part was
        // struck. Code that needs the head must look at the collider.
        EXPECT_EQ(hitHead->gameObject, &zombie);
        EXPECT_EQ(hitHead->rigidbody, &body);
        EXPECT_NEAR(hitHead->distance, 9.7f, 1e-3);

        auto hitTorso = w.physics.Raycast({0, 1, 0}, {0, 0, 1});
        ASSERT_TRUE(hitTorso);
        EXPECT_EQ(hitTorso->collider, &torsoBox);
        EXPECT_EQ(hitTorso->gameObject, &zombie);

        std::vector<Collider*> near;
        // The sphere reaches to z = 9.8, past the head's near side at 9.7. The torso is 0.5 below
        // its centre, out of reach of the radius of 0.3.
        w.physics.OverlapSphere({0, 2, 9.5f}, 0.3f, near);
        EXPECT_THAT(near, testing::ElementsAre(&headBall));
    }
}

TEST(OverlapSphere, FindsShapesThatReachInNotBoundingBoxes) {
    PhysicsWorld w;
    // A box turned 45 degrees: its bounding box reaches the sphere, its shape does not.
    BoxCollider& turned = w.Box("Turned", {0, 0, 0}, glm::vec3(2));
    // Turned, the box has its corners on the axes at 1.41, while its faces stay 1 from the centre
    // along the diagonals.
    turned.transform().SetRotation(Euler(0, 45, 0));
    SphereCollider& ball = w.Sphere("Ball", {3, 0, 0}, 1);
    w.Box("Hidden", {-5, 0, 0}, glm::vec3(1), false, 2);

    // One vector for every query, as a caller keeps it: each query empties it first.
    std::vector<Collider*> found{&ball};
    // The sphere's centre is 1.70 from the box's, so 0.70 from the nearest face, beyond the radius
    // of 0.3. The bounds reach to 1.41 on both axes and would have overlapped.
    w.physics.OverlapSphere({1.2f, 0, 1.2f}, 0.3f, found);
    EXPECT_THAT(found, testing::IsEmpty());
    // Reaching from x = 0.9 to 2.1, the sphere takes in the box's corner at 1.41 and the ball's
    // near side at 2.
    w.physics.OverlapSphere({1.5f, 0, 0}, 0.6f, found);
    EXPECT_THAT(found, testing::UnorderedElementsAre(&turned, &ball));
    // Unlike a ray, an overlap includes layer 2 by default; the hidden box is left out in the next
    // query, whose mask clears that bit.
    w.physics.OverlapSphere({-4, 0, 0}, 1, found);
    EXPECT_THAT(found, testing::SizeIs(1));
    w.physics.OverlapSphere({-4, 0, 0}, 1, found, ~(1u << 2));
    EXPECT_THAT(found, testing::IsEmpty());
    // Something must be in the vector beforehand to show that a refused query empties it too, so a
    // caller never reads the results of an earlier one.
    found.push_back(&ball);
    w.physics.OverlapSphere({0, std::nanf(""), 0}, 1, found);
    EXPECT_THAT(found, testing::IsEmpty());
    EXPECT_TRUE(
        w.world.log().Contains("physics: refused a sphere with a non-finite centre or radius"));
}

TEST(TerrainCollider, RaysLandOnTheHeightField) {
    PhysicsWorld w;
    GameObject& ground = w.world.CreateObject("Ground");
    // The terrain's origin is its lowest corner, so this offset puts the middle vertex at x = 0, z
    // = 0.
    ground.transform().SetPosition({-10, -1, -10});
    auto& terrain = ground.AddComponent<Terrain>();
    terrain.SetSize({20, 4, 20});
    // 3 x 3 vertices: a single peak in the middle.
    terrain.SetHeights(3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    ground.AddComponent<TerrainCollider>();

    auto peak = w.physics.Raycast({0, 50, 0}, {0, -1, 0});
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->gameObject, &ground);
    // The peak is the full height of 4 above a base of -1.
    EXPECT_NEAR(peak->point.y, 3, 1e-3);
    // Cast just inside the corner rather than on the terrain's edge; the rise over that 0.01 is
    // well within the tolerance.
    auto corner = w.physics.Raycast({-9.99f, 50, -9.99f}, {0, -1, 0});
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->point.y, -1, 0.01);

    // New heights rebuild the collider.
    terrain.SetHeights(3, std::vector<float>(9, 0.5f));
    // Half of 4 above -1 is 1. No step is run in between, so the query must see the rebuilt shape.
    auto flat = w.physics.Raycast({0, 50, 0}, {0, -1, 0});
    ASSERT_TRUE(flat);
    EXPECT_NEAR(flat->point.y, 1, 1e-3);
}

TEST(BadInput, NonFiniteValuesAreRefusedWithOneLine) {
    PhysicsWorld w;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BoxCollider& wall = w.Box("Wall", {0, 0, 5});
    SphereCollider& ball = w.Sphere("Ball", {0, 5, 0});
    Rigidbody& body = w.Body(ball);
    w.Steps(1);

    // Each refused call writes its own line, three in all, naming the object so that the caller
    // can be found.
    body.AddForce({nan, 0, 0});
    body.AddExplosionForce(10, {0, INFINITY, 0}, 5);
    body.SetVelocity({0, nan, 0});
    EXPECT_EQ(w.world.log().Count("physics: refused a non-finite"), 3u);
    EXPECT_TRUE(w.world.log().Contains("\"Ball\""));

    // The bad position persists over three steps but is reported once, so that a broken object
    // does not flood the log.
    wall.transform().SetPosition({nan, 0, 5});
    w.Steps(3);
    EXPECT_EQ(w.world.log().Count("non-finite position of \"Wall\""), 1u);
    // The refused values must not have reached the simulation, where a NaN would spread through
    // the ball's position and velocity.
    EXPECT_TRUE(std::isfinite(ball.transform().position().y));
    EXPECT_TRUE(std::isfinite(body.velocity().y));

    // A bad origin and a bad direction are both refused, one line each, and give no hit.
    EXPECT_FALSE(w.physics.Raycast({nan, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(w.physics.Raycast({0, 0, 0}, {0, 0, INFINITY}));
    EXPECT_EQ(w.world.log().Count("refused a ray"), 2u);
    // The wall stays where it last was finite.
    auto hit = w.physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &wall);
}

}  // namespace
