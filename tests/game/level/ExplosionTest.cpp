// Blasts and what reacts to "Axe": the explosion's reach and its force once per collider,
// single explosives and fields, falling props, and the effect that removes itself.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "game/Types.h"
#include "game/level/DestructibleProps.h"
#include "game/level/Explosion.h"
#include "game/level/LeakFireAfterExplosion.h"
#include "game/level/TriggererExplosion.h"

namespace {

// Builds a template in memory that holds nothing but a name, so no asset has to be loaded and
// whatever a component spawns from it can be counted or found by that name.
engine::TemplateRef Named(const char* name) {
    auto t = std::make_shared<engine::Template>();
    t->name = name;
    t->root = {{"name", name}};
    return engine::TemplateRef(t);
}

// A world with the game's types and no gravity, so a velocity read in a test comes from the blast
// or from the test itself. FallingProp turns gravity back on because it measures a fall.
struct BlastWorld {
    engine::World w;
    BlastWorld() {
        game::RegisterTypes(w.types());
        w.Service<engine::PhysicsScene>().SetGravity({0, 0, 0});
    }
    // Extra colliders share the body's centre and default size, so they add to the number of
    // colliders the blast meets without changing the distance or the shape.
    engine::Rigidbody& Body(glm::vec3 at, int colliders = 1) {
        engine::GameObject& o = w.CreateObject("Body");
        o.transform().SetPosition(at);
        for (int i = 0; i < colliders; ++i) o.AddComponent<engine::BoxCollider>();
        return o.AddComponent<engine::Rigidbody>();
    }
    // A kinematic box tagged "Axe" (a swung tool, a thrown log) that scripts move.
    engine::GameObject& Axe(glm::vec3 at) {
        engine::GameObject& o = w.CreateObject("Axe");
        o.SetTag("Axe");
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>();
        o.AddComponent<engine::Rigidbody>().isKinematic = true;
        return o;
    }
    // Sets the position directly, then runs frames so that the physics scene can notice the new
    // overlap, or the end of the old one. Without them, two moves in a row would count only as the
    // last position.
    void Move(engine::GameObject& o, glm::vec3 to) {
        o.transform().SetPosition(to);
        w.RunFrames(3);
    }
    size_t Count(const char* name) {
        size_t n = 0;
        for (engine::GameObject* o : w.objects()) n += o->name() == name;
        return n;
    }
};

// The centre of `inside` lies at 50.4, itself beyond the radius of 50, while its near face is at
// 50.4 - 0.5 = 49.9. It must still be pushed, so reach is measured to the collider and not to the
// body's centre.
TEST(Explosion, PushesWhatReachesIntoTheSphereOncePerCollider) {
    BlastWorld b;
    auto& blast = b.w.CreateObject("Blast").AddComponent<game::Explosion>();
    EXPECT_EQ(blast.radius, 50);
    EXPECT_EQ(blast.power, 10);
    blast.power = 100;
    // Unit boxes: one reaching to 49.9 from the centre, one starting at 50.1.
    engine::Rigidbody& inside = b.Body({50.4f, 0, 0});
    engine::Rigidbody& outside = b.Body({-50.6f, 0, 0});
    engine::Rigidbody& single = b.Body({0, 0, 20});
    engine::Rigidbody& twice = b.Body({0, 0, -20}, 2);
    engine::GameObject& wall = b.w.CreateObject("Wall");  // no body: passed over
    wall.AddComponent<engine::BoxCollider>();
    b.w.Tick(0.02f);

    blast.ExplosionFired();
    // The push shows up in the velocity only once physics has stepped, so frames run before
    // anything is read.
    b.w.RunFrames(2);
    EXPECT_TRUE(b.w.log().Contains("Explosion fired"));
    EXPECT_GT(inside.velocity().x, 0.f);
    // Exact comparison holds here: there is no gravity, and a body out of reach gets no force at
    // all.
    EXPECT_EQ(outside.velocity(), glm::vec3(0));
    ASSERT_GT(single.velocity().z, 0.f);
    EXPECT_GT(single.velocity().y, 0.f);  // the upward modifier lifts
    // Both bodies are 20 units from the centre on opposite sides, so one push has the same size
    // for each. Two colliders take it twice, and the minus sign allows for the flight towards
    // negative z.
    EXPECT_NEAR(-twice.velocity().z, 2 * single.velocity().z, 1e-3f);
    EXPECT_EQ(b.w.faultCount(), 0);
}

TEST(TriggererExplosion, ASingleExplosiveGoesAndAFieldStays) {
    BlastWorld b;
    engine::GameObject* explosive[2];
    // The index doubles as the flag: 0 is the barrel at x = 0, and 1 is the field at x = 20, far
    // enough apart that one strike cannot touch both.
    for (int field = 0; field < 2; ++field) {
        engine::GameObject& o = b.w.CreateObject(field ? "Field" : "Barrel");
        o.transform().SetPosition({field * 20.f, 0, 0});
        o.AddComponent<engine::BoxCollider>().SetTrigger(true);
        auto& t = o.AddComponent<game::TriggererExplosion>();
        t.ExploPrefab = Named("Boom");
        t.Field = field == 1;
        explosive[field] = &o;
    }
    // The barrel destroys itself, which would leave the raw pointer dangling. An ObjectRef turns
    // false instead, and that is what the test checks.
    engine::ObjectRef barrel(explosive[0]), field(explosive[1]);
    engine::GameObject& plank = b.w.CreateObject("Plank");  // untagged: nothing happens
    plank.AddComponent<engine::BoxCollider>();
    plank.AddComponent<engine::Rigidbody>().isKinematic = true;
    b.Move(plank, {0, 0, 0});
    b.Move(plank, {20, 0, 0});
    EXPECT_EQ(b.Count("Boom"), 0u);

    engine::GameObject& axe = b.Axe({0, 10, 0});
    // Each round lifts the axe to y = 10 after a strike, clear of both boxes, so the next descent
    // is a new entry and not a continued overlap.
    for (int round = 0; round < 3; ++round) {
        b.Move(axe, {0, 0, 0});
        b.Move(axe, {0, 10, 0});
        b.Move(axe, {20, 0, 0});
        b.Move(axe, {20, 10, 0});
    }
    EXPECT_FALSE(barrel);
    EXPECT_TRUE(field);
    // One blast from the barrel in the first round plus one from the field in each of three rounds
    // gives 1 + 3 = 4.
    EXPECT_EQ(b.Count("Boom"), 4u);  // the barrel once, the field every time
}

// The box is not a trigger here, so the strike arrives as a collision. The log's front face starts
// at z = 2.5 and the field's face is at 0.5; at 20 units a second the gap of 2 closes in 0.1 s.
TEST(TriggererExplosion, ASolidStrikeRestsTheFieldForThreeSeconds) {
    BlastWorld b;
    engine::GameObject& o = b.w.CreateObject("Field");
    auto& box = o.AddComponent<engine::BoxCollider>();
    auto& t = o.AddComponent<game::TriggererExplosion>();
    t.ExploPrefab = Named("Boom");
    t.Field = true;
    engine::GameObject& axe = b.w.CreateObject("Log");
    axe.SetTag("Axe");
    axe.transform().SetPosition({0, 0, 3});
    axe.AddComponent<engine::BoxCollider>();
    axe.AddComponent<engine::Rigidbody>().SetVelocity({0, 0, -20});
    b.w.RunFrames(15);
    ASSERT_EQ(b.Count("Boom"), 1u);
    glm::vec3 at{};
    for (engine::GameObject* x : b.w.objects())
        if (x->name() == "Boom") at = x->transform().position();
    EXPECT_NEAR(at.z, 0.5f, 0.2f);  // on the face it was struck
    EXPECT_FALSE(box.enabled());
    EXPECT_TRUE(o.activeSelf());
    axe.transform().SetPosition({0, 0, 30});  // away, or it would set the field off again
    // With no gravity or further contact to stop it, leftover speed would carry the log on, so it
    // is cleared along with the move.
    axe.GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 0});
    b.w.Run(2.5);
    EXPECT_FALSE(box.enabled());
    // 2.5 s is still within the rest and 2.5 + 0.6 = 3.1 s is past it, so the two checks bracket
    // the three seconds.
    b.w.Run(0.6);
    EXPECT_TRUE(box.enabled());
}

