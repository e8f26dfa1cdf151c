// Trigger and collision reports across physics steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsWorld.h"
#include "engine/core/Assert.h"

using namespace engine;
using phystest::PhysicsWorld;
using phystest::Recorder;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Follows one pair through its life as heard from both sides. Each Take is expected to hold only
// what came since the one before, so a repeated or late call shows up in the next check.
TEST(Triggers, EnterStayAndExitAcrossSteps) {
    PhysicsWorld w;
    BoxCollider& zone = w.Box("Zone", {0, 0, 0}, glm::vec3(2), true);
    SphereCollider& ball = w.Sphere("Ball", {5, 0, 0}, 0.5f);
    Recorder& zoneHears = w.Listen(zone);
    Recorder& ballHears = w.Listen(ball);
    w.Steps(2);
    EXPECT_THAT(zoneHears.Take(), IsEmpty());

    // Exact shapes: corner to corner the bounding boxes overlap, the shapes do not.
    ball.transform().SetPosition({1.4f, 0, 1.4f});
    // The zone reaches 1 on x and z. The ball's centre is 0.4 beyond on both, about 0.57 from the
    // zone's edge, more than its radius of 0.5; its bounding box starts at 0.9 and so overlaps.
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), IsEmpty());

    ball.transform().SetPosition({1.3f, 0, 0});
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("enter Ball"));
    EXPECT_THAT(ballHears.Take(), ElementsAre("enter Zone"));
    w.Steps(2);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("stay Ball", "stay Ball"));
    EXPECT_THAT(ballHears.Take(), ElementsAre("stay Zone", "stay Zone"));
    ball.transform().SetPosition({5, 0, 0});
    // Two steps but one exit: once the pair has ended, the second step has nothing to report.
    w.Steps(2);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("exit Ball"));
    EXPECT_THAT(ballHears.Take(), ElementsAre("exit Zone"));
}

// The rig has no collider of its own; it hears the crate through its body, to which the child's
// trigger belongs. The crate has no body, so the rig's kinematic one is what makes this more than
// two fixed shapes.
TEST(Triggers, ReachTheRigidBodysObjectToo) {
    PhysicsWorld w;
    GameObject& rig = w.world.CreateObject("Rig");
    auto& body = rig.AddComponent<Rigidbody>();
    body.isKinematic = true;
    Recorder& rigHears = rig.AddComponent<Recorder>();
    GameObject& sense = w.world.CreateObject("Sense", &rig.transform());
    auto& senseBall = sense.AddComponent<SphereCollider>();
    senseBall.SetTrigger(true);
    Recorder& senseHears = sense.AddComponent<Recorder>();
    w.Box("Crate", {0.5f, 0, 0});
    w.Steps(1);
    EXPECT_THAT(rigHears.Take(), ElementsAre("enter Crate"));
    EXPECT_THAT(senseHears.Take(), ElementsAre("enter Crate"));
}

TEST(Triggers, DeactivatingEndsWithAnExitDestroyingEndsSilently) {
    PhysicsWorld w;
    BoxCollider& zone = w.Box("Zone", {0, 0, 0}, glm::vec3(4), true);
    Recorder& zoneHears = w.Listen(zone);
    SphereCollider& a = w.Sphere("A", {1, 0, 0});
    SphereCollider& b = w.Sphere("B", {-1, 0, 0});
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), IsEmpty());  // neither has moved yet: both are fixed
    // Both balls were inside the zone from the start. A shift of 0.1 keeps them there but makes
    // them count as moving, so the enters come now.
    a.transform().SetPosition({1, 0.1f, 0});
    b.transform().SetPosition({-1, 0.1f, 0});
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("enter A", "enter B"));

    a.gameObject().SetActive(false);
    w.world.DestroyImmediate(b.gameObject());
    w.Steps(1);
    // Both balls left in the same step, yet only the deactivated one is reported: the exit of a
    // destroyed object would have to name something that is gone.
    EXPECT_THAT(zoneHears.Take(), ElementsAre("exit A"));

    // The ball has not been moved again, but still counts as moving after its return, so it enters
    // anew. Disabling just the collider then ends the contact as switching off the object did.
    a.gameObject().SetActive(true);
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("enter A"));
    a.SetEnabled(false);
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("exit A"));
}

// A rig of two colliders (a solid body and a trigger kick volume) on one kinematic body,
// heard by one behaviour on its root, reaching a pick-up: the rig's behaviour takes the
// pick-up on the first call it hears, and taking it switches the pick-up off.
struct Taker : Behaviour {
    std::function<void(Collider&)> take;
    bool onStay = false, taken = false;
    std::vector<std::string> events;
    // The event is recorded before the take, because the take may destroy the object whose name is
    // read here. The collider must not be touched after it.
    void Hear(const char* what, Collider& o, bool takes) {
        events.push_back(what + (" " + o.gameObject().name()));
        // The flag is set before the call, so a call heard while taking cannot take a second time.
        if (takes && !taken) taken = true, take(o);
    }
    void OnTriggerEnter(Collider& o) override { Hear("enter", o, !onStay); }
    void OnTriggerStay(Collider& o) override { Hear("stay", o, onStay); }
    void OnTriggerExit(Collider& o) override { Hear("exit", o, false); }
};

