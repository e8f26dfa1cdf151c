// Building the navigation mesh for a 1000 x 1000 level and reading it back from the cache:
// the chase workload's ground (101 x 101 vertices, 20 obstacles), and a denser heightmap
// (513 x 513 vertices) of the same size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ChaseWorkload.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/terrain/Terrain.h"

using namespace engine;

namespace {

NavGeometry DenseHills(int n) {
    NavGeometry g;
    const float size = 1000, step = size / float(n - 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x = -500 + i * step, z = -500 + j * step;
            float h =
                2.f * std::sin(x / 25.f) * std::sin(z / 25.f) + 0.7f * std::sin(x / 7.f + z / 11.f);
            g.vertices.push_back({x, h, z});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            g.triangles.insert(g.triangles.end(), {a, b, c, a, c, d});
        }
    g.boxes = chase::Load("hills").geometry.boxes;
    return g;
}

const NavGeometry& Geometry(int which) {
    static NavGeometry workload = chase::Load("hills").geometry;
    static NavGeometry dense = DenseHills(513);
    return which == 0 ? workload : dense;
}

void BM_MeshBuild(benchmark::State& state) {
    const NavGeometry& g = Geometry(int(state.range(0)));
    NavMesh mesh;
    for (auto _ : state) {
        std::string why;
        if (!mesh.Build(g, NavBuildSettings{}, &why)) state.SkipWithError(why.c_str());
    }
    state.counters["tiles"] = mesh.tileCount();
    state.counters["polygons"] = mesh.polygonCount();
    state.counters["triangles"] = double(g.triangles.size() / 3);
}
BENCHMARK(BM_MeshBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MeshCachedLoad(benchmark::State& state) {
    const NavGeometry& g = Geometry(int(state.range(0)));
    NavMesh built;
    built.Build(g, NavBuildSettings{}, nullptr);
    NavMeshCache cache(
        (std::filesystem::temp_directory_path() / "deadgaze-bench-nav-load").string());
    const uint64_t key = NavGeometryHash(g, NavBuildSettings{});
    cache.Store(key, built, nullptr);
    for (auto _ : state) {
        // What a second load of the level does: hash the geometry, then read the file.
        NavMesh mesh;
        uint64_t k = NavGeometryHash(g, NavBuildSettings{});
        if (cache.Load(k, mesh, nullptr) != NavMeshCache::Result::Loaded)
            state.SkipWithError("cache miss");
        benchmark::DoNotOptimize(mesh.polygonCount());
    }
    state.counters["bytes"] = double(std::filesystem::file_size(cache.PathFor(key)));
}
BENCHMARK(BM_MeshCachedLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a level's load costs: a 1000 x 1000 noise terrain of 513 x 513 vertices gathered from
// the scene and built (arg 0), or found in the cache (arg 1).
void BM_TerrainSceneMesh(benchmark::State& state) {
    const bool cached = state.range(0) == 1;
    World world;
    Terrain& terrain = world.CreateObject("Ground").AddComponent<Terrain>();
    terrain.noiseSeed = 7;
    terrain.SetSize({1000, 20, 1000});
    terrain.Rebuild(513);
    auto& nav = world.Service<NavigationSystem>();
    const std::string dir =
        (std::filesystem::temp_directory_path() / "deadgaze-bench-nav-terrain").string();
    nav.SetCacheDir(cached ? dir : "");
    if (cached) nav.BuildFromScene();  // leaves the file for the timed loads
    for (auto _ : state) {
        if (!nav.BuildFromScene()) state.SkipWithError("no mesh");
    }
    state.counters["from_cache"] = nav.meshSource() == NavigationSystem::MeshSource::Cache;
    state.counters["polygons"] = nav.mesh().polygonCount();
}
BENCHMARK(BM_TerrainSceneMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
