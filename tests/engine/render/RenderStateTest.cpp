// The rendering-side state that runs headless, with no GL context: materials and renderers,
// quality levels, particle systems, the humanoid body, render settings from a scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/World.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTypes.h"
#include "tests/support/AssetFolder.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Getters return the caller's fallback, or zero when none is given, until a value is stored under
// that name. The second read passes 0.5 and gets it back, which shows that the fallback belongs to
// the call and is not a default kept by the material.
TEST(Material, KeepsPropertiesKeywordsAndOffsetsByName) {
    Material m;
    EXPECT_EQ(m.GetFloat("_Metallic"), 0.f);
    EXPECT_EQ(m.GetFloat("_Glossiness", 0.5f), 0.5f);
    m.SetFloat("_Metallic", 0.3f);
    m.SetFloat("_Glossiness", 0.9f);
    m.SetInt("_ZTest", 4);
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.3f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.9f);
    EXPECT_EQ(m.GetInt("_ZTest"), 4);
    EXPECT_EQ(m.GetInt("_Other", 8), 8);

    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    m.EnableKeyword("_EMISSION");
    // Enabled twice on purpose: the single disable below must still turn the keyword off, so
    // keywords act as a set and not as a count.
    m.EnableKeyword("_EMISSION");
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    m.DisableKeyword("_EMISSION");
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    // Nothing is asserted here; disabling a keyword that was never enabled just has to return
    // without a fault.
    m.DisableKeyword("_NEVER_SET");

    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.f));
    m.SetTextureOffset("_MainTex", {0.25f, 1.5f});
    // A second texture name, so the reads below show that one offset does not overwrite the other.
    m.SetTextureOffset("_DetailTex", {2, 0});
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.25f, 1.5f));
    EXPECT_EQ(m.GetTextureOffset("_DetailTex"), glm::vec2(2, 0));

    // "_Color" is not just another named property: setting it must show in the public color field.
    m.SetColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(m.color, (Color{1, 0, 0, 1}));

    Material copy = m;  // a copy goes its own way
    copy.SetFloat("_Metallic", 1.f);
    copy.EnableKeyword("_EMISSION");
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.3f);
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
}

TEST(MeshRenderer, MaterialIsTheRenderersOwnCopyAndTheSharedOneStaysPut) {
    World world;
    auto shared = std::make_shared<Material>(ShaderKind::Lit, Color{0.5f, 0.5f, 0.5f, 1});
    auto& a = world.CreateObject("A").AddComponent<MeshRenderer>();
    auto& b = world.CreateObject("B").AddComponent<MeshRenderer>();
    // The same material fills both slots, so slot 0 and slot 1 can each be checked for making its
    // own copy.
    a.materials = {shared, shared};
    b.materials = {shared};

    // The first call replaces slot 0 with a copy. The reference is kept so that the next call can
    // be compared by address, and so that the write goes to the copy and not to the material b
    // still uses.
    Material& own = a.material();
    own.SetFloat("_Metallic", 1.f);
    EXPECT_EQ(&a.material(), &own) << "the copy is made once";
    EXPECT_EQ(shared->GetFloat("_Metallic"), 0.f);
    EXPECT_EQ(b.sharedMaterial(), shared);
    EXPECT_NE(a.sharedMaterial(), shared);  // the slot now holds the copy

    a.materialAt(1).EnableKeyword("_EMISSION");
    EXPECT_FALSE(shared->IsKeywordEnabled("_EMISSION"));
    // The renderer has slots 0 and 1, so 2 is the first index past the end. It raises a fault, as
    // does material() on a renderer with no materials at all.
    EXPECT_THROW(a.materialAt(2), SceneFault);
    auto& none = world.CreateObject("C").AddComponent<MeshRenderer>();
    EXPECT_THROW(none.material(), SceneFault);

    // Handing a renderer a material gives it that one; a later material() keeps it.
    auto gazed = std::make_shared<Material>(ShaderKind::Unlit);
    b.SetMaterial(gazed);
    EXPECT_EQ(&b.material(), gazed.get());
    // The contrast with SetMaterial: a material set as shared is not taken as the renderer's own,
    // so the next material() call must copy it and return a different address.
    b.SetSharedMaterial(shared);
    EXPECT_NE(&b.material(), shared.get());
}

