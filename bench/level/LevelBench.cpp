// The frame cost of the shipped level while the autoplay bot plays it: the logic (behaviours,
// physics, navigation, animation, audio) and the drawing of the stereo view, each alone, at
// the start of the play (just after the release) and at its peak (a minute and a half in,
// when the spawners have added most zombies). Counters: live zombies, draw calls per eye,
// shadow draw calls, triangles per frame (and in the first eye and the shadow pass), and the
// heap allocations per frame of the world's tick (and the share of ticks that allocate at all:
// zombies spawning, bottles thrown), of the bot's look and aim around it, and of the drawing.
// The scan draws the whole play once a second at each quality level with each rig, and reports
// the worst seconds against the draw budget.
// On a CPU rasteriser read the draw times as a measure of the call count, not of a phone's GPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Screen.h"
#include "game/Types.h"
#include "game/foundation/SettingsKeys.h"
#include "game/zombies/ZombieLogic.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

struct Level {
    engine::World world{1};
    std::unique_ptr<app::AutoplayBot> bot;

    // The level at a quality level (-1 keeps the one the game starts at) with the gaze rig (1)
    // or the joystick rig (2), and with `speed` the walking speed (0 keeps the stored one).
    explicit Level(int quality = -1, int moveMode = 1, float speed = 0) {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.Service<engine::RenderSettings>();  // reads the level's look as it loads
        if (quality >= 0) world.Service<engine::QualitySettings>().SetQualityLevel(quality);
        game::Write(world.settings(), game::keys::MoveMode, moveMode);
        if (speed > 0) game::Write(world.settings(), game::keys::Speed, speed);
        world.LoadSceneNow("CountrySide");
        app::MenuChoices menu;
        menu.quality = quality >= 0 ? quality : menu.quality;
        menu.moveMode = moveMode;
        bot = std::make_unique<app::AutoplayBot>(world, menu);
    }
    long tickAllocs = 0, botAllocs = 0, allocatingTicks = 0;  // since the last ResetCounts
    void Frame() {
        const long a0 = AllocationCount();
        bot->BeforeFrame(world);
        const long a1 = AllocationCount();
        world.Tick(kFrame);
        const long a2 = AllocationCount();
        bot->AfterFrame(world);
        tickAllocs += a2 - a1;
        allocatingTicks += a2 > a1;
        botAllocs += (a1 - a0) + (AllocationCount() - a2);
    }
    void ResetCounts() { tickAllocs = botAllocs = allocatingTicks = 0; }
    // Plays until `seconds` of game time, or one second past the release for 0.
    void PlayTo(double seconds) {
        while (seconds > 0 ? world.time().time < seconds
                           : (bot->result().releasedAt < 0 ||
                              world.time().time < bot->result().releasedAt + 1))
            Frame();
    }
    int Zombies() const {
        int n = 0;
        std::vector<engine::GameObject*> enemies;
        world.FindAllWithTag("Enemy", enemies);
        for (engine::GameObject* o : enemies) n += o->GetComponent<game::ZombieLogic>() != nullptr;
        return n;
    }
};

const double kPhaseSeconds[] = {0, 90};
const char* kPhaseName[] = {"start", "peak"};