// The capsule and the kick sphere each form a pair with the pick-up, so the rig would normally
// hear everything twice. The first call takes the pick-up away, and the second pair's call in that
// step must then be dropped.
TEST(Triggers, APairSwitchedOffByAnEarlierCallHearsNothingMoreFromThatStep) {
    struct Case {
        const char* name;
        bool onStay;
        std::function<void(World&, Collider&)> take;
        std::vector<std::string> thatStep, nextStep;  // what the rig hears
    };
    const auto off = [](World&, Collider& c) { c.SetEnabled(false); };
    const auto hide = [](World&, Collider& c) { c.gameObject().SetActive(false); };
    const auto destroy = [](World& w, Collider& c) { w.DestroyImmediate(c.gameObject()); };
    // An exit is owed only for an enter that was heard. Taken on enter, the second pair never
    // reported its start, so one exit follows; taken on stay, both had, so two follow.
    const std::vector<std::string> oneExit{"exit PickUp"}, twoExits{"exit PickUp", "exit PickUp"};
    const Case cases[] = {
        {"collider off on enter", false, off, {"enter PickUp"}, oneExit},
        {"object off on enter", false, hide, {"enter PickUp"}, oneExit},
        {"destroyed on enter", false, destroy, {"enter PickUp"}, {}},
        // Both enters were heard a step before, so both pairs exit.
        {"collider off on stay", true, off, {"stay PickUp"}, twoExits},
        {"object off on stay", true, hide, {"stay PickUp"}, twoExits},
        {"destroyed on stay", true, destroy, {"stay PickUp"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        w.Box("PickUp", {0, 0, 0}, glm::vec3(1), true);
        GameObject& rig = w.world.CreateObject("Rig");
        rig.transform().SetPosition({10, 0, 0});
        rig.AddComponent<Rigidbody>().isKinematic = true;
        Taker& taker = rig.AddComponent<Taker>();
        taker.onStay = c.onStay;
        taker.take = [&](Collider& o) { c.take(w.world, o); };
        rig.AddComponent<CapsuleCollider>().height = 2;
        GameObject& kick = w.world.CreateObject("Kick", &rig.transform());
        kick.AddComponent<SphereCollider>().SetTrigger(true);
        // The first step finds the rig ten units off, so the contacts begin only with the move to
        // the origin.
        w.Steps(1);
        rig.transform().SetPosition({0, 0, 0});
        w.Steps(1);
        if (c.onStay) {
            EXPECT_THAT(taker.events, ElementsAre("enter PickUp", "enter PickUp"));
            taker.events.clear();
            // For the stay cases the step before only brought the two enters; this is the step in
            // which the pick-up is taken.
            w.Steps(1);
        }
        EXPECT_EQ(taker.events, c.thatStep);
        taker.events.clear();
        w.Steps(1);
        EXPECT_EQ(taker.events, c.nextStep);
        taker.events.clear();
        // A further step must be silent, or an ended pair would be reporting its exit again.
        w.Steps(1);
        EXPECT_THAT(taker.events, IsEmpty());
    }
}

TEST(Triggers, FixedGeometryNeverMeetsFixedGeometry) {
    // A zone laid over walls: neither moves, so the pair is never tested or reported.
    PhysicsWorld w;
    BoxCollider& zone = w.Box("Zone", {0, 0, 0}, glm::vec3(20), true);
    Recorder& zoneHears = w.Listen(zone);
    // The walls stand at x = -4, -2, 0, 2 and 4, all well inside the zone, which reaches 10 each
    // way.
    for (int i = 0; i < 5; ++i) w.Box("Wall", {float(i) * 2 - 4, 0, 0});
    w.Steps(3);
    EXPECT_THAT(zoneHears.Take(), IsEmpty());
    SphereCollider& walker = w.Sphere("Walker", {30, 0, 0});
    w.Steps(1);
    // The walker shows that the zone does listen: its earlier silence came from the walls being
    // fixed. At a height of 5 the walker is clear of them.
    walker.transform().SetPosition({0, 5, 0});
    w.Steps(1);
    EXPECT_THAT(zoneHears.Take(), ElementsAre("enter Walker"));
}

TEST(Triggers, APropThatStopsBeingATriggerFallsAndCollides) {
    PhysicsWorld w;
    BoxCollider& floor = w.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Recorder& floorHears = w.Listen(floor);
    BoxCollider& prop = w.Box("Prop", {0, 3, 0}, glm::vec3(1), true);
    Rigidbody& body = w.Body(prop, true);
    Recorder& propHears = w.Listen(prop);
    SphereCollider& axe = w.Sphere("Axe", {0.6f, 3, 0}, 0.3f);
    axe.transform().SetPosition({0.6f, 3.01f, 0});
    w.Steps(2);
    EXPECT_THAT(propHears.Take(), ElementsAre("enter Axe", "stay Axe"));

    // From here the prop is solid and free to fall. The contact it had as a trigger must close
    // with an exit before anything else is heard, and must not open again.
    prop.SetTrigger(false);
    body.isKinematic = false;
    w.world.Run(1.5);
    std::vector<std::string> heard = propHears.Take();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "exit Axe");
    EXPECT_THAT(heard, testing::Contains("collide Floor"));
    EXPECT_THAT(heard, testing::Not(testing::Contains("enter Axe")));
    // The floor's top is at 0, so a unit cube at rest has its centre at 0.5.
    EXPECT_NEAR(prop.transform().position().y, 0.5f, 0.05f);

    // The prop goes on resting on the floor for the remainder of the run, but the start of a
    // collision is reported once.
    ASSERT_EQ(floorHears.collisions.size(), 1u);
    const Collision& hit = floorHears.collisions[0];
    EXPECT_EQ(hit.gameObject, &prop.gameObject());
    EXPECT_EQ(hit.rigidbody, &body);
    ASSERT_FALSE(hit.contacts.empty());
    for (const ContactPoint& c : hit.contacts) {
        EXPECT_NEAR(c.normal.y, -1, 1e-3);  // from the prop towards the floor
        EXPECT_NEAR(c.point.y, 0, 0.05);
    }
    // The floor stands still, so this is the prop's own velocity as the floor sees it, negative
    // for downwards.
    EXPECT_LT(hit.relativeVelocity.y, -3);  // the prop came down fast
}

TEST(IgnoreCollision, ThePairNoLongerCollidesOrTriggers) {
    PhysicsWorld w;
    BoxCollider& floor = w.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    BoxCollider& crate = w.Box("Crate", {0, 2, 0});
    w.Body(crate);
    BoxCollider& zone = w.Box("Zone", {0, -3, 0}, {4, 2, 4}, true);
    Recorder& zoneHears = w.Listen(zone);
    w.physics.IgnoreCollision(crate, floor);
    w.physics.IgnoreCollision(crate, zone);
    // Asked in the opposite order to the one it was set in: the pair has no first and second.
    EXPECT_TRUE(w.physics.IsIgnoringCollision(floor, crate));
    // The exclusion lasts through a deactivation.
    floor.gameObject().SetActive(false);
    floor.gameObject().SetActive(true);
    w.world.Run(1.5);
    // The zone's underside is at -4, so a crate below -5 has passed wholly through both the floor
    // and the zone.
    EXPECT_LT(crate.transform().position().y, -5);
    EXPECT_THAT(zoneHears.Take(), IsEmpty());

    // Lifted again and allowed back: it lands.
    w.physics.IgnoreCollision(crate, floor, false);
    crate.transform().SetPosition({0, 2, 0});
    // Moving the crate back does not stop it; without this it would start with the speed of its
    // long fall.
    crate.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    w.world.Run(1.5);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

}  // namespace

namespace {

// Steps the physics again from inside a contact call.
struct StepsInsideAContact : engine::Behaviour {
    void OnTriggerEnter(engine::Collider&) override {
        world().Service<engine::PhysicsScene>().FixedStep(0.02f);
    }
};

// Ids and pairs are one scene's own: a collider of another world would alias one of this
// scene's, and a step inside a contact call would replace the events being delivered.
TEST(PhysicsScene, StopsACallThatBreaksItsPreconditions) {
#if !DEADGAZE_ASSERTS_ON
    GTEST_SKIP() << "the checks are compiled away in this build";
#else
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* says;
    };
    const Case cases[] = {
        {"a pair ignored across worlds",
         [] {
             // The worlds are made inside the call, so they exist only in the process that is
             // expected to die.
             PhysicsWorld a, b;
             a.physics.IgnoreCollision(a.Box("Here", {0, 0, 0}), b.Box("There", {0, 0, 0}));
         },
         "a pair ignored with a collider of another world"},
        {"an explosion on a body of another world",
         [] {
             PhysicsWorld a, b;
             engine::Rigidbody& there = b.Body(b.Sphere("Crate", {0, 0, 0}));
             a.physics.ApplyExplosion(there, 10, {0, 0, 0}, 5, 0, engine::ForceMode::Force);
         },
         "an explosion on a body of another world"},
        {"a step inside a contact call",
         [] {
             PhysicsWorld w;
             w.Box("Zone", {0, 0, 0}, glm::vec3(2), true)
                 .gameObject()
                 .AddComponent<StepsInsideAContact>();
             // The ball overlaps the zone from the start, so stepping brings the enter call that
             // steps the physics again.
             w.Body(w.Sphere("Ball", {0, 0, 0}), true);
             w.Steps(2);
         },
         "a physics step inside a physics step's contact call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the call in a child process, so the table can go on after each abort.
        // The text is matched as a regular expression against the child's error output, so a death
        // for another reason fails the test.
        EXPECT_DEATH(c.call(), c.says);
    }
#endif
}

}  // namespace
