// The bot plays the shipped level end to end, headless and fast: two minutes of game time on
// a fixed seed with no scene fault, the zombies released one second after the objectives
// panel closes, kills, and the ammunition bars following the gun. A picture of the stereo view
// while the bot fights shows the sky, the terrain and a zombie.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Material.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"
#include "game/Engine.h"
#include "game/Types.h"
#include "game/level/StageManager.h"
#include "game/player/MyShooting.h"
#include "game/zombies/ZombieLogic.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

// The shipped level in a world of its own, as the game loads it, with an empty settings store.
struct Level {
    engine::World world{42};
    bool loaded = false;

    Level() {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        game::ConnectEngine(world);
        // The renderer's scene look is read when a scene loads: have it there before.
        world.Service<engine::RenderSettings>();
        loaded = world.LoadSceneNow("CountrySide");
    }
    engine::GameObject* Rig() {
        engine::GameObject* o = world.Find("StageManager");
        return o ? o->RequireComponent<game::StageManager>().ActivePlayer.get() : nullptr;
    }
};

float Fill(engine::GameObject& rig, const char* path) {
    return rig.transform().Find(path)->gameObject().RequireComponent<engine::Image>().fillAmount();
}

// What the bars showed against what the gun held, over a whole play.
struct AmmoWatch {
    int frames = 0, mismatches = 0, shots = 0, reloads = 0;
    int lastBullets = -1, lastMagazines = -1;

    void operator()(engine::World& world, engine::GameObject* rig) {
        if (!rig || !rig->activeInHierarchy()) return;
        auto& gun = rig->RequireComponent<game::MyShooting>();
        const float bullets = Fill(*rig, "Main Camera/HUD/AmmoBar");
        const float magazines = Fill(*rig, "Main Camera/HUD/MagazinesBar");
        ++frames;
        if (std::fabs(bullets - float(gun.BulletsCount) / float(gun.maxBullets)) > 1e-5f ||
            std::fabs(magazines - float(gun.magazinesCount) / float(gun.maxMagazines)) > 1e-5f)
            ++mismatches;
        if (lastBullets >= 0 && gun.BulletsCount < lastBullets)
            shots += lastBullets - gun.BulletsCount;
        if (lastMagazines >= 0 && gun.magazinesCount < lastMagazines) ++reloads;
        lastBullets = gun.BulletsCount;
        lastMagazines = gun.magazinesCount;
        (void)world;
    }
};

TEST(Autoplay, PlaysTwoMinutesOfTheLevelWithoutAFault) {
    Level level;
    ASSERT_TRUE(level.loaded);
    AmmoWatch ammo;
    app::AutoplayOptions o;
    o.seconds = 120;
    o.headless = o.fast = true;
    o.width = 64;
    o.height = 36;
    o.quality = 0;
    o.afterFrame = [&](engine::World& w) { ammo(w, level.Rig()); };
    app::AutoplayResult r;
    testing::internal::CaptureStdout();
    const int rc = app::Autoplay(level.world, o, &r);
    const std::string out = testing::internal::GetCapturedStdout();
    if (level.world.log().Contains("cannot draw headless")) GTEST_SKIP() << "no GL context here";

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r.faults, 0);
    EXPECT_EQ(level.world.log().Count("scene fault"), 0u);
    EXPECT_NEAR(r.seconds, 120, 0.02);
    EXPECT_EQ(r.frames, 7200);
    // The panel closes by the gaze, the zombies come out a second later, then the walk starts.
    ASSERT_GE(r.closedAt, 0);
    EXPECT_TRUE(level.world.log().Contains("closing objective"));
    EXPECT_NEAR(r.releasedAt - r.closedAt, 1.0, 1.5 * kFrame);
    EXPECT_GT(r.walkingAt, r.closedAt);
    EXPECT_TRUE(level.world.log().Contains("Auto Movement clicked !!!!!!!!!!!!"));
    EXPECT_GE(r.kills, 1);
    // The bars follow the gun in every frame, through shots and reloads.
    EXPECT_GT(ammo.frames, 7000);
    EXPECT_EQ(ammo.mismatches, 0);
    EXPECT_GT(ammo.shots, 100);
    EXPECT_GE(ammo.reloads, 1);
    char line[200];
    std::snprintf(line, sizeof line,
                  "autoplay: seconds=120.0 frames=7200 kills=%d health=%d bullets=%d magazines=%d "
                  "faults=0 outcome=%s\n",
                  r.kills, r.health, r.bullets, r.magazines, r.down ? "down" : "alive");
    EXPECT_THAT(out, testing::EndsWith(line));
}

