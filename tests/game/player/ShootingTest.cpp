// The touch gun of the joystick rig: bullets by held time, the hit test in the physics step,
// hurt cries paced by hit time, and reloads through the real arms controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/PlayerControl.h"
#include "game/player/Shooting.h"
#include "game/zombies/ZombieLife.h"
#include "game/zombies/ZombieLogic.h"
#include "tests/game/player/PlayerWorld.h"

namespace {

using namespace engine;
using playertest::Sound;

constexpr float kFrame = 0.02f;  // one physics step per frame

// The body with the gun, the head camera with the arms controller, the arms with the muzzle
// (its light and flashes) looking along +z.
struct GunRig {
    std::vector<playertest::Heard> heard;
    World w;
    Input& input = w.Service<Input>();
    GameObject& body = w.CreateObject("FirstPersonPlayer");
    GameObject& camera = w.CreateObject("Main Camera", &body.transform());
    GameObject& arms = w.CreateObject("Arms", &camera.transform());
    GameObject& muzzle = w.CreateObject("Muzzle", &arms.transform());
    game::Shooting& gun = body.AddComponent<game::Shooting>();
    game::PlayerControl& control = camera.AddComponent<game::PlayerControl>();
    Light& light = muzzle.AddComponent<Light>();

    GunRig() {
        playertest::RecordAudio(w, &heard);
        playertest::AddClips(arms.AddComponent<Animation>(),
                             {"Idle", "Walk", "Run", "ReloadingM4"});
        camera.AddComponent<AudioSource>();
        auto& shot = body.AddComponent<AudioSource>();
        shot.playOnAwake = false;
        shot.clip = Sound("shot");
        control.Player = &body;
        control.AnimatedObject = &arms;
        gun.Light = &muzzle;
        gun.PlayerAnim = &camera;
        gun.Spawner = &muzzle;
        gun.Flashes = &muzzle.AddComponent<ParticleSystem>();
        gun.LightIntensity = 2;
        gun.MaxTiming = 0.09f;  // a bullet every fifth frame
        gun.ExploBlood = [] {
            auto t = std::make_shared<Template>();
            t->name = "ExploBlood";
            t->root = {{"name", "BloodBurst"}};
            return TemplateRef(t);
        }();
        gun.ReloadingSound = Sound("reload");
        gun.BulletsFlyBy = {Sound("flyby")};
        gun.EnoughSound = {Sound("click"), Sound("last")};
        gun.BloodHits = {Sound("blood")};
        gun.capacity = 250;
        w.Tick(kFrame);  // start: 100 bullets
    }