// A scratch asset folder with a scene and a material file in it.
class SceneFiles : public ::testing::Test {
  protected:
    // Both steps have to come before a scene is loaded: the root is where its relative paths
    // start, and the registered types are what the "type" names in its components refer to.
    void SetUp() override {
        world.assets().SetRoot(assets.str());
        RegisterRenderTypes(world.types());
    }
    void Write(const std::string& relative, const std::string& text) {
        assets.Write(relative, text);
    }
    // Declared before the world, so it is destroyed after it and the folder object outlives the
    // world whose asset root it supplied.
    testsupport::AssetFolder assets;
    World world;
};

TEST_F(SceneFiles, AMaterialFileIsSharedByEveryRendererThatNamesIt) {
    Write("materials/wet.json",
          R"({"shader": "Lit", "color": [0.2, 0.3, 0.4], "floats": {"_Metallic": 0.1},
              "keywords": ["_EMISSION"], "offsets": {"_MainTex": [0, 0.5]}})");
    // Both renderers name the same file, while B's second slot describes its material in place, so
    // one scene covers both forms.
    Write("scenes/s.scene.json", R"({"objects": [
        {"name": "A", "components": [{"type": "MeshFilter", "mesh": "Sphere"},
            {"type": "MeshRenderer", "materials": [{"asset": "materials/wet.json"}]}]},
        {"name": "B", "components": [{"type": "MeshRenderer",
            "materials": [{"asset": "materials/wet.json"}, {"shader": "Unlit", "color": [1, 0, 0]}]}]}
    ]})");
    ASSERT_TRUE(world.LoadSceneNow("s")) << ::testing::PrintToString(world.log().lines());
    auto* a = world.Find("A")->GetComponent<MeshRenderer>();
    auto* b = world.Find("B")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(a->sharedMaterial());
    // This compares pointers, not contents: two equal materials loaded separately would fail.
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    const Material& m = *a->sharedMaterial();
    EXPECT_EQ(m.shader, ShaderKind::Lit);
    EXPECT_FLOAT_EQ(m.color.b, 0.4f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic"), 0.1f);
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0, 0.5f));
    EXPECT_EQ(b->materials[1]->shader, ShaderKind::Unlit);
    EXPECT_EQ(world.Find("A")->GetComponent<MeshFilter>()->mesh, MeshKind::Sphere);
}

TEST_F(SceneFiles, BadMaterialsAndMeshesAreFaultsOfTheScene) {
    Write("materials/broken.json", "{not json");
    struct Case {
        const char* component;
        const char* fault;
    };
    for (Case c : {
             Case{R"({"type": "MeshRenderer", "materials": [{"asset": "materials/none.json"}]})",
                  "none.json"},
             Case{R"({"type": "MeshRenderer", "materials": [{"asset": "materials/broken.json"}]})",
                  "broken.json:1:3: malformed JSON"},
             Case{R"({"type": "MeshRenderer", "materials": [{"shader": "Glass"}]})", "shader"},
             Case{R"({"type": "MeshFilter", "mesh": "Teapot"})", "Teapot"},
             Case{R"({"type": "Light", "type2": 1})", "type2"},
         }) {
        // Without this, a fault logged by an earlier case could satisfy the check for a later one.
        world.log().Clear();
        Write("scenes/bad.scene.json",
              std::string(R"({"objects": [{"name": "X", "components": [)") + c.component + "]}]}");
        EXPECT_FALSE(world.LoadSceneNow("bad")) << c.component;
        EXPECT_TRUE(world.log().Contains(c.fault)) << c.component << "\n"
                                                   << ::testing::PrintToString(world.log().lines());
    }
}

