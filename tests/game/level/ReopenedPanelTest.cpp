// The shipped rig's objectives panel under the real gaze pointer: closed by a dwell on its
// close button, opened again by an info point, it stays open until a new full dwell (the
// button under the gaze took its exit when the panel hid it).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/ads/Ads.h"
#include "engine/ads/HouseAds.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/xr/HeadPose.h"
#include "engine/xr/XR.h"
#include "game/Types.h"
#include "game/level/Info.h"
#include "game/level/StageManager.h"
#include "game/player/GVRButton.h"

namespace {

engine::GameObject& Child(engine::GameObject& o, const char* path) {
    engine::Transform* t = o.transform().Find(path);
    if (!t) throw std::runtime_error(std::string("no ") + path);
    return t->gameObject();
}

struct ShippedRigLevel {
    engine::World world;
    engine::ObjectRef rig, infoPoint;

    ShippedRigLevel() {
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.AddScene("CountrySide", [this](engine::World& w) {
            engine::GameObject& stageObject = w.CreateObject("StageManager");
            auto& stage = stageObject.AddComponent<game::StageManager>();
            stage.moveModeDebug = 1;
            auto rigTemplate = w.assets().LoadTemplate("player-rig", w.types());
            engine::GameObject* r =
                w.Instantiate(engine::TemplateRef(rigTemplate), {0, 0, 0}, glm::quat(1, 0, 0, 0));
            r->SetName("Player");
            stage.Player = r;
            engine::BoundCall close;
            close.target = &stageObject;
            close.component = "StageManager";
            close.method = "CloseObjective";
            Child(*r, "Objectives/CloseButton").RequireComponent<game::GVRButton>().GVRClick = {
                close};
            for (auto [name, field] :
                 {std::pair{"Zombies", &stage.ZombieContainer},
                  std::pair{"KeyZones", &stage.KeyZones}, std::pair{"Infos", &stage.Infos}}) {
                engine::GameObject& o = w.CreateObject(name);
                o.SetActive(false);
                *field = &o;
            }
            engine::GameObject& point = w.CreateObject("InfoPoint", &stage.Infos->transform());
            point.transform().SetPosition({0, 0, 40});
            engine::GameObject& trigger = w.CreateObject("Trigger", &point.transform());
            trigger.SetTag("Info");
            trigger.AddComponent<engine::BoxCollider>().SetTrigger(true);
            trigger.AddComponent<game::Info>().FindBase = true;
            rig = r;
            infoPoint = &point;
        });
        EXPECT_TRUE(world.LoadSceneNow("CountrySide"));
        // The head looks down at the close button, 0.53 below the panel's centre, 3 ahead.
        auto& pose = world.Service<engine::XR>().UseHeadPose<engine::ScriptedHeadPose>();
        pose.Set(0, glm::degrees(std::atan(0.528f / 2.996f)));
    }
    engine::GameObject& panel() { return Child(rig.Require(), "Objectives"); }
    // Frames until the panel's shown state becomes `open`; the time it took, or -1.
    double Until(bool open, double limit) {
        const double from = world.time().time;
        while (world.time().time - from < limit) {
            world.Tick(1.f / 60);
            if (panel().activeSelf() == open) return world.time().time - from;
        }
        return -1;
    }
};

TEST(ObjectivesPanel, ReopenedByAnInfoPointStaysOpenUntilANewDwell) {
    ShippedRigLevel level;
    const double firstDwell = level.Until(false, 3);
    ASSERT_GT(firstDwell, 2);
    EXPECT_LT(firstDwell, 2.2);
    level.world.Run(1.5, 1.f / 60);  // the release wakes the info point
    ASSERT_TRUE(level.infoPoint->activeInHierarchy());

    level.rig->transform().SetPosition({0, 0, 40});  // walk into the info point
    ASSERT_GE(level.Until(true, 0.5), 0);
    EXPECT_TRUE(Child(level.panel(), "FindBase").activeSelf());
    EXPECT_FALSE(Child(level.panel(), "Start").activeSelf());
    const double secondDwell = level.Until(false, 3);
    EXPECT_GT(secondDwell, 2);
    EXPECT_LT(secondDwell, 2.2);
    EXPECT_FALSE(level.infoPoint);
    EXPECT_EQ(level.world.faultCount(), 0);
}

// An interstitial over the level: the gaze resting on the close button presses nothing while
// the ad shows, however long; once it closes, the dwell goes on from where it stood.
TEST(ObjectivesPanel, StaysOpenUnderAFullScreenAdWhateverTheGazeRestsOn) {
    ShippedRigLevel level;
    engine::HouseAdsConfig config;
    config.loadSeconds = 0;
    config.showSeconds = 4;
    auto sdk = std::make_unique<engine::HouseAds>(level.world, config);
    engine::HouseAds& ads = *sdk;
    level.world.Service<engine::Ads>().Use(std::move(sdk));
    auto ad = ads.CreateInterstitial("house/i");
    ads.Load(*ad, {});
    level.world.Tick(1.f / 60);
    ads.Show(*ad);
    level.world.Tick(1.f / 60);
    ASSERT_TRUE(level.world.paused());

    level.world.RunFrames(200, 1.f / 60);  // 3.3 s of frames: past a whole dwell
    EXPECT_TRUE(level.panel().activeSelf());
    EXPECT_FALSE(level.world.log().Contains("closing objective"));
    int frames = 0;
    while (level.world.paused() && frames++ < 120) level.world.Tick(1.f / 60);
    ASSERT_FALSE(level.world.paused());
    EXPECT_TRUE(level.panel().activeSelf());

    const double dwell = level.Until(false, 3);
    EXPECT_GT(dwell, 1.9);
    EXPECT_LT(dwell, 2.2);
    EXPECT_EQ(level.world.faultCount(), 0);
}

}  // namespace
