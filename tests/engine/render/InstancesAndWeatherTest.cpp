// What keeps the level within its draw calls and what makes its storm: alike meshes drawn as
// instances of one call, rain that follows its emitter and falls as streaks, and lightning that
// lights the sky.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/terrain/Terrain.h"

namespace engine::testing {
namespace {

class WeatherPixels : public RenderFixture {
  protected:
    // The pixel of a point ahead of the camera at the origin looking along +Z.
    static glm::ivec2 PixelOf(glm::vec3 p) {
        const float tanHalf = std::tan(glm::radians(30.f)), aspect = float(kWidth) / kHeight;
        return {int(std::lround(kWidth / 2.f * (1 + p.x / (p.z * tanHalf * aspect)))),
                int(std::lround(kHeight / 2.f * (1 + p.y / (p.z * tanHalf))))};
    }
};

TEST_F(WeatherPixels, AlikeMeshesShareOneCallAndEachIsStillDrawn) {
    renderer->showReticle = false;
    struct Case {
        int boxes;
        int calls;
    };
    for (Case c : {Case{1, 1}, Case{5, 1}, Case{32, 1}, Case{33, 2}}) {
        SCOPED_TRACE(c.boxes);
        world = std::make_unique<World>(7);
        SetUpWorld();
        renderer->showReticle = false;
        std::vector<glm::vec3> at;
        for (int i = 0; i < c.boxes; ++i) {
            // Each box made on its own, with a material of its own that looks the same.
            at.push_back({float(i % 5) - 2.f, float(i / 5 % 3) - 1.f, 8.f + float(i / 15)});
            Box(at.back(), {1, 0, 0, 1}, glm::vec3(0.5f));
        }
        Frame();
        EXPECT_EQ(renderer->stats().drawCalls[0], c.calls);
        EXPECT_EQ(renderer->stats().triangles[0], 12 * c.boxes);
        for (int i = 0; i < std::min(c.boxes, 15); ++i) {
            glm::ivec2 px = PixelOf(at[size_t(i)]);
            EXPECT_TRUE(Near(At(px.x, px.y), {255, 0, 0, 255})) << "box " << i;
        }
    }

    // A box whose own material takes another colour keeps its call (colours go per instance)
    // and shows its own; one whose material reads differently otherwise leaves the call.
    world = std::make_unique<World>(7);
    SetUpWorld();
    renderer->showReticle = false;
    Box({-1, 0, 6}, {1, 0, 0, 1});
    GameObject& odd = Box({0, 0, 6}, {1, 0, 0, 1});
    GameObject& shiny = Box({1, 0, 6}, {1, 0, 0, 1});
    odd.GetComponent<MeshRenderer>()->material().color = {0, 0, 1, 1};
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], 1);
    glm::ivec2 left = PixelOf({-1, 0, 6}), mid = PixelOf({0, 0, 6}), right = PixelOf({1, 0, 6});
    EXPECT_TRUE(Near(At(left.x, left.y), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(mid.x, mid.y), {0, 0, 255, 255})) << At(mid.x, mid.y);
    EXPECT_TRUE(Near(At(right.x, right.y), {255, 0, 0, 255}));
    shiny.GetComponent<MeshRenderer>()->material().SetFloat("_Glossiness", 0.9f);
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], 2);
    EXPECT_TRUE(Near(At(mid.x, mid.y), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(right.x, right.y), {255, 0, 0, 255}));
}

