// The frame cost of the shipped level while the autoplay bot plays it: the logic (behaviours,
// physics, navigation, animation, audio) and the drawing of the stereo view, each alone, at
// the start of the play (just after the release) and at its peak (a minute and a half in,
// when the spawners have added most zombies). Counters: live zombies, draw calls per eye,
// shadow draw calls, triangles per frame (and in the first eye and the shadow pass), and the
// heap allocations per frame of the world's tick (and the share of ticks that allocate at all:
// zombies spawning, bottles thrown), of the bot's look and aim around it, and of the drawing.
// On a CPU rasteriser read the draw times as a measure of the call count, not of a phone's GPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "app/Autoplay.h"
#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Screen.h"
#include "game/Types.h"
#include "game/zombies/ZombieLogic.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

struct Level {
    engine::World world{1};
    std::unique_ptr<app::AutoplayBot> bot;

    Level() {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        world.Service<engine::RenderSettings>();  // reads the level's look as it loads
        world.LoadSceneNow("CountrySide");
        bot = std::make_unique<app::AutoplayBot>(world);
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

}  // namespace

BENCHMARK_MAIN();
