// Capsule sweeps and slides: the first solid met, layer masks, triggers, the mover's own
// colliders, shapes it starts in, and sliding along what it meets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "PhysicsWorld.h"

using namespace engine;
using phystest::PhysicsWorld;

namespace {

// Two unit boxes ahead on +x: "Near" at x = 5 (on layer 3 and, in some cases, a trigger or
// the mover's own) and "Far" at x = 10. A ball of radius 0.5 sweeps from the origin.
TEST(CapsuleCast, TakesTheFirstSolidItMayMeet) {
    struct Case {
        const char* name;
        bool nearTrigger;
        bool nearOwned;
        uint32_t mask;
        glm::vec3 start, direction;
        const char* hit;  // null: nothing
        float distance;
    };
    const Case cases[] = {
        {"nearest first", false, false, kAllLayers, {0, 0, 0}, {1, 0, 0}, "Near", 4},
        {"direction need not be unit", false, false, kAllLayers, {0, 0, 0}, {7, 0, 0}, "Near", 4},
        {"masked layer passed", false, false, ~(1u << 3), {0, 0, 0}, {1, 0, 0}, "Far", 9},
        {"trigger passed", true, false, kAllLayers, {0, 0, 0}, {1, 0, 0}, "Far", 9},
        {"own collider passed", false, true, kAllLayers, {0, 0, 0}, {1, 0, 0}, "Far", 9},
        {"grazes past the side", false, false, kAllLayers, {0, 0, 1.05f}, {1, 0, 0}, nullptr, 0},
        {"clips the edge", false, false, kAllLayers, {0, 0, 0.9f}, {1, 0, 0}, "Near", 4.2f},
        {"empty way", false, false, kAllLayers, {0, 0, 0}, {-1, 0, 0}, nullptr, 0},
        {"starts inside, leaves", false, false, kAllLayers, {5.2f, 0, 0}, {0, 0, 1}, nullptr, 0},
        {"starts touching, backs off",
         false,
         false,
         kAllLayers,
         {4.1f, 0, 0},
         {-1, 0, 0},
         nullptr,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        GameObject& mover = w.world.CreateObject("Mover");
        BoxCollider& near = w.Box("Near", {5, 0, 0}, glm::vec3(1), c.nearTrigger, 3);
        w.Box("Far", {10, 0, 0});
        if (c.nearOwned) {
            // A collider on a child of the mover, on the mover's own kinematic body.
            near.transform().SetParent(&mover.transform());
            mover.AddComponent<Rigidbody>().isKinematic = true;
        }
        const GameObject* ignore = &mover;
        auto hit = w.physics.CapsuleCast(c.start, c.start, 0.5f, c.direction, 20, c.mask, ignore);
        if (!c.hit) {
            EXPECT_FALSE(hit) << hit->gameObject->name();
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name(), c.hit);
        // Bullet rounds a box's edges by its margin: a hit on an edge comes a little late.
        EXPECT_NEAR(hit->distance, c.distance, c.start.z == 0 ? 0.02f : 0.05f);
        EXPECT_NEAR(hit->point.x, c.start.z == 0 ? c.distance + 0.5f : 4.5f, 0.02f);
        if (c.start.z == 0) {
            EXPECT_NEAR(hit->normal.x, -1, 1e-3f);
        }
    }
}

TEST(CapsuleCast, SweepsTheWholeCapsuleAlongItsSegment) {
    // A small box off to the side at z = 1.5: a ball misses it, a capsule lying along z that
    // reaches z = 2 meets it, and the same capsule standing up misses it again.
    PhysicsWorld w;
    w.Box("Post", {5, 0, 1.5f}, glm::vec3(0.5f));
    EXPECT_FALSE(w.physics.CapsuleCast({0, 0, 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, 20));
    auto lying = w.physics.CapsuleCast({0, 0, -2}, {0, 0, 2}, 0.5f, {1, 0, 0}, 20);
    ASSERT_TRUE(lying);
    EXPECT_EQ(lying->gameObject->name(), "Post");
    EXPECT_NEAR(lying->distance, 4.25f, 0.02f);
    EXPECT_FALSE(w.physics.CapsuleCast({0, -2, 0}, {0, 2, 0}, 0.5f, {1, 0, 0}, 20));
    // Too short a sweep stops before it.
    EXPECT_FALSE(w.physics.CapsuleCast({0, 0, -2}, {0, 0, 2}, 0.5f, {1, 0, 0}, 4));
    // It sees where colliders were moved since the last step.
    BoxCollider& wall = w.Box("Wall2", {30, 0, 0}, glm::vec3(1, 10, 10));
    wall.transform().SetPosition({3, 0, 0});
    auto moved = w.physics.CapsuleCast({0, 0, -2}, {0, 0, 2}, 0.5f, {1, 0, 0}, 20);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->gameObject->name(), "Wall2");
    EXPECT_NEAR(moved->distance, 2, 0.02f);
}

TEST(CapsuleCast, RefusesNonFiniteArguments) {
    PhysicsWorld w;
    w.Box("Near", {5, 0, 0});
    EXPECT_FALSE(w.physics.CapsuleCast({0, std::nanf(""), 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, 20));
    EXPECT_TRUE(
        w.world.log().Contains("physics: refused a capsule sweep with a non-finite argument"));
    EXPECT_FALSE(w.physics.CapsuleCast({0, 0, 0}, {0, 0, 0}, 0.5f, {0, 0, 0}, 20));
    EXPECT_FALSE(w.physics.CapsuleCast({0, 0, 0}, {0, 0, 0}, 0, {1, 0, 0}, 20));
}

TEST(SlideCapsule, StopsShortOfAWallAndSlidesAlongIt) {
    // A wall whose face is the plane x = 3, on layer 3; a ball of radius 0.5 at the origin.
    struct Case {
        const char* name;
        glm::vec3 motion;
        uint32_t mask;
        int maxSlides;
        glm::vec3 expect;
    };
    const Case cases[] = {
        {"free move", {1, 0, 1}, kAllLayers, 4, {1, 0, 1}},
        {"straight in stops at the skin", {5, 0, 0}, kAllLayers, 4, {2.49f, 0, 0}},
        {"slanted in slides along", {5, 0, 5}, kAllLayers, 4, {2.49f, 0, 5}},
        {"one sweep only: no slide", {5, 0, 5}, kAllLayers, 1, {2.49f, 0, 2.49f}},
        {"wall masked out", {5, 0, 5}, ~(1u << 3), 4, {5, 0, 5}},
        {"away from it", {-2, 0, 1}, kAllLayers, 4, {-2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        w.Box("Wall", {3.5f, 0, 0}, {1, 4, 40}, false, 3);
        glm::vec3 moved = w.physics.SlideCapsule({0, 0, 0}, {0, 0, 0}, 0.5f, c.motion, c.mask,
                                                 nullptr, c.maxSlides, 0.01f);
        EXPECT_NEAR(moved.x, c.expect.x, 0.02f);
        EXPECT_NEAR(moved.y, c.expect.y, 0.02f);
        EXPECT_NEAR(moved.z, c.expect.z, 0.02f);
    }
}

TEST(SlideCapsule, ComesToRestInACornerAndLeavesWhereItStarted) {
    // Two walls meeting at a corner (faces x = 3 and z = 3): pushed into it, the ball ends at
    // the corner, not through either wall; pushed out, it is not held by the walls it touches.
    PhysicsWorld w;
    w.Box("East", {3.5f, 0, 0}, {1, 4, 40});
    w.Box("North", {0, 0, 3.5f}, {40, 4, 1});
    glm::vec3 in = w.physics.SlideCapsule({0, 0, 0}, {0, 0, 0}, 0.5f, {6, 0, 8});
    EXPECT_NEAR(in.x, 2.49f, 0.02f);
    EXPECT_NEAR(in.z, 2.49f, 0.02f);
    glm::vec3 out = w.physics.SlideCapsule(in, in, 0.5f, {-1, 0, -1});
    EXPECT_NEAR(out.x, -1, 1e-3f);
    EXPECT_NEAR(out.z, -1, 1e-3f);
}

}  // namespace

namespace {

TEST(CapsuleCast, ABatchSeesTheSceneAsItsStartAndLaterQueriesTheMoves) {
    PhysicsWorld w;
    BoxCollider& wall = w.Box("Wall", {5, 0, 0}, glm::vec3(1, 10, 10));
    w.physics.BeginQueryBatch();
    wall.transform().SetPosition({3, 0, 0});
    auto inside = w.physics.CapsuleCast({0, 0, 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, 20);
    ASSERT_TRUE(inside);
    EXPECT_NEAR(inside->distance, 4, 0.02f);
    glm::vec3 slid = w.physics.SlideCapsule({0, 0, 0}, {0, 0, 0}, 0.5f, {6, 0, 0});
    EXPECT_NEAR(slid.x, 3.99f, 0.02f);
    w.physics.EndQueryBatch();
    auto after = w.physics.CapsuleCast({0, 0, 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, 20);
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->distance, 2, 0.02f);
}

}  // namespace

namespace {

// A walker as the crowd's are made: a kinematic body whose object carries its capsule (radius
// 0.4, 1.8 tall, standing on the object's origin) and a wider sense sphere (a trigger of
// radius 1.5 round the capsule's middle), turned a quarter round. A ball of radius 0.5 sweeps
// at the capsule's middle height; only the capsule stops it.
TEST(CapsuleCast, MeetsAWalkersCapsuleAndPassesThroughItsSenseSphere) {
    struct Case {
        const char* name;
        glm::vec3 start, direction;
        bool walkerMoves;
        float distance;  // < 0: nothing met
    };
    const Case cases[] = {
        {"head on", {0, 0.9f, 0}, {1, 0, 0}, false, 4.1f},
        {"through the sphere's edge, past the capsule", {0, 0.9f, 1.2f}, {1, 0, 0}, false, -1},
        {"starts inside the sphere", {3.8f, 0.9f, 0}, {1, 0, 0}, false, 0.3f},
        {"over the capsule's top, through the sphere", {0, 2.6f, 0}, {1, 0, 0}, false, -1},
        {"the walker's own sweep", {5, 0.9f, 0}, {1, 0, 0}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        GameObject& walker = w.world.CreateObject("Walker");
        walker.transform().SetPosition({5, 0, 0});
        walker.transform().SetRotation(Euler(0, 90, 0));
        walker.AddComponent<Rigidbody>().isKinematic = true;
        auto& capsule = walker.AddComponent<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        auto& sense = walker.AddComponent<SphereCollider>();
        sense.radius = 1.5f;
        sense.center = {0, 0.9f, 0};
        sense.SetTrigger(true);
        w.Box("Far", {20, 0, 0}, glm::vec3(1, 10, 10));
        w.Steps(1);
        const GameObject* ignore = c.walkerMoves ? &walker : nullptr;
        auto hit =
            w.physics.CapsuleCast(c.start, c.start, 0.5f, c.direction, 10, kAllLayers, ignore);
        if (c.distance < 0) {
            EXPECT_FALSE(hit) << hit->collider->ToString() << " at " << hit->distance;
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, &capsule);
        EXPECT_EQ(hit->gameObject, &walker);
        EXPECT_NEAR(hit->distance, c.distance, 0.02f);
        EXPECT_NEAR(hit->normal.x, -1, 1e-3f);
    }
}

}  // namespace