// A row of white lit boxes, each under lamps of its own colour (points and spots, too short to
// reach a neighbour): the boxes share calls however many lamps light them, and each shows
// exactly what it shows when drawn alone under its own lamps.
TEST_F(WeatherPixels, BoxesUnderDifferentLampsShareACallAndEachIsLitByItsOwn) {
    const Color kTints[] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.2f, 1}, {0.3f, 0.3f, 1, 1},
                            {1, 1, 0.2f, 1},    {0.2f, 1, 1, 1},    {1, 0.2f, 1, 1}};
    auto at = [](int i) { return glm::vec3(float(i) * 1.5f - 6.75f, 0, 8); };
    // Box i and its lamps; `lamps` of them, alternately points and spots aimed at the box, of
    // the box's tint and each of its own strength.
    auto build = [&](int i, int lamps) {
        Box(at(i), {1, 1, 1, 1}, glm::vec3(0.5f), ShaderKind::Lit);
        for (int k = 0; k < lamps; ++k) {
            GameObject& o = world->CreateObject("Lamp");
            o.transform().SetPosition(at(i) + glm::vec3(0.1f * float(k) - 0.15f, 0, -0.6f));
            auto& l = o.AddComponent<Light>();
            l.type = k % 2 ? LightType::Spot : LightType::Point;
            l.spotAngle = 60;
            l.range = 0.9f;
            l.intensity = (2.f + 0.4f * float(k)) / float(lamps);
            l.color = kTints[i % 6];
        }
    };
    struct Case {
        int boxes, lamps, calls;
    };
    // 4 lamps a box fill the call's table of 32 at the ninth box, which starts a second call.
    for (Case c : {Case{3, 1, 1}, Case{8, 4, 1}, Case{10, 4, 2}, Case{10, 0, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.boxes << " boxes, " << c.lamps << " lamps each");
        std::vector<Rgba> alone;
        for (int i = 0; i < c.boxes; ++i) {
            world = std::make_unique<World>(7);
            SetUpWorld();
            renderer->showReticle = false;
            build(i, c.lamps);
            Frame();
            glm::ivec2 px = PixelOf(at(i));
            alone.push_back(At(px.x, px.y));
        }
        world = std::make_unique<World>(7);
        SetUpWorld();
        renderer->showReticle = false;
        for (int i = 0; i < c.boxes; ++i) build(i, c.lamps);
        Frame();
        EXPECT_EQ(renderer->stats().drawCalls[0], c.calls);
        for (int i = 0; i < c.boxes; ++i) {
            glm::ivec2 px = PixelOf(at(i));
            EXPECT_TRUE(Near(At(px.x, px.y), alone[size_t(i)], 1))
                << "box " << i << ": " << At(px.x, px.y) << " drawn alone " << alone[size_t(i)];
        }
        if (c.lamps > 0) {  // and the lamps are what lights them
            glm::ivec2 first = PixelOf(at(0)), second = PixelOf(at(1));
            EXPECT_FALSE(Near(At(first.x, first.y), At(second.x, second.y), 30))
                << At(first.x, first.y) << At(second.x, second.y);
        }
    }
}

// Rough ground, 320 units square in cells of 2.5 with bumps of up to 6, over a blue floor far
// below it, seen from above at views that take in only the ground: the squares far off are
// drawn coarser, and where a square meets a coarser one no crack shows the floor beneath.
TEST_F(WeatherPixels, FarGroundIsCoarserAndMeetsTheNearGroundWithoutCracks) {
    renderer->showReticle = false;
    world->Service<QualitySettings>().SetQualityLevel(5);
    GameObject& ground = world->CreateObject("Terrain");
    auto& terrain = ground.AddComponent<Terrain>();
    constexpr int kVertices = 129;
    std::vector<float> heights;
    uint32_t seed = 12345;
    for (int k = 0; k < kVertices * kVertices; ++k) {
        seed = seed * 1664525u + 1013904223u;
        heights.push_back(0.5f + 0.3f * float(seed >> 8) / float(1u << 24));
    }
    terrain.SetHeights(kVertices, heights);
    terrain.SetSize({320, 20, 320});
    ground.AddComponent<MeshRenderer>().materials = {
        std::make_shared<Material>(ShaderKind::Unlit, Color{0, 1, 0, 1})};
    Box({160, -50, 160}, {0, 0, 1, 1}, {2000, 1, 2000});
    struct Case {
        glm::vec3 at, angles;
    };
    for (Case c : {Case{{160, 60, 1}, {50, 0, 0}}, Case{{120, 60, 20}, {50, 20, 0}},
                   Case{{160, 60, 100}, {50, 0, 0}}, Case{{80, 50, 160}, {50, 90, 0}}}) {
        SCOPED_TRACE(::testing::Message() << "from " << c.at.x << ", " << c.at.z);
        camera->transform().SetPosition(c.at);
        camera->transform().SetEulerAngles(c.angles);
        Frame();
        EXPECT_LT(renderer->stats().triangles[0], 10 * 2048) << "the far squares are coarser";
        int cracks = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) cracks += !Near(At(x, y), {0, 255, 0, 255});
        EXPECT_EQ(cracks, 0);
    }
}

TEST_F(WeatherPixels, StretchedParticlesAreStreaksAlongTheirMotion) {
    renderer->showReticle = false;
    GameObject& cloud = world->CreateObject("Cloud");
    cloud.transform().SetPosition({0, 0, 4});
    cloud.transform().SetEulerAngles({90, 0, 0});  // emitting straight down
    auto& rain = cloud.AddComponent<ParticleSystem>();
    rain.playOnAwake = false;
    rain.shapeAngle = 0;
    rain.startSpeed = 10;
    rain.startSize = 0.2f;
    rain.startColor = {0, 1, 0, 1};
    rain.lengthScale = 0.1f;  // a metre long at 10 units a second
    struct Case {
        ParticleRenderMode mode;
        bool tall;
    };
    for (Case c :
         {Case{ParticleRenderMode::Billboard, false}, Case{ParticleRenderMode::Stretch, true}}) {
        rain.renderMode = c.mode;
        rain.Clear();
        rain.Emit(1);
        Frame();
        ASSERT_EQ(rain.particleCount(), 1);
        glm::vec3 p = rain.particles()[0].position;
        glm::ivec2 centre = PixelOf(p), above = PixelOf(p + glm::vec3(0, 0.3f, 0)),
                   beside = PixelOf(p + glm::vec3(0.3f, 0, 0));
        EXPECT_GT(At(centre.x, centre.y).g, 150);
        EXPECT_EQ(At(above.x, above.y).g > 40, c.tall) << "0.3 above the drop";
        EXPECT_LT(At(beside.x, beside.y).g, 10) << "a streak stays as thin as the drop";
    }
}

