// The loading screen's frames while the level "CountrySide" loads from the menu: the longest
// frame's work on the main thread (the headset's limit is 50 ms), the number of frames drawn
// and the load's length. The main loop runs as on a 60 Hz screen: each frame does its work,
// then sleeps out the rest of its 16.7 ms, which leaves the core to the worker (run it pinned
// to one core, `taskset -c 9`, to see a phone's worst case). No drawing: this is the logic's
// part of a frame.
//   cold:        a fresh world, the mesh read from the shipped asset
//   cached:      the second load in the same world (templates, sounds, clips kept)
//   cold_built:  no shipped mesh and an empty cache: the worker builds the mesh
//   nav_cache:   no shipped mesh, the mesh read from the cache the last build wrote
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/loading/SceneLoader.h"
#include "engine/nav/NavigationSystem.h"
#include "game/Types.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kDisplayFrame = std::chrono::microseconds(16667);

struct Result {
    double longestMs = 0;
    int frames = 0;
    double seconds = 0;
};

std::unique_ptr<engine::World> MenuWorld(const std::string& assets, const std::string& cache) {
    auto world = std::make_unique<engine::World>(1);
    world->assets().SetRoot(assets);
    game::RegisterTypes(world->types());
    engine::ConnectEngine(*world);
    world->Service<engine::NavigationSystem>().SetCacheDir(cache);
    world->LoadSceneNow("start");
    world->Tick(1.f / 60.f);
    return world;
}

Result LoadLevel(engine::World& world) {
    auto& loader = world.Service<engine::SceneLoader>();
    auto screen = engine::TemplateRef(world.assets().LoadTemplate("loading-screen", world.types()));
    Result r;
    const auto start = Clock::now();
    loader.ChangeScene("CountrySide", screen);
    while (loader.busy()) {
        const auto frameStart = Clock::now();
        world.Tick(1.f / 60.f);
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        r.longestMs = std::max(r.longestMs, ms);
        ++r.frames;
        std::this_thread::sleep_until(frameStart + kDisplayFrame);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

// An asset folder like the shipped one without the shipped mesh.
std::string AssetsWithoutMesh() {
    static std::string dir;
    if (!dir.empty()) return dir;
    dir = (fs::temp_directory_path() / ("deadgaze-bench-assets-" + std::to_string(::getpid())))
              .string();
    fs::remove_all(dir);
    fs::copy(DEADGAZE_ASSETS_DIR, dir, fs::copy_options::recursive);
    fs::remove_all(fs::path(dir) / "nav");
    return dir;
}

std::string FreshCache(const char* name) {
    auto dir = fs::temp_directory_path() /
               ("deadgaze-bench-cache-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    return dir.string();
}

void Report(benchmark::State& state, const Result& worst, int loads, double seconds) {
    state.counters["longest_frame_ms"] = worst.longestMs;
    state.counters["frames"] = double(worst.frames);
    state.counters["load_s"] = seconds / loads;
}

enum class Kind { Cold, Cached, ColdBuilt, NavCache };

void BM_LoadingScreenFrames(benchmark::State& state, Kind kind) {
    engine::SelectNullAudioDriver();
    const bool shipped = kind == Kind::Cold || kind == Kind::Cached;
    const std::string assets = shipped ? std::string(DEADGAZE_ASSETS_DIR) : AssetsWithoutMesh();
    const std::string cache = FreshCache("run");
    if (kind == Kind::NavCache) {  // a build that fills the cache first
        auto world = MenuWorld(assets, cache);
        LoadLevel(*world);
    }
    Result worst;
    int loads = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == Kind::ColdBuilt) fs::remove_all(cache);
        auto world = MenuWorld(assets, cache);
        if (kind == Kind::Cached) {
            LoadLevel(*world);
            world->LoadSceneNow("start");
            world->Tick(1.f / 60.f);
        }
        state.ResumeTiming();
        Result r = LoadLevel(*world);
        state.PauseTiming();
        if (r.longestMs > worst.longestMs) worst = r;
        seconds += r.seconds;
        ++loads;
        world.reset();
        state.ResumeTiming();
    }
    Report(state, worst, loads, seconds);
}

BENCHMARK_CAPTURE(BM_LoadingScreenFrames, cold, Kind::Cold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoadingScreenFrames, cached, Kind::Cached)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoadingScreenFrames, cold_built, Kind::ColdBuilt)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_LoadingScreenFrames, nav_cache, Kind::NavCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
