// The bot plays whole runs of the game as it ships, headless and fast: from the menu "start"
// through the level's mission and the boss to the end-game message and back to the menu, on
// each rig, with no scene fault; the same seed plays the same run to the byte; and a picture
// of the stereo view while the bot fights shows the sky, the terrain and a zombie.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "LabelOverlap.h"
#include "WholeRun.h"
#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/Material.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"
#include "game/Types.h"
#include "game/level/StageManager.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLogic.h"

namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::Not;
using wholerun::Game;
using wholerun::Played;
using wholerun::PlayWhole;

constexpr float kFrame = 1.f / 60.f;

float Fill(engine::GameObject& rig, const char* path) {
    return rig.transform().Find(path)->gameObject().RequireComponent<engine::Image>().fillAmount();
}

// What the bars showed against what the gaze gun held, over a whole play.
struct AmmoWatch {
    int frames = 0, mismatches = 0, shots = 0, reloads = 0;
    int lastBullets = -1, lastMagazines = -1;

    void operator()(engine::GameObject* rig) {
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
    }
};

std::string SummaryOf(const app::AutoplayResult& r) {
    char line[320];
    std::snprintf(line, sizeof line,
                  "autoplay: seconds=%.1f frames=%ld scene=start stage=won kills=%d health=%d "
                  "lowest=%d bullets=%d magazines=%d pickups=%d explosives=1 blast=1 boss=dead "
                  "faults=0 outcome=won\n",
                  r.seconds, r.frames, r.kills, r.health, r.lowest, r.bullets, r.magazines,
                  r.pickups);
    return line;
}

class WholeRun : public testing::TestWithParam<int> {};

TEST_P(WholeRun, FromTheMenuThroughTheMissionAndTheBossToTheEndAndBack) {
    const int moveMode = GetParam();
    AmmoWatch ammo;
    // Every frame, no two labels that show on one canvas may cover each other by more than a
    // few percent of the smaller one: the first frame where a pair does is kept, each pair once.
    testing_labels::LabelOverlapCheck labels;
    std::string why;
    ASSERT_TRUE(labels.Load(DEADGAZE_ASSETS_DIR, &why)) << why;
    std::vector<std::string> overlaps;
    Played run = PlayWhole(3, moveMode, [&](Game& g) {
        if (moveMode == 1) ammo(g.Rig());
        if (overlaps.size() >= 8) return;
        auto o = labels.Worst(g.world, 0.04f);
        if (!o) return;
        std::string line = "\"" + o->first + "\" (\"" + o->firstText + "\") and \"" + o->second +
                           "\" (\"" + o->secondText + "\")";
        for (const std::string& seen : overlaps)
            if (seen.find(line) != std::string::npos) return;
        overlaps.push_back("at " + std::to_string(g.world.time().time) + " s in \"" +
                           g.world.sceneName() + "\": " + line + " share " +
                           std::to_string(int(o->share * 100)) + " % of the smaller one");
    });
    if (run.noGl) GTEST_SKIP() << "no GL context here";
    const app::AutoplayResult& r = run.result;
    EXPECT_THAT(overlaps, testing::IsEmpty());

    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(r.faults, 0);
    EXPECT_THAT(run.log, Not(Contains(testing::HasSubstr("scene fault"))));
    EXPECT_THAT(run.out, EndsWith(SummaryOf(r)));
    ASSERT_TRUE(r.won) << run.out;
    EXPECT_EQ(r.stage, app::Stage::Won);
    EXPECT_EQ(r.scene, "start");

    // The menu, with the rig asked for.
    EXPECT_THAT(r.clicked, Contains(moveMode == 2 ? "JoystickButton" : "GazeButton"));
    EXPECT_THAT(r.clicked, Contains("GoButton"));
    // The level, step by step in the order a run goes.
    ASSERT_GT(r.levelAt, r.goAt);
    EXPECT_GT(r.closedAt, r.levelAt);
    EXPECT_NEAR(r.releasedAt - r.closedAt, 1.0, 1.5 * kFrame);
    EXPECT_GT(r.walkingAt, r.closedAt);
    EXPECT_GT(r.explosivesAt, r.walkingAt);
    EXPECT_GT(r.countdownAt, r.explosivesAt);
    EXPECT_NEAR(r.blastAt - r.countdownAt, 14.0, 2 * kFrame);
    EXPECT_GT(r.wonAt, r.blastAt);
    EXPECT_GT(r.leftAt, r.wonAt);
    for (const char* line :
         {"closing objective", "Show Info", "added explosives", "Explosion fired", "end game"})
        EXPECT_THAT(run.log, Contains(line));
    EXPECT_GE(r.kills, 10);
    EXPECT_GE(r.pickups, 1);
    EXPECT_GT(r.health, 0);
    // The lowest health of the run lies between nothing and what the player starts with.
    EXPECT_GT(r.lowest, 0);
    EXPECT_LE(r.lowest, std::min(r.health, game::PlayerHealth::kStartHealth));
    if (moveMode == 1) {
        EXPECT_THAT(run.log, Contains("Auto Movement clicked !!!!!!!!!!!!"));
        // The bars follow the gun in every frame, through shots and reloads.
        EXPECT_GT(ammo.frames, 1000);
        EXPECT_EQ(ammo.mismatches, 0);
        EXPECT_GT(ammo.shots, 100);
        EXPECT_GE(ammo.reloads, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rigs, WholeRun, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& i) {
                             return i.param == 1 ? std::string("Gaze") : std::string("Joystick");
                         });

// Where everything stands and what is switched on, folded into one number (FNV-1a over the
// count of objects and the bytes of each one's activity and local position and rotation, in
// creation order).
uint64_t StateDigest(engine::World& world) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<const unsigned char*>(data)[i];
            h *= 1099511628211ull;
        }
    };
    const size_t count = world.objectCount();
    mix(&count, sizeof count);
    for (engine::GameObject* o : world.objects()) {
        const bool active = o->activeInHierarchy();
        mix(&active, sizeof active);
        if (!active) continue;
        const glm::vec3 p = o->transform().localPosition();
        const glm::quat r = o->transform().localRotation();
        mix(&p, sizeof p);
        mix(&r, sizeof r);
    }
    return h;
}

