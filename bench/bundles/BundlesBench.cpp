// What the more-games bundle costs once it has arrived: the worker's check of the whole
// shipped bundle (every SHA-256, paths, component types), and the main thread's share, reading
// the panel's template against the type registry in the frame the fetch is delivered.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "engine/bundles/BundleFile.h"
#include "engine/core/World.h"
#include "game/Types.h"

namespace {

std::string Shipped() {
    std::string bytes, error;
    if (!engine::PackBundle(std::string(DEADGAZE_ASSETS_DIR) + "/bundles/moregames", "moregames", 0,
                            &bytes, &error))
        std::fprintf(stderr, "bench_bundles: %s\n", error.c_str());
    return bytes;
}

engine::BundleRules PanelRules() {
    engine::BundleRules rules;
    rules.componentTypes = std::set<std::string>{
        "Canvas",     "RectTransform", "Graphic", "Image",        "RawImage", "Text",
        "Selectable", "Button",        "Slider",  "EventTrigger", "MoreGames"};
    return rules;
}

void BM_CheckShippedBundle(benchmark::State& state) {
    const std::string bytes = Shipped();
    const engine::BundleRules rules = PanelRules();
    for (auto _ : state) {
        engine::BundleContents b;
        std::string error;
        benchmark::DoNotOptimize(engine::ReadBundle(bytes, rules, &b, &error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CheckShippedBundle)->Unit(benchmark::kMicrosecond);

void BM_ReadPanelTemplateOnTheMainThread(benchmark::State& state) {
    const std::string bytes = Shipped();
    engine::BundleContents b;
    std::string error;
    engine::ReadBundle(bytes, PanelRules(), &b, &error);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("deadgaze-bench-bundle-" + std::to_string(::getpid()));
    engine::UnpackBundle(b, dir.string(), &error);
    engine::World world;
    game::RegisterTypes(world.types());
    for (auto _ : state) {
        engine::Assets assets;
        assets.SetRoot(dir.string());
        benchmark::DoNotOptimize(assets.LoadTemplate("moregames", world.types()));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadPanelTemplateOnTheMainThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