    // A zombie body tagged "Enemy" on the muzzle's line, its own behaviours off: only the
    // fields the gun writes matter.
    game::ZombieLogic& Zombie(float z, bool boss = false) {
        GameObject& o = w.CreateObject(boss ? "BigZombie" : "Zombie");
        o.SetTag("Enemy");
        o.transform().SetPosition({0, 0, z});
        o.AddComponent<BoxCollider>().size = {1, 2, 1};
        o.AddComponent<AudioSource>().playOnAwake = false;
        auto& logic = o.AddComponent<game::ZombieLogic>();
        logic.SetEnabled(false);
        logic.BigZombie = boss;
        logic.ZombieHurts = {Sound("hurt0"), Sound("hurt1")};
        auto& life = o.AddComponent<game::ZombieLife>();
        life.SetEnabled(false);
        life.Zombie = &o;
        return logic;
    }
    int HeardOf(const std::string& clip) const {
        int n = 0;
        for (const playertest::Heard& h : heard) n += h.clip == clip;
        return n;
    }
    void Hold(double seconds) {
        input.PressMouse(0);
        w.Run(seconds, kFrame);
    }
    void Release() {
        input.ReleaseMouse(0);
        w.Tick(kFrame);
    }
};

// A held touch fires about ten bullets a second, the first once MaxTiming is held; each
// bullet's hit test, in the next physics step, takes 10 life; releasing stops the fire.
TEST(Shooting, HeldTouchFiresEveryMaxTimingAndEachHitTestHurts) {
    GunRig rig;
    game::ZombieLogic& zombie = rig.Zombie(10);
    rig.input.PressMouse(0);
    rig.w.RunFrames(4, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 100) << "no bullet at the touch itself";
    rig.w.RunFrames(1, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 99);
    rig.w.RunFrames(45, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 90);
    EXPECT_EQ(rig.HeardOf("shot"), 10);
    EXPECT_FLOAT_EQ(zombie.life, 10) << "the last bullet is tested in the next step";
    rig.Release();
    EXPECT_FLOAT_EQ(zombie.life, 0);
    EXPECT_EQ(rig.HeardOf("blood"), 10);
    EXPECT_EQ(zombie.RequireComponent<game::ZombieLife>().bullets, 10);
    EXPECT_TRUE(zombie.RequireComponent<game::ZombieLife>().receive);
    rig.w.Run(0.5, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 90);
    EXPECT_EQ(rig.light.intensity, 0.f);
}

// A bullet fired at the sky stays pending while the touch is held; the first ray that meets
// a collider decides it. Releasing the touch with bullets left cancels it.
TEST(Shooting, BulletAtTheSkyWaitsForTheNextRayThatMeetsACollider) {
    GunRig rig;
    game::ZombieLogic& zombie = rig.Zombie(10);
    rig.arms.transform().SetEulerAngles({0, 180, 0});  // away from the zombie
    rig.gun.MaxTiming = 10;                            // one bullet only
    rig.gun.TimingQueue = 10;
    rig.Hold(0.1);
    EXPECT_EQ(rig.gun.BulletsCount, 99);
    EXPECT_TRUE(rig.gun.Shoot);
    rig.arms.transform().SetEulerAngles({0, 0, 0});
    rig.w.Tick(kFrame);
    EXPECT_FALSE(rig.gun.Shoot);
    EXPECT_FLOAT_EQ(zombie.life, 90);

    rig.arms.transform().SetEulerAngles({0, 180, 0});
    rig.gun.TimingQueue = 10;
    rig.w.Tick(kFrame);
    EXPECT_TRUE(rig.gun.Shoot);
    rig.Release();
    EXPECT_FALSE(rig.gun.Shoot);
    rig.arms.transform().SetEulerAngles({0, 0, 0});
    rig.w.RunFrames(3, kFrame);
    EXPECT_FLOAT_EQ(zombie.life, 90);
}

// One hit test per physics step: a cry once 0.05 s of hit time have added up (every third
// hit at steps of 0.02 s), and never from the boss, who still loses life.
TEST(Shooting, HurtCriesArePacedByHitTimeAndTheBossNeverCries) {
    for (bool boss : {false, true}) {
        GunRig rig;
        game::ZombieLogic& zombie = rig.Zombie(10, boss);
        zombie.life = 1000;
        rig.gun.MaxTiming = 0;  // a bullet every frame
        rig.input.PressMouse(0);
        rig.w.RunFrames(10, kFrame);  // nine hit tests after the first bullet
        EXPECT_FLOAT_EQ(zombie.life, 910) << "boss " << boss;
        EXPECT_EQ(rig.HeardOf("hurt0") + rig.HeardOf("hurt1"), boss ? 0 : 3) << "boss " << boss;
    }
}

// A touch on the empty gun clicks and asks the arms for a reload; 1.8 s after each request the
// arms put 100 bullets in and take the new count from the reserve, so two touches in one
// reload give 200 and cost 300. With the reserve used up no further reload is asked for.
TEST(Shooting, EmptyTouchesRequestReloadsThatTheArmsCarryOut) {
    GunRig rig;
    rig.gun.BulletsCount = 0;
    rig.input.PressMouse(0);
    rig.w.Tick(kFrame);
    EXPECT_EQ(rig.HeardOf("click"), 1);
    EXPECT_EQ(rig.HeardOf("reload"), 1);
    EXPECT_TRUE(rig.control.DontMove) << "the arms, updated after the gun, took the request";
    EXPECT_TRUE(rig.arms.GetComponent<Animation>()->IsPlaying("ReloadingM4"));
    rig.w.Tick(kFrame);
    EXPECT_EQ(rig.HeardOf("click"), 1) << "a held touch clicks once";
    rig.input.ReleaseMouse(0);
    rig.w.Run(0.5, kFrame);
    rig.input.PressMouse(0);  // a second touch while the first reload runs
    rig.w.Tick(kFrame);
    rig.input.ReleaseMouse(0);
    EXPECT_EQ(rig.HeardOf("reload"), 2);

    rig.w.Run(1.22, kFrame);  // 1.76 s after the first request
    EXPECT_EQ(rig.gun.BulletsCount, 0);
    rig.w.Run(0.1, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 100);
    EXPECT_EQ(rig.gun.capacity, 150);
    rig.w.Run(0.6, kFrame);
    EXPECT_EQ(rig.gun.BulletsCount, 200);
    EXPECT_EQ(rig.gun.capacity, -50);

    rig.gun.BulletsCount = 0;
    rig.input.PressMouse(0);
    rig.w.Run(2, kFrame);
    EXPECT_EQ(rig.HeardOf("click"), 3);
    EXPECT_EQ(rig.HeardOf("reload"), 2) << "no reserve, no request";
    EXPECT_EQ(rig.gun.BulletsCount, 0);
}

}  // namespace
