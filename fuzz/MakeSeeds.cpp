// Writes the seeds that the shipped assets do not hold: a navigation cache file, made by the
// game's own build and writer from a small flat ground, and the more-games bundle packed from
// its folder of the asset folder.
//   fuzz_seeds DIR ASSETS  ->  DIR/navcache/navmesh-*.bin, DIR/bundle/moregames.bundle
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/bundles/BundleFile.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR ASSETS\n");
        return 2;
    }
    {
        std::string bytes, why;
        const std::filesystem::path out = std::filesystem::path(argv[1]) / "bundle";
        if (!engine::PackBundle((std::filesystem::path(argv[2]) / "bundles/moregames").string(),
                                "moregames", 0, &bytes, &why)) {
            std::fprintf(stderr, "fuzz_seeds: no bundle: %s\n", why.c_str());
            return 1;
        }
        std::filesystem::create_directories(out);
        std::ofstream(out / "moregames.bundle", std::ios::binary) << bytes;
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