// Colours of the picture, told apart loosely so lighting and fog may change them.
enum class Kind { Sky, Terrain, Zombie, Other };

Kind Classify(engine::Rgba p) {
    const int r = p.r, g = p.g, b = p.b;
    if (b >= r && b >= g - 4 && b > 60) return Kind::Sky;  // grey-blue storm sky
    if (g > r + 6 && g > b + 10) return Kind::Terrain;     // grass green
    if (r > g + 20 && r > b + 20) return Kind::Zombie;     // the zombies' shirts, blood
    return Kind::Other;
}

// True when a live plain zombie (red shirt) stands within 15 units of the head camera.
bool NearRedZombie(Level& level) {
    engine::GameObject* camera = &level.Rig()->transform().Find("Main Camera")->gameObject();
    for (engine::GameObject* o : level.world.FindAllWithTag("Enemy")) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        auto* body = o->GetComponent<engine::HumanoidBody>();
        if (!zombie || zombie->Dead || !body || body->clothing->color.r < 0.4f) continue;
        if (glm::distance(o->transform().position(), camera->transform().position()) < 15)
            return true;
    }
    return false;
}

TEST(Autoplay, TheStereoViewShowsSkyTerrainAndAZombie) {
    Level level;
    ASSERT_TRUE(level.loaded);
    std::string error;
    auto target = engine::OffscreenTarget::Create(480, 270, &error);
    if (!target) GTEST_SKIP() << "no GL context here: " << error;
    app::AutoplayBot bot(level.world);
    auto& renderer = level.world.Service<engine::Renderer>();
    // Play without drawing until the gun fires at a red-shirted zombie a few steps away.
    bool aimed = false;
    int bullets = 100;
    while (!aimed && level.world.time().time < 90) {
        bot.BeforeFrame(level.world);
        level.world.Tick(kFrame);
        bot.AfterFrame(level.world);
        const bool fired = bot.result().bullets < bullets;
        bullets = bot.result().bullets;
        if (fired) aimed = NearRedZombie(level);
    }
    ASSERT_TRUE(aimed) << "the bot never fired at a zombie near it";
    renderer.Attach(target.get());
    level.world.Service<engine::Screen>().SetSize(target->width(), target->height());
    level.world.Tick(kFrame);
    ASSERT_TRUE(level.world.Service<engine::XR>().enabled());
    if (const char* dir = std::getenv("DEADGAZE_TEST_SHOTS"))
        target->Screenshot((std::filesystem::path(dir) / "autoplay-stereo.png").string());
    ASSERT_EQ(renderer.stats().eyes, 2);
    for (int eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye);
        const int x0 = eye * target->width() / 2, w = target->width() / 2, h = target->height();
        int sky = 0, terrain = 0, zombie = 0;
        for (int y = 0; y < h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const Kind k = Classify(target->Pixel(x, y));
                sky += k == Kind::Sky && y > h / 2;
                terrain += k == Kind::Terrain;
                const bool centre =
                    std::abs(x - (x0 + w / 2)) < w / 6 && std::abs(y - h / 2) < h / 4;
                zombie += k == Kind::Zombie && centre;
            }
        EXPECT_GT(sky, w * h / 20);
        EXPECT_GT(terrain, w * h / 20);
        EXPECT_GT(zombie, 4);
    }
    renderer.Detach();
}

}  // namespace