TEST_F(SceneFiles, TheScenesRenderBlockSetsFogAmbientAndSky) {
    // The unknown "oops" entry sits among valid ones: the load must still succeed and the other
    // values still apply, with only a log line for the stray name.
    Write("scenes/storm.scene.json", R"({"settings": {"render": {"fog": true,
        "fogColor": [0.4, 0.4, 0.45], "fogDensity": 0.05, "ambientLight": [0.1, 0.1, 0.1],
        "skyTop": [0, 0, 0.2], "oops": 1}}, "objects": []})");
    Write("scenes/clear.scene.json", R"({"objects": []})");
    // Taken once, before either load, and read after both, so the scenes must update this same
    // service object and not put another in its place.
    RenderSettings& rs = world.Service<RenderSettings>();
    ASSERT_TRUE(world.LoadSceneNow("storm"));
    EXPECT_TRUE(rs.fog);
    EXPECT_FLOAT_EQ(rs.fogDensity, 0.05f);
    EXPECT_FLOAT_EQ(rs.fogColor.b, 0.45f);
    EXPECT_FLOAT_EQ(rs.skybox.top.b, 0.2f);
    EXPECT_TRUE(world.log().Contains("render settings: unknown entry \"oops\""));
    ASSERT_TRUE(world.LoadSceneNow("clear"));
    EXPECT_FALSE(rs.fog) << "the next scene starts from the defaults";
}

TEST_F(SceneFiles, RenderSettingsMadeAfterTheSceneLoadedStillTakeItsBlock) {
    Write("scenes/storm.scene.json",
          R"({"settings": {"render": {"fog": true, "fogDensity": 0.05}}, "objects": []})");
    ASSERT_TRUE(world.LoadSceneNow("storm"));
    RenderSettings& rs = world.Service<RenderSettings>();  // as a renderer attached later makes it
    EXPECT_TRUE(rs.fog);
    EXPECT_FLOAT_EQ(rs.fogDensity, 0.05f);
}

TEST(QualitySettings, NamedLevelsSetByIndexAndClampedWithALogLine) {
    World world;
    QualitySettings& q = world.Service<QualitySettings>();
    EXPECT_THAT(q.names(), ElementsAre("Very Low", "Low", "Medium", "High", "Very High", "Ultra"));
    EXPECT_EQ(q.GetQualityLevel(), 5);
    struct Case {
        int asked, got;
        bool logged;
    };
    // Requests 2 and 0 are in range and must log nothing. Request 9 becomes 5 and -1 becomes 0,
    // each with a line such as "quality level 9 is out of range 0..5; using 5".
    for (Case c : {Case{2, 2, false}, Case{0, 0, false}, Case{9, 5, true}, Case{-1, 0, true}}) {
        world.log().Clear();
        q.SetQualityLevel(c.asked);
        EXPECT_EQ(q.GetQualityLevel(), c.got) << c.asked;
        // Comparing the search result with the flag checks both directions: the line must appear
        // when the level was clamped and must be absent when it was not.
        EXPECT_EQ(world.log().Contains("quality level " + std::to_string(c.asked) +
                                       " is out of range 0..5; using " + std::to_string(c.got)),
                  c.logged)
            << c.asked;
    }
}

TEST(QualitySettings, TheCostlyChangesWaitUnlessApplied) {
    World world;
    QualitySettings& q = world.Service<QualitySettings>();
    // With false, the level and its shadow setting change at once, but the resolution scale and
    // the sample count keep their earlier values, 1 and 4.
    q.SetQualityLevel(0, false);
    EXPECT_EQ(q.GetQualityLevel(), 0);
    EXPECT_FALSE(q.current().shadows);  // the cheap change is at once
    EXPECT_FLOAT_EQ(q.resolutionScale(), 1.f);
    EXPECT_EQ(q.msaaSamples(), 4);
    // Passing true brings the two held-back values into line with the new level. The scale is
    // compared with the level table, so retuning that entry does not break the test.
    q.SetQualityLevel(1, true);
    EXPECT_FLOAT_EQ(q.resolutionScale(), q.levels()[1].resolutionScale);
    EXPECT_EQ(q.msaaSamples(), 0);
}

// A particle system on its own object, set up to be easy to count.
struct Effect {
    // The seed is fixed so that runs repeat, and a test below builds a plain world with the same
    // seed to compare draws. The world must stay the first member, because the object's
    // initializer uses it.
    World world{3};
    GameObject& object = world.CreateObject("Fx");
    ParticleSystem* ps = nullptr;
    explicit Effect(bool playOnAwake = false) {
        // The object is inactive while the fields are set, so playOnAwake and the rates are in
        // place by the time SetActive(true) lets the system start.
        object.SetActive(false);
        ps = &object.AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        ps->rateOverTime = 50;
        ps->startLifetime = 1;
        ps->duration = 2;
        object.SetActive(true);
    }
};

