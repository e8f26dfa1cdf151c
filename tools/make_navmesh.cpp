// Writes the navigation mesh of each named scene as assets/nav/SCENE.navmesh, so that even the
// first run of the game reads its level's mesh instead of building it for seconds. The file
// carries the hash of the geometry it was built from (the terrain and the obstacle boxes); a
// load takes it only when the loaded scene's geometry has that hash, so a stale file is
// noticed and the mesh built anew. The build is deterministic: each run writes the same bytes.
//
// usage: make_navmesh ASSETS_DIR SCENE...
#include <cstdio>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/SceneGeometry.h"
#include "game/Types.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_navmesh ASSETS_DIR SCENE...\n");
        return 2;
    }
    engine::SelectNullAudioDriver();
    const std::string root = argv[1];
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string scene = argv[i];
        engine::World world;
        world.log().SetCapture(false);
        world.log().SetEcho(stderr);
        world.assets().SetRoot(root);
        game::RegisterTypes(world.types());
        auto& nav = world.Service<engine::NavigationSystem>();
        nav.SetCacheDir("");
        nav.ExpectMesh();  // nothing is built while the scene loads: the build is below
        if (!world.LoadSceneNow(scene)) {
            ++failures;
            continue;
        }
        engine::NavGeometry geometry = engine::GatherSceneGeometry(world);
        engine::PreparedNavMesh made = engine::PrepareNavMesh(geometry, nav.buildSettings, "", "");
        for (auto& line : made.log) std::fprintf(stderr, "%s\n", line.c_str());
        if (!made.mesh->ready()) {
            std::fprintf(stderr, "make_navmesh: %s has no walkable ground\n", scene.c_str());
            ++failures;
            continue;
        }
        const std::string path = root + "/nav/" + scene + ".navmesh";
        std::string why;
        if (!engine::WriteNavMeshFile(path, made.key, *made.mesh, &why)) {
            std::fprintf(stderr, "make_navmesh: %s\n", why.c_str());
            ++failures;
            continue;
        }
        std::printf("make_navmesh: %s: %d tiles, %d polygons, key %016llx\n", path.c_str(),
                    made.mesh->tileCount(), made.mesh->polygonCount(),
                    static_cast<unsigned long long>(made.key));
    }
    return failures ? 1 : 0;
}