struct PropCase {
    bool lights;
};

class FallingProp : public ::testing::TestWithParam<PropCase> {};

TEST_P(FallingProp, FallsOnceAndPutsOutItsLampFirst) {
    const bool lights = GetParam().lights;
    BlastWorld b;
    b.w.Service<engine::PhysicsScene>().SetGravity({0, -9.81f, 0});
    engine::GameObject& prop = b.w.CreateObject("Lamppost");
    prop.transform().SetPosition({0, 5, 0});
    // The prop begins as a kinematic trigger, which holds it in the air. The strike has to undo
    // both settings: one to let gravity act, the other to make it solid.
    auto& box = prop.AddComponent<engine::BoxCollider>();
    box.SetTrigger(true);
    auto& body = prop.AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    engine::GameObject& lamp = b.w.CreateObject("Lamp", &prop.transform());
    lamp.AddComponent<engine::Light>();
    engine::GameObject& glass = b.w.CreateObject("Glass", &prop.transform());
    auto& renderer = glass.AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>();
    material->EnableKeyword("_EMISSION");
    renderer.SetSharedMaterial(material);
    auto& p = prop.AddComponent<game::DestructibleProps>();
    p.Lights = lights;
    p.Lamp = &lamp;
    p.MeshEmmisive = &glass;

    engine::GameObject& axe = b.Axe({10, 5, 0});
    b.Move(axe, {0, 5, 0});
    EXPECT_EQ(lamp.activeSelf(), !lights);
    // Read through the renderer and not through the local `material`, so the check holds even if
    // the prop changes the keyword on a copy.
    EXPECT_EQ(renderer.material().IsKeywordEnabled("_EMISSION"), !lights);
    EXPECT_FALSE(box.isTrigger());
    EXPECT_FALSE(body.isKinematic);
    b.Move(axe, {10, 5, 0});
    b.w.Run(0.5);
    // Free fall for 0.5 s covers about 0.5 * 9.81 * 0.25 = 1.2 units, which takes the prop from 5
    // to below 4.
    EXPECT_LT(prop.transform().position().y, 4.f);

    // Fallen and solid: a later "Axe" finds nothing to set off.
    lamp.SetActive(true);
    // The lamp was switched on again by hand, so in the case with lights a second reaction would
    // show as the lamp going dark.
    b.Move(axe, prop.transform().position());
    EXPECT_TRUE(lamp.activeSelf());
    EXPECT_EQ(b.w.faultCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(DestructibleProps, FallingProp,
                         ::testing::Values(PropCase{true}, PropCase{false}));

TEST(LeakFireAfterExplosion, SoundsAndGoesAfterASecondLeavingItsFire) {
    BlastWorld b;
    engine::GameObject& effect = b.w.CreateObject("Explosion");
    effect.transform().SetPosition({3, 0, 4});
    auto& source = effect.AddComponent<engine::AudioSource>();
    // Keeps the source silent by itself, so isPlaying() below can only be the component's doing.
    source.playOnAwake = false;
    auto& leak = effect.AddComponent<game::LeakFireAfterExplosion>();
    leak.SpawnLeakFire = true;
    leak.FirePref = Named("Fire");
    for (int i = 0; i < 3; ++i) {
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = "boom";
        clip->sampleRate = 1000;
        clip->channels = 1;
        clip->samples.assign(500, 0);
        leak.ExploSounds.emplace_back(clip);
    }
    // The effect destroys itself, so it is watched through a reference that turns false.
    engine::ObjectRef self(&effect);
    b.w.Tick(0.02f);
    EXPECT_GE(leak.idSound(), 0);
    EXPECT_LE(leak.idSound(), 2);
    EXPECT_TRUE(source.isPlaying());
    engine::GameObject* fire = b.w.Find("Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->transform().position(), glm::vec3(3, 0, 4));
    // With the first frame this makes 0.02 + 0.96 = 0.98 s, just short of a second; the next 0.04
    // s takes it to 1.02.
    b.w.Run(0.96);
    EXPECT_TRUE(self);
    b.w.Run(0.04);
    EXPECT_FALSE(self);
    // The fire outlives the effect, so it must not be spawned as the effect's child.
    EXPECT_NE(b.w.Find("Fire"), nullptr);
}

}  // namespace
