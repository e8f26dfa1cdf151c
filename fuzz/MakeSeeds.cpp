// Writes the seeds that the shipped assets do not hold: a navigation cache file, made by the
// game's own build and writer from a small flat ground.
//   fuzz_seeds DIR   ->  DIR/navcache/navmesh-*.bin
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    engine::NavGeometry ground;
    const float s = 12;
    ground.AddTriangle({0, 0, 0}, {0, 0, s}, {s, 0, s});
    ground.AddTriangle({0, 0, 0}, {s, 0, s}, {s, 0, 0});
    engine::NavBox box;
    box.center = {6, 0.5f, 6};
    box.halfExtents = {1, 0.5f, 1};
    ground.boxes.push_back(box);
    engine::NavBuildSettings settings;
    settings.tileSize = 16;
    engine::NavMesh mesh;
    std::string why;
    if (!mesh.Build(ground, settings, &why)) {
        std::fprintf(stderr, "fuzz_seeds: no mesh: %s\n", why.c_str());
        return 1;
    }
    engine::NavMeshCache cache((std::filesystem::path(argv[1]) / "navcache").string());
    if (!cache.Store(0x5eed, mesh, &why)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