TEST_F(WeatherPixels, EveryParticleSystemGoesOutInOneCall) {
    renderer->showReticle = false;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 3; ++i) {
        GameObject& fx = world->CreateObject("Fx");
        fx.transform().SetPosition({float(i) * 1.5f - 1.5f, 0, 5});
        auto& ps = fx.AddComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.startSpeed = 0;
        ps.startSize = 0.8f;
        ps.startColor = {0, 1, 0, 1};
        systems.push_back(&ps);
    }
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], 0) << "nothing alive, nothing drawn";
    for (ParticleSystem* ps : systems) ps->Emit(2);
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], 1);
    EXPECT_EQ(renderer->stats().triangles[0], 12);
    for (int i = 0; i < 3; ++i) {
        glm::ivec2 px = PixelOf({float(i) * 1.5f - 1.5f, 0, 5});
        EXPECT_GT(At(px.x, px.y).g, 150) << "system " << i;
    }
}

TEST_F(WeatherPixels, AFlashingLightLightsTheSkyWhileItIsOn) {
    renderer->showReticle = false;
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->transform().SetEulerAngles({-40, 0, 0});  // looking up into the clouds
    RenderSettings& rs = world->Service<RenderSettings>();
    rs.skybox.top = rs.skybox.horizon = {0.1f, 0.1f, 0.15f, 1};
    GameObject& bolt = world->CreateObject("Lightning");
    auto& light = bolt.AddComponent<Light>();
    light.type = LightType::Directional;
    light.color = {0.8f, 0.85f, 1, 1};
    light.intensity = 1;
    auto sky = [&] { return int(At(kWidth / 2, kHeight / 2).b); };

    bolt.SetActive(false);
    Frame();
    const int dark = sky();
    light.skyFlash = 0.5f;
    bolt.SetActive(true);
    Frame();
    EXPECT_GT(sky(), dark + 80) << "the flash";
    bolt.SetActive(false);
    Frame();
    EXPECT_NEAR(sky(), dark, 2) << "and the dark again";
    light.skyFlash = 0;  // a plain light leaves the sky alone
    bolt.SetActive(true);
    Frame();
    EXPECT_NEAR(sky(), dark, 2);
}

// Rain in a box above its emitter that walks with it: no drop is ever further away than the
// follow range across the ground, whichever way and however far the emitter moved.
TEST(RainParticles, ABoxOfDropsFollowsItsEmitterAcrossTheGround) {
    World world{5};
    GameObject& rig = world.CreateObject("Rig");
    GameObject& cloud = world.CreateObject("Rain", &rig.transform());
    cloud.transform().SetLocalPosition({0, 10, 0});
    cloud.transform().SetLocalEulerAngles({90, 0, 0});
    auto& rain = cloud.AddComponent<ParticleSystem>();
    rain.shape = ParticleShape::Box;
    rain.shapeBox = {20, 20, 2};
    rain.shapeAngle = 0;
    rain.startSpeed = 5;
    rain.startLifetime = 3;
    rain.rateOverTime = 400;
    rain.followRange = 10;
    world.Run(1);
    ASSERT_GT(rain.particleCount(), 300);
    for (const Particle& p : rain.particles()) {
        ASSERT_LE(std::abs(p.position.x), 10.f + 1e-3f);
        ASSERT_LE(std::abs(p.position.z), 10.f + 1e-3f);
        ASSERT_GT(p.position.y, 10.f - 1.f - 5.f * 1.02f) << "falling from the box";
        ASSERT_NEAR(p.velocity.y, -5.f, 1e-3f);
    }
    for (glm::vec3 step : {glm::vec3(7, 0, 0), glm::vec3(0, 0, -35), glm::vec3(-100, 3, 64)}) {
        rig.transform().SetPosition(rig.transform().position() + step);
        const int before = rain.particleCount();
        world.RunFrames(1);
        glm::vec3 at = cloud.transform().position();
        int near = 0;
        for (const Particle& p : rain.particles()) {
            ASSERT_LE(std::abs(p.position.x - at.x), 10.f + 1e-3f);
            ASSERT_LE(std::abs(p.position.z - at.z), 10.f + 1e-3f);
            near += 1;
        }
        EXPECT_GE(near, before) << "the drops came along rather than dying";
    }
}

}  // namespace
}  // namespace engine::testing
