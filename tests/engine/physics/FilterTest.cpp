// Which pairs the physics looks at: the layer matrix, and trigger pairs only where someone
// hears them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PhysicsWorld.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

using namespace engine;
using phystest::PhysicsWorld;
using phystest::Recorder;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Counts what it hears without being a Recorder (which would make every collider it sits by a
// listener).
struct Mover : Behaviour {
    void Update() override {}
};

TEST(LayerMatrix, LayersThatDoNotMeetNeitherTriggerNorCollide) {
    struct Case {
        int zoneLayer, ballLayer;
        bool ignore;
        bool heard;
    };
    for (const Case& c : {Case{8, 9, true, false}, Case{8, 9, false, true}, Case{8, 8, true, false},
                          Case{0, 9, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.zoneLayer << " " << c.ballLayer << " " << c.ignore);
        PhysicsWorld w;
        w.physics.IgnoreLayerCollision(8, c.ballLayer, c.ignore);
        EXPECT_EQ(w.physics.GetIgnoreLayerCollision(c.ballLayer, 8), c.ignore);
        BoxCollider& zone = w.Box("Zone", {0, 0, 0}, glm::vec3(2), true, c.zoneLayer);
        Recorder& hears = w.Listen(zone);
        // A floor on the zone's layer and a ball dropped onto it on the ball's layer.
        w.Box("Floor", {10, 0, 10}, {4, 1, 4}, false, c.zoneLayer);
        SphereCollider& ball = w.Sphere("Ball", {10, 1.6f, 10});
        ball.gameObject().SetLayer(c.ballLayer);
        w.Body(ball);
        SphereCollider& probe = w.Sphere("Probe", {5, 0, 0});
        probe.gameObject().SetLayer(c.ballLayer);
        w.Steps(1);
        probe.transform().SetPosition({0.5f, 0, 0});
        w.Steps(30);
        EXPECT_EQ(!hears.Take().empty(), c.heard);
        // Resting on the floor, or fallen through it.
        EXPECT_EQ(ball.transform().position().y > 0.5f, c.heard);
    }
}

TEST(LayerMatrix, ChangingTheRulesOrALayerEndsAndStartsContacts) {
    PhysicsWorld w;
    BoxCollider& zone = w.Box("Zone", {0, 0, 0}, glm::vec3(2), true, 8);
    Recorder& hears = w.Listen(zone);
    SphereCollider& ball = w.Sphere("Ball", {5, 0, 0});
    w.Steps(1);
    ball.transform().SetPosition({0.5f, 0, 0});
    w.Steps(1);
    EXPECT_THAT(hears.Take(), ElementsAre("enter Ball"));

    w.physics.IgnoreLayerCollision(8, 0);
    w.Steps(1);
    EXPECT_THAT(hears.Take(), ElementsAre("exit Ball"));
    w.Steps(1);
    EXPECT_THAT(hears.Take(), IsEmpty());

    ball.gameObject().SetLayer(3);  // a layer that still meets 8
    w.Steps(1);
    EXPECT_THAT(hears.Take(), ElementsAre("enter Ball"));
    ball.gameObject().SetLayer(0);
    w.Steps(1);
    EXPECT_THAT(hears.Take(), ElementsAre("exit Ball"));

    w.physics.IgnoreLayerCollision(0, 8, false);
    w.Steps(1);
    EXPECT_THAT(hears.Take(), ElementsAre("enter Ball"));
}

TEST(LayerMatrix, TheSceneSettingsSetItByNumberOrName) {
    PhysicsWorld w;
    w.world.SetLayerName(8, "Zombies");
    w.physics.SceneLoading(nlohmann::json::parse(R"({
        "ignoreLayerCollisions": [["Zombies", "Zombies"], [3, "Zombies"]],
        "reportTriggerLayers": ["Zombies", 4]})"));
    EXPECT_TRUE(w.physics.GetIgnoreLayerCollision(8, 8));
    EXPECT_TRUE(w.physics.GetIgnoreLayerCollision(8, 3));
    EXPECT_FALSE(w.physics.GetIgnoreLayerCollision(3, 3));
    EXPECT_FALSE(w.physics.GetIgnoreLayerCollision(0, 8));
    EXPECT_TRUE(w.physics.LayerReportsTriggers(8));
    EXPECT_TRUE(w.physics.LayerReportsTriggers(4));
    EXPECT_FALSE(w.physics.LayerReportsTriggers(0));
    EXPECT_THAT(w.world.log().lines(), IsEmpty());

    // The next scene starts from a matrix where all meet; faults are reported, good entries kept.
    w.physics.SceneLoading(nlohmann::json::parse(R"({
        "ignoreLayerCollisions": [[1, "Nowhere"], [2, 5], [40, 1], 7],
        "reportTriggerLayers": "Zombies"})"));
    EXPECT_FALSE(w.physics.GetIgnoreLayerCollision(8, 8));
    EXPECT_TRUE(w.physics.GetIgnoreLayerCollision(2, 5));
    EXPECT_FALSE(w.physics.GetIgnoreLayerCollision(1, 1));
    EXPECT_FALSE(w.physics.LayerReportsTriggers(8));
    EXPECT_THAT(
        w.world.log().lines(),
        ElementsAre("physics: setting \"ignoreLayerCollisions\" must be a list of layer pairs",
                    "physics: setting \"reportTriggerLayers\" must be a list of layers"));
}

TEST(TriggerListeners, PairsFormOnlyWhereSomeoneHears) {
    PhysicsWorld w;
    // Two moving triggers and a moving solid inside each other, none of them listening.
    SphereCollider& a = w.Sphere("A", {0, 0, 0}, 1, true);
    SphereCollider& b = w.Sphere("B", {0.5f, 0, 0}, 1, true);
    SphereCollider& c = w.Sphere("C", {0, 0.5f, 0}, 0.5f);
    a.gameObject().AddComponent<Mover>();
    w.Body(a, true);
    w.Body(b, true);
    w.Body(c, true);
    w.Steps(3);
    EXPECT_EQ(w.physics.touchingPairs(), 0u);

    // A listener that joins later hears the contacts begin.
    Recorder& hears = w.Listen(b);
    w.Steps(1);
    EXPECT_THAT(hears.Take(), testing::UnorderedElementsAre("enter A", "enter C"));
    EXPECT_EQ(w.physics.touchingPairs(), 2u);
    w.Steps(1);
    EXPECT_THAT(hears.Take(), testing::UnorderedElementsAre("stay A", "stay C"));
}

TEST(TriggerListeners, AReportingLayerFormsPairsWithoutListeners) {
    PhysicsWorld w;
    w.physics.SetLayerReportsTriggers(8);
    SphereCollider& a = w.Sphere("A", {0, 0, 0}, 1, true);
    SphereCollider& b = w.Sphere("B", {0.5f, 0, 0}, 1, true);
    SphereCollider& c = w.Sphere("C", {0, 0.5f, 0}, 1, true);
    a.gameObject().SetLayer(8);
    for (Collider* s :
         {static_cast<Collider*>(&a), static_cast<Collider*>(&b), static_cast<Collider*>(&c)})
        w.Body(*s, true);
    w.Steps(2);
    EXPECT_EQ(w.physics.touchingPairs(), 2u);  // a-b and a-c; b-c has no one to hear it
    w.physics.SetLayerReportsTriggers(8, false);
    w.Steps(1);
    EXPECT_EQ(w.physics.touchingPairs(), 0u);
}

TEST(TriggerListeners, CollisionsNeedNoListener) {
    PhysicsWorld w;
    w.Box("Floor", {0, 0, 0}, {4, 1, 4});
    SphereCollider& ball = w.Sphere("Ball", {0, 1.5f, 0});
    w.Body(ball);
    w.Steps(40);
    EXPECT_GT(ball.transform().position().y, 0.9f);
    EXPECT_EQ(w.physics.touchingPairs(), 1u);
}

TEST(KinematicBodies, ASolidAndATriggerOnOneObjectMoveTogetherAndOnlyTheSolidPushes) {
    // The walker listens to nothing, so its capsule and sense sphere share one Bullet object;
    // the balls listen.
    PhysicsWorld w;
    w.physics.SetGravity({0, 0, 0});
    GameObject& walker = w.world.CreateObject("Walker");
    auto& body = walker.AddComponent<Rigidbody>();
    body.isKinematic = true;
    auto& capsule = walker.AddComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    auto& sense = walker.AddComponent<SphereCollider>();
    sense.radius = 2;
    sense.SetTrigger(true);
    // One ball inside the sense sphere only, one that the capsule walks into.
    SphereCollider& near = w.Sphere("Near", {0, 0, 1.5f}, 0.3f);
    w.Body(near);
    Recorder& nearHears = w.Listen(near);
    // And one that listens to nothing, in the capsule's way too: solids meet all the same.
    SphereCollider& quiet = w.Sphere("Quiet", {2, 0, 0.5f}, 0.3f);
    w.Body(quiet);
    SphereCollider& ahead = w.Sphere("Ahead", {3, 0, 0}, 0.3f);
    w.Body(ahead);
    Recorder& aheadHears = w.Listen(ahead);
    w.Steps(5);
    EXPECT_THAT(nearHears.Take(), testing::Contains("enter Walker"));
    EXPECT_EQ(near.transform().position(), glm::vec3(0, 0, 1.5f));  // the sense pushed nothing

    for (int i = 0; i < 20; ++i) {
        walker.transform().SetPosition({0.15f * float(i + 1), 0, 0});
        w.Steps(1);
    }
    EXPECT_THAT(nearHears.Take(), testing::Contains("exit Walker"));
    std::vector<std::string> heard = aheadHears.Take();
    EXPECT_THAT(heard, testing::Contains("enter Walker"));
    EXPECT_THAT(heard, testing::Contains("collide Walker"));
    EXPECT_GT(ahead.transform().position().x, 3.2f);  // the capsule shoved it on
    EXPECT_GT(quiet.transform().position().z, 0.6f);  // and this one aside
    auto hit = w.physics.Raycast({3, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, &walker);
    EXPECT_EQ(hit->collider, &sense);  // the sphere's top comes first
    w.physics.queriesHitTriggers = false;
    hit = w.physics.Raycast({3, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &capsule);
    EXPECT_NEAR(hit->point.y, 0.9f, 1e-3);
}

TEST(TerrainCollider, CellsSplitFromTheirFirstCornerToTheOpposite) {
    // One cell, raised at the corners (0, 0) and (1, 1) only: split along that diagonal the
    // middle of the cell lies at full height; split along the other it would lie at zero.
    World world;
    GameObject& ground = world.CreateObject("Ground");
    auto& terrain = ground.AddComponent<Terrain>();
    terrain.SetSize({10, 2, 10});
    terrain.SetHeights(2, {1, 0, 0, 1});
    ground.AddComponent<TerrainCollider>();
    PhysicsScene& physics = world.Service<PhysicsScene>();
    for (float t : {0.3f, 0.5f, 0.7f}) {
        auto hit = physics.Raycast({10 * t, 10, 10 * t}, {0, -1, 0});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 2, 1e-3);
    }
    auto off = physics.Raycast({7, 10, 2}, {0, -1, 0});  // (0.7, 0.2): below the diagonal
    ASSERT_TRUE(off);
    EXPECT_NEAR(off->point.y, 2 * (1 - 0.7f + 0.2f), 1e-3);
}

}  // namespace