TEST(ParticleSystem, PlayEmitsAndStopLetsTheLivingParticlesFinish) {
    Effect fx;
    fx.world.RunFrames(10);
    EXPECT_FALSE(fx.ps->isPlaying());
    EXPECT_EQ(fx.ps->particleCount(), 0);

    fx.ps->Play();
    fx.world.RunFrames(25);  // half a second at 50 per second
    EXPECT_TRUE(fx.ps->isPlaying());
    // No particle has reached its one-second lifetime yet, so the living count equals the number
    // emitted. The tolerance of one allows for rounding at a frame's edge.
    EXPECT_NEAR(fx.ps->particleCount(), 25, 1);

    fx.ps->Stop();
    EXPECT_FALSE(fx.ps->isPlaying());
    int before = fx.ps->particleCount();
    // Five frames are a tenth of a second, too short for the particles to die out, so some must
    // remain while the count may not grow.
    fx.world.RunFrames(5);
    EXPECT_GT(fx.ps->particleCount(), 0);
    EXPECT_LE(fx.ps->particleCount(), before) << "no new particles after Stop";
    // Longer than the one-second lifetime, so even a particle emitted just before Stop is gone.
    fx.world.Run(1.1);
    EXPECT_FALSE(fx.ps->IsAlive());
}

TEST(ParticleSystem, BurstsAndAOnceOnlyCycleEndOnTheirOwn) {
    Effect fx;
    fx.ps->rateOverTime = 0;
    fx.ps->loop = false;
    fx.ps->duration = 0.5f;
    fx.ps->startLifetime = 0.3f;
    // Each burst is a time and a count. With a lifetime of 0.3, the 30 born at 0 die at about 0.3
    // and the 10 born at 0.2 die at about 0.5.
    fx.ps->bursts = {{0.f, 30}, {0.2f, 10}};
    fx.ps->Play();
    fx.world.RunFrames(1);
    EXPECT_EQ(fx.ps->particleCount(), 30);
    // Eighteen frames in all, at 0.02 seconds each, reach 0.36 seconds: past the end of the first
    // burst and before the end of the second.
    fx.world.RunFrames(17);
    EXPECT_EQ(fx.ps->particleCount(), 10) << "the first burst has died, the second lives";
    fx.world.Run(0.6);
    EXPECT_FALSE(fx.ps->IsAlive());
    EXPECT_FALSE(fx.ps->isPlaying()) << "a finished once-only system stops by itself";
}

TEST(ParticleSystem, PlayOnAwakeStartsWithTheObjectAndChildrenFollowTheirParent) {
    Effect fx(true);
    EXPECT_TRUE(fx.ps->isPlaying());
    GameObject& child = fx.world.CreateObject("Sparks", &fx.object.transform());
    auto& sparks = child.AddComponent<ParticleSystem>();
    sparks.playOnAwake = false;
    // The child joins an object that is already active, so it is stopped explicitly. The later
    // change to playing can then only come from the parent's Play.
    sparks.Stop();
    fx.ps->Stop();
    EXPECT_FALSE(sparks.isPlaying());
    fx.ps->Play();
    EXPECT_TRUE(sparks.isPlaying());
    fx.object.SetActive(false);
    EXPECT_FALSE(fx.ps->isPlaying());
    EXPECT_EQ(fx.ps->particleCount(), 0);
    fx.object.SetActive(true);
    EXPECT_TRUE(fx.ps->isPlaying()) << "plays again on activation";
}

TEST(ParticleSystem, TheSameSeedMakesTheSameParticles) {
    auto run = [] {
        Effect fx;
        fx.ps->Play();
        fx.world.RunFrames(20);
        // The lambda returns by value, so the particles are copied out before the effect and its
        // world are destroyed.
        return fx.ps->particles();
    };
    auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_NE(a[0].velocity, a[1].velocity) << "directions are drawn, not all alike";
}