void BM_LevelLogic(benchmark::State& state) {
    Level level;
    level.PlayTo(kPhaseSeconds[state.range(0)]);
    level.ResetCounts();
    for (auto _ : state) level.Frame();
    const double frames = double(state.iterations());
    state.counters["allocs_tick"] = double(level.tickAllocs) / frames;
    state.counters["allocating_ticks"] = double(level.allocatingTicks) / frames;
    state.counters["allocs_bot"] = double(level.botAllocs) / frames;
    state.counters["zombies"] = level.Zombies();
    state.counters["kills"] = level.bot->result().kills;
    state.SetLabel(kPhaseName[state.range(0)]);
}
BENCHMARK(BM_LevelLogic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_LevelRender(benchmark::State& state) {
    Level level;
    std::string error;
    auto target = engine::OffscreenTarget::Create(1280, 720, &error);
    if (!target) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    level.PlayTo(kPhaseSeconds[state.range(0)]);
    auto& renderer = level.world.Service<engine::Renderer>();
    renderer.Attach(target.get());
    level.world.Service<engine::Screen>().SetSize(target->width(), target->height());
    renderer.Render();  // the first drawing uploads meshes and textures
    long renderAllocs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const long a0 = AllocationCount();
        renderer.Render();
        renderAllocs += AllocationCount() - a0;
        target->Pixel(0, 0);  // reading a pixel waits for the drawing to finish
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const engine::FrameStats& s = renderer.stats();
    state.counters["eyes"] = s.eyes;
    state.counters["draws_eye0"] = s.drawCalls[0];
    state.counters["draws_eye1"] = s.drawCalls[1];
    state.counters["shadow_draws"] = s.shadowDrawCalls;
    state.counters["tris_frame"] = double(s.totalTriangles());
    state.counters["tris_eye0"] = double(s.triangles[0]);
    state.counters["shadow_tris"] = double(s.shadowTriangles);
    state.counters["allocs_render"] = double(renderAllocs) / double(state.iterations());
    state.counters["zombies"] = level.Zombies();
    state.SetLabel(std::string(kPhaseName[state.range(0)]) + ", stereo 1280x720");
    renderer.Detach();
}
BENCHMARK(BM_LevelRender)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The whole play drawn once a second of game time: from the level's start until the bot is
// back in the menu (or 900 s), at one of the menu's quality levels (-1: the level the game
// starts at) with one rig. Counters: the maximum and the 95th percentile of the draw calls of
// the busier eye and of the triangles per frame (both eyes and the shadow pass), the seconds
// drawn and those over the budget (more than 100 draw calls in an eye or 100k triangles), and
// the second at which the most draw calls came.
constexpr int kDrawBudget = 100;
constexpr int64_t kTriangleBudget = 100000;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_LevelScan(benchmark::State& state) {
    const int quality = int(state.range(0)), moveMode = int(state.range(1));
    std::string error;
    auto target = engine::OffscreenTarget::Create(1280, 720, &error);
    if (!target) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        Level level(quality, moveMode, 3.f);  // the fast walking speed the bot picks in the menu
        auto& renderer = level.world.Service<engine::Renderer>();
        level.world.Service<engine::Screen>().SetSize(target->width(), target->height());
        std::vector<double> draws, tris;
        int over = 0;
        double worstAt = 0;
        double nextSecond = 0;
        for (bool done = false; !done;) {
            // Only the frame that reaches the next whole second is drawn (the world draws
            // in its tick when the renderer has a target); the game runs every frame the same.
            const bool drawn = level.world.time().time + kFrame + 1e-6 >= nextSecond;
            if (drawn)
                renderer.Attach(target.get());
            else
                renderer.Detach();
            level.bot->BeforeFrame(level.world);
            level.world.Tick(kFrame);
            done = level.bot->AfterFrame(level.world) || level.world.time().time >= 900;
            if (!drawn) continue;
            nextSecond += 1;
            const engine::FrameStats& s = renderer.stats();
            const int eye = std::max(s.drawCalls[0], s.drawCalls[1]);
            const int64_t frame = s.totalTriangles();
            if (draws.empty() || eye > *std::max_element(draws.begin(), draws.end()))
                worstAt = level.world.time().time;
            draws.push_back(eye);
            tris.push_back(double(frame));
            over += eye > kDrawBudget || frame > kTriangleBudget;
        }
        target->Pixel(0, 0);
        renderer.Detach();
        state.counters["seconds"] = double(draws.size());
        state.counters["draws_max"] = Percentile(draws, 1);
        state.counters["draws_p95"] = Percentile(draws, 0.95);
        state.counters["tris_max"] = Percentile(tris, 1);
        state.counters["tris_p95"] = Percentile(tris, 0.95);
        state.counters["over_budget"] = over;
        state.counters["worst_at"] = worstAt;
        state.counters["kills"] = level.bot->result().kills;
        state.SetLabel(std::string(moveMode == 2 ? "joystick" : "gaze") + ", quality " +
                       (quality >= 0 ? std::to_string(quality) : std::string("as started")));
    }
}
BENCHMARK(BM_LevelScan)
    ->ArgsProduct({{-1, 0, 1, 2, 3}, {1, 2}})
    ->ArgNames({"quality", "rig"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
