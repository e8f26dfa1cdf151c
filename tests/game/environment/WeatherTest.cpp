// The storm: the thunder rig that follows the player, the lightning's double blink and its
// rest, rain volumes that switch the rain on the player's entry and exit, and the wetness of
// the player's rifle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "game/environment/FPSDisplay.h"
#include "game/environment/RainCameraTrigger.h"
#include "game/environment/RainMaterialParameter.h"
#include "game/environment/Thunder.h"
#include "game/environment/ThunderStrike.h"
#include "game/level/StageManager.h"

namespace {

using namespace engine;

TEST(Thunder, MovesOverThePlayerOnEveryTenthFrameKeepingItsHeight) {
    World w;
    GameObject& stage = w.CreateObject("StageManager");
    auto& manager = stage.AddComponent<game::StageManager>();
    manager.SetEnabled(false);  // only its active rig is read here
    GameObject& rig = w.CreateObject("Player");
    rig.transform().SetPosition({5, 20, 7});
    manager.ActivePlayer = &rig;
    GameObject& storm = w.CreateObject("Thunder");
    storm.transform().SetPosition({0, 120, 0});
    auto& thunder = storm.AddComponent<game::Thunder>();

    for (glm::vec3 to : {glm::vec3(5, 120, 7), glm::vec3(-3, 120, 2)}) {
        w.RunFrames(9);
        EXPECT_NE(storm.transform().position(), to) << "not before the tenth frame";
        EXPECT_EQ(thunder.framesSinceMove(), 9);
        w.RunFrames(1);
        EXPECT_EQ(storm.transform().position(), to);
        EXPECT_EQ(thunder.framesSinceMove(), 0);
        rig.transform().SetPosition({-3, 0, 2});
    }
    EXPECT_EQ(thunder.Player.get(), &rig);
}

// The lightning rig: the strike with its frame-rate display, and the light it blinks.
struct Lightning {
    World w{11};
    GameObject& rig = w.CreateObject("ThunderStrike");
    GameObject& bolt = w.CreateObject("Lightning");
    game::ThunderStrike* strike = nullptr;