// Nothing of a run comes from the machine: the same seed plays it again line for line, with
// the same summary, and the world in the same state every few frames (so a difference that
// never reaches the log is caught too, within frames of where it happens).
TEST(Autoplay, TheSameSeedPlaysTheSameRunToTheByte) {
    constexpr int kEvery = 4;  // frames between digests
    std::vector<uint64_t> digests[2];
    auto sampler = [&](int run) {
        return [&digests, run, frame = 0](Game& g) mutable {
            if (frame++ % kEvery == 0) digests[run].push_back(StateDigest(g.world));
        };
    };
    Played first = PlayWhole(11, 2, sampler(0));
    Played second = PlayWhole(11, 2, sampler(1));
    if (first.noGl) GTEST_SKIP() << "no GL context here";
    ASSERT_GT(first.log.size(), 100u);
    ASSERT_TRUE(first.result.won) << first.out;  // the whole run: the menu, the level, the boss
    EXPECT_THAT(first.out, EndsWith(SummaryOf(first.result)));
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.result.frames, second.result.frames);
    ASSERT_GT(digests[0].size(), 500u);
    const size_t frames = std::min(digests[0].size(), digests[1].size());
    const size_t parted =
        size_t(std::mismatch(digests[0].begin(), digests[0].begin() + std::ptrdiff_t(frames),
                             digests[1].begin())
                   .first -
               digests[0].begin());
    EXPECT_EQ(parted, frames) << "the runs part near frame " << parted * kEvery;
    EXPECT_EQ(digests[0].size(), digests[1].size());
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

// True when a live plain zombie (red shirt) stands within 30 units of the head camera (big
// enough in the view to count its pixels).
bool NearRedZombie(Game& level) {
    engine::GameObject* camera = &level.Rig()->transform().Find("Main Camera")->gameObject();
    std::vector<engine::GameObject*> enemies;
    level.world.FindAllWithTag("Enemy", enemies);
    for (engine::GameObject* o : enemies) {
        auto* zombie = o->GetComponent<game::ZombieLogic>();
        auto* body = o->GetComponent<engine::ModelRenderer>();
        if (!zombie || zombie->Dead || !body || !body->model ||
            body->model->path != "models/zombie.glb")
            continue;
        if (glm::distance(o->transform().position(), camera->transform().position()) < 30)
            return true;
    }
    return false;
}

TEST(Autoplay, TheStereoViewShowsSkyTerrainAndAZombie) {
    Game level(42, "CountrySide");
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