TEST(ParticleSystem, DrawsFromItsOwnStreamSoTheRulesDrawTheSame) {
    Effect fx;
    // Same seed as the effect's world but no particle system, so it gives the sequence the rules
    // would draw if particles took nothing from it.
    World plain{3};
    fx.ps->Play();
    fx.world.RunFrames(20);
    // Guards against an empty pass: if nothing had been emitted, matching draws would prove
    // nothing.
    ASSERT_GT(fx.ps->particleCount(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fx.world.random().Int(0, 1 << 30), plain.random().Int(0, 1 << 30));
}

TEST(HumanoidBody, BuildsTheNamedBonesAndTheirPartsFollowThem) {
    World world;
    GameObject& zombie = world.CreateObject("Zombie");
    auto& body = zombie.AddComponent<HumanoidBody>();
    for (const char* bone : {"Hips", "Spine", "Head", "LeftArm", "LeftForeArm", "RightArm",
                             "RightForeArm", "LeftLeg", "LeftShin", "RightLeg", "RightShin"})
        ASSERT_NE(body.Bone(bone), nullptr) << bone;
    EXPECT_EQ(zombie.transform().Find("Hips/Spine/LeftArm/LeftForeArm"), body.Bone("LeftForeArm"));
    ASSERT_TRUE(body.mesh());
    EXPECT_EQ(body.mesh()->subMeshes.size(), 2u);  // clothing and skin

    // A bone's rotation swings its part about the joint: the arm raised forward.
    Transform& arm = *body.Bone("RightArm");
    glm::vec3 hanging = body.PartPosition("RightArm");
    // A turn of -90 degrees about x takes the hanging direction, -y, to +z. The part's centre
    // therefore moves from below the joint to level with it and in front, which the three checks
    // below measure against the joint's position.
    arm.SetLocalRotation(Euler(-90, 0, 0));
    glm::vec3 raised = body.PartPosition("RightArm");
    EXPECT_LT(hanging.y, arm.position().y - 0.1f);
    EXPECT_NEAR(raised.y, arm.position().y, 0.02f);
    EXPECT_GT(raised.z, arm.position().z + 0.1f);
    std::array<glm::mat4, HumanoidBody::kBoneCount> bones;
    ASSERT_TRUE(body.BoneMatrices(&bones));
    // Index 5 is RightArm, counting from zero in the order of the names listed above. The matrix
    // must be the bone's own current transform, with the rotation just set.
    EXPECT_EQ(bones[5], arm.localToWorld());

    // A body whose bone was destroyed is not drawn rather than drawn from a stale bone.
    world.DestroyImmediate(body.Bone("Head")->gameObject());
    EXPECT_FALSE(body.BoneMatrices(&bones));
}

TEST(Mesh, ShapesAreClosedAndWoundOutwards) {
    for (MeshKind k : {MeshKind::Box, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder}) {
        auto m = PrimitiveMesh(k);
        ASSERT_TRUE(m);
        glm::vec3 centre = (m->boundsMin + m->boundsMax) * 0.5f;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            glm::vec3 a = m->vertices[m->indices[i]].position;
            glm::vec3 b = m->vertices[m->indices[i + 1]].position;
            glm::vec3 c = m->vertices[m->indices[i + 2]].position;
            glm::vec3 n = glm::cross(b - a, c - a);
            // The normal must point away from the shape's centre, which works as a test because
            // these shapes are convex. For corners (-0.5,-0.5,0.5), (0.5,-0.5,0.5), (0.5,0.5,0.5)
            // the normal is (0,0,1) and the product is 0.5; swapping two corners makes it -0.5. A
            // triangle with no area gives 0 and fails too.
            ASSERT_GT(glm::dot(n, (a + b + c) / 3.f - centre), 0.f)
                << "shape " << int(k) << " triangle " << i / 3;
        }
    }
    // Six faces of two triangles each.
    EXPECT_EQ(PrimitiveMesh(MeshKind::Box)->triangleCount(), 12u);
    EXPECT_EQ(PrimitiveMesh(MeshKind::Box)->boundsMax, glm::vec3(0.5f));
    EXPECT_EQ(PrimitiveMesh(MeshKind::Capsule)->boundsMax.y, 1.f);
}

}  // namespace
}  // namespace engine::testing