    explicit Lightning(bool ready = true) {
        auto& label = rig.AddComponent<Text>();
        rig.AddComponent<game::FPSDisplay>().display_Text = &label;
        strike = &rig.AddComponent<game::ThunderStrike>();
        strike->ThunderLight = &bolt;
        strike->ready = ready;
        bolt.SetActive(false);
    }
    // The game times at which the light went on or off, over `seconds` of frames of `dt`.
    std::vector<double> Switches(double seconds, float dt) {
        std::vector<double> at;
        bool on = bolt.activeSelf();
        while (w.time().time < seconds) {
            w.Tick(dt);
            if (bolt.activeSelf() != on) at.push_back(w.time().time);
            on = bolt.activeSelf();
        }
        return at;
    }
};

TEST(ThunderStrike, BlinksTwiceThenRestsFiveSecondsAndRepeats) {
    Lightning l;
    const float dt = 0.05f;  // a whole number of frames to each wait
    std::vector<double> at = l.Switches(12.5, dt);
    // On, off, on, off a quarter second apart from the first frame; the next cycle 5.75 s
    // later and at most a frame more.
    const double first = dt;
    const double pattern[] = {0, 0.25, 0.5, 0.75};
    ASSERT_GE(at.size(), 12u);
    for (int cycle = 0; cycle < 3; ++cycle) {
        double start = at[size_t(cycle) * 4];
        EXPECT_GE(start, first + cycle * 5.75 - 1e-6);
        EXPECT_LE(start, first + cycle * 5.75 + cycle * dt + 1e-6) << "cycle " << cycle;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(at[size_t(cycle * 4 + k)] - start, pattern[k], 1e-4)
                << "cycle " << cycle << " switch " << k;
    }
}

TEST(ThunderStrike, FlashesOnlyWhenReadyAndAtNineFramesASecondOrMore) {
    struct Case {
        const char* name;
        bool ready;
        float frame;
        bool flashes;
    };
    const Case cases[] = {
        {"8 frames a second", true, 0.125f, false},
        {"9 frames a second", true, 0.11f, true},
        {"60 frames a second", true, 1.f / 60, true},
        {"not ready", false, 1.f / 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lightning l(c.ready);
        std::vector<double> at = l.Switches(2, c.frame);
        EXPECT_EQ(!at.empty(), c.flashes);
        EXPECT_EQ(l.strike->mayFlash(), !c.flashes);
    }
}

// A player's body that a test moves in and out of volumes, kinematic so it stays put.
GameObject& Body(World& w, const char* name, const char* tag, glm::vec3 at) {
    GameObject& o = w.CreateObject(name);
    o.SetTag(tag);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider>();
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    return o;
}

// The level's weather pieces: the rain round the camera, the wetness controller on the
// rifle, and outdoor volumes; the player starts far from all of them.
struct Storm {
    World w{5};
    GameObject& rainObject = w.CreateObject("Rain");
    ParticleSystem& rain = rainObject.AddComponent<ParticleSystem>();
    GameObject& rifle = w.CreateObject("Rifle");
    GameObject& control = w.CreateObject("RainMaterialParameterControl");
    game::RainMaterialParameter& wet = control.AddComponent<game::RainMaterialParameter>();
    GameObject& player = Body(w, "Body", "Player", {0, 500, 0});

    Storm() {
        rifle.AddComponent<MeshFilter>();
        rifle.AddComponent<MeshRenderer>().materials = {std::make_shared<Material>()};
        wet.RendMat = &rifle.RequireComponent<MeshRenderer>();
        wet.WantedParam_M = wet.WantedParam_S = 1;
        wet.SetEnabled(false);  // its values are watched, not moved, here
    }
    GameObject& Volume(const char* name, glm::vec3 at, glm::vec3 size, bool outdoor) {
        GameObject& v = w.CreateObject(name);
        v.transform().SetPosition(at);
        v.AddComponent<BoxCollider>().size = size;
        v.RequireComponent<BoxCollider>().SetTrigger(true);
        v.AddComponent<game::RainCameraTrigger>().outdoor = outdoor;
        return v;
    }
    bool Raining() const { return rain.isEmitting(); }
};

TEST(RainCameraTrigger, AnOutdoorVolumeRainsWhileThePlayerIsInside) {
    Storm s;
    s.Volume("Fields", {0, 0, 0}, {20, 20, 20}, true);
    GameObject& zombie = Body(s.w, "Zombie", "Enemy", {0, 500, 0});
    s.w.RunFrames(2);
    EXPECT_FALSE(s.Raining()) << "an outdoor volume stops the rain on start";

    zombie.transform().SetPosition({0, 0, 0});
    s.w.RunFrames(3);
    EXPECT_FALSE(s.Raining()) << "only the player's body counts";
    EXPECT_FALSE(s.wet.Rainy);

    s.player.transform().SetPosition({0, 0, 0});
    s.w.RunFrames(3);
    EXPECT_TRUE(s.Raining());
    EXPECT_TRUE(s.wet.Rainy);
    s.rain.Stop();
    s.wet.Rainy = false;
    s.w.RunFrames(1);
    EXPECT_TRUE(s.Raining()) << "told again in every step inside";
    EXPECT_TRUE(s.wet.Rainy);

    s.player.transform().SetPosition({0, 500, 0});
    s.w.RunFrames(3);
    EXPECT_FALSE(s.Raining());
    EXPECT_FALSE(s.wet.Rainy);
    zombie.transform().SetPosition({0, 500, 0});
    s.w.RunFrames(3);
    EXPECT_FALSE(s.Raining());
}

// Two outdoor volumes overlap: leaving one stops the rain and starts the drying though the
// player is still in the other, whose next step brings the rain back.
TEST(RainCameraTrigger, LeavingOneOfTwoOverlappingVolumesStopsTheRainForAStep) {
    Storm s;
    s.Volume("West", {-5, 0, 0}, {20, 20, 20}, true);
    s.Volume("East", {5, 0, 0}, {20, 20, 20}, true);
    s.player.transform().SetPosition({0, 0, 0});
    s.w.RunFrames(3);
    ASSERT_TRUE(s.Raining());
    s.player.transform().SetPosition({12, 0, 0});  // out of West, still in East
    int stoppedSteps = 0;
    for (int i = 0; i < 3; ++i) {
        s.w.RunFrames(1);
        stoppedSteps += !s.Raining();
        if (!s.Raining()) {
            EXPECT_FALSE(s.wet.Rainy) << "drying with the rain stopped";
        }
    }
    EXPECT_LE(stoppedSteps, 1);
    EXPECT_TRUE(s.Raining());
    EXPECT_TRUE(s.wet.Rainy);
}

TEST(RainCameraTrigger, AnIndoorVolumePlaysItsOwnParticlesAndLeavesTheWetnessAlone) {
    Storm s;
    GameObject& drips = s.w.CreateObject("Drips");
    ParticleSystem& dripping = drips.AddComponent<ParticleSystem>();
    dripping.playOnAwake = false;
    GameObject& shed = s.Volume("Shed", {0, 0, 0}, {10, 10, 10}, false);
    shed.RequireComponent<game::RainCameraTrigger>().CameraRain = &drips;
    s.wet.Rainy = true;
    s.w.RunFrames(2);
    EXPECT_TRUE(s.Raining()) << "an indoor volume leaves the camera's rain alone on start";

    s.player.transform().SetPosition({0, 0, 0});
    s.w.RunFrames(3);
    EXPECT_TRUE(dripping.isEmitting());
    EXPECT_TRUE(s.wet.Rainy);
    s.player.transform().SetPosition({0, 500, 0});
    s.w.RunFrames(3);
    EXPECT_FALSE(dripping.isEmitting());
    EXPECT_TRUE(s.wet.Rainy) << "indoors never touches the wetness";
}

// The rifle wets at a twentieth a second towards (0.6, 0.8) and dries towards (0.1, 0.2).
struct Wetness {
    World w;
    GameObject& rifle = w.CreateObject("Rifle");
    GameObject& other = w.CreateObject("Sleeve");
    MaterialRef shared = std::make_shared<Material>(ShaderKind::Lit);
    MeshRenderer& renderer = rifle.AddComponent<MeshRenderer>();
    game::RainMaterialParameter& wet = rifle.AddComponent<game::RainMaterialParameter>();

    Wetness() {
        renderer.materials = {shared};
        other.AddComponent<MeshRenderer>().materials = {shared};
        wet.RendMat = &renderer;
        wet.TimeParam_Metalic = wet.EndWantedParam_M = 0.1f;
        wet.TimeParam_Smooth = wet.EndWantedParam_S = 0.2f;
        wet.WantedParam_M = 0.6f;
        wet.WantedParam_S = 0.8f;
        wet.ReadySet = 7;
    }
    float Metallic() { return renderer.material().GetFloat("_Metallic", -1); }
    float Smooth() { return renderer.material().GetFloat("_Glossiness", -1); }
};

TEST(RainMaterialParameter, WetsAndDriesAtATwentiethASecondFromWhereItIs) {
    Wetness s;
    s.wet.Rainy = true;
    s.w.Run(2, 0.1f);  // 20 frames
    EXPECT_NEAR(s.wet.TimeParam_Metalic, 0.2f, 1e-4f);
    EXPECT_NEAR(s.wet.TimeParam_Smooth, 0.3f, 1e-4f);
    EXPECT_NEAR(s.Metallic(), 0.2f, 1e-4f);
    EXPECT_NEAR(s.Smooth(), 0.3f, 1e-4f);
    EXPECT_EQ(s.wet.ReadySet, 7) << "no bound reached yet";

    s.wet.Rainy = false;  // drying starts at once, from the wet values reached
    s.w.RunFrames(1, 0.1f);
    EXPECT_NEAR(s.wet.TimeParam_Metalic, 0.195f, 1e-4f);
    s.wet.Rainy = true;  // and wetting again from there
    s.w.RunFrames(1, 0.1f);
    EXPECT_NEAR(s.wet.TimeParam_Metalic, 0.2f, 1e-4f);

    // The rifle's own material changes; the one it shares with the sleeve stays dry.
    EXPECT_FALSE(s.shared->HasProperty("_Metallic"));
    EXPECT_FALSE(s.other.GetComponent<MeshRenderer>()->sharedMaterial()->HasProperty("_Metallic"));
}

TEST(RainMaterialParameter, SettlesAtItsBoundsWithTheOneFrameOvershoot) {
    struct Case {
        const char* name;
        bool rainy;
        float metallic, smooth;       // where the values start
        float boundM, boundS;         // where they settle
        int readySetAfterFirstFrame;  // 1: only the metallic got there
    };
    const Case cases[] = {
        {"wetting, metallic first", true, 0.598f, 0.7f, 0.6f, 0.8f, 1},
        {"wetting, both at once", true, 0.598f, 0.799f, 0.6f, 0.8f, 0},
        {"drying, metallic first", false, 0.102f, 0.5f, 0.1f, 0.2f, 1},
        {"drying, both at once", false, 0.101f, 0.203f, 0.1f, 0.2f, 0},
    };
    const float rate = 0.1f / 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wetness s;
        s.wet.Rainy = c.rainy;
        s.wet.TimeParam_Metalic = c.metallic;
        s.wet.TimeParam_Smooth = c.smooth;
        s.w.RunFrames(1, 0.1f);
        EXPECT_FLOAT_EQ(s.wet.TimeParam_Metalic, c.boundM);
        EXPECT_EQ(s.wet.ReadySet, c.readySetAfterFirstFrame);
        EXPECT_NEAR(s.Metallic(), c.metallic + (c.rainy ? rate : -rate), 1e-5f)
            << "written before the clamp";
        s.w.Run(120, 0.1f);  // long enough for both to settle
        EXPECT_FLOAT_EQ(s.wet.TimeParam_Metalic, c.boundM);
        EXPECT_FLOAT_EQ(s.wet.TimeParam_Smooth, c.boundS);
        EXPECT_EQ(s.wet.ReadySet, 0);
        EXPECT_NEAR(s.Metallic(), c.boundM, rate + 1e-5f) << "at most a frame's step past";
        EXPECT_NEAR(s.Smooth(), c.boundS, rate + 1e-5f);
    }
}

}  // namespace
