// The mesh a scene gets when it loads: from its terrain and its obstacle boxes, cached for
// the next load, with agents standing on the terrain's surface.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/terrain/Terrain.h"
#include "engine/physics/BoxCollider.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A 100 x 100 ramp rising 5 units along x, with a wall across it at x = 50.
void BuildLevel(World& world) {
    // SetHeights below takes fractions of the terrain's height, so the 5 in the size is what turns
    // 1.0 into the top of the ramp.
    GameObject& ground = world.CreateObject("Ground");
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.SetSize({100, 5, 100});
    // Samples run along x fastest, then z: 33 a side make 32 cells of 3.125 units. Sample i = 16
    // is 0.5, which puts the surface at y = 2.5 where x = 50.
    std::vector<float> h;
    const int n = 33;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) h.push_back(float(i) / float(n - 1));
    terrain.SetHeights(n, h);

    GameObject& wall = world.CreateObject("Wall");
    // Centred on the ramp's height at x = 50, the box spans y from -0.5 to 5.5 and z from 30 to
    // 70, so it stands through the surface and leaves both ends open to walk round.
    wall.transform().SetPosition({50, 2.5f, 50});
    BoxCollider& box = wall.AddComponent<BoxCollider>();
    box.size = {2, 6, 40};
    box.navObstacle = true;

    GameObject& zombie = world.CreateObject("Zombie");
    // The ramp is 30 / 100 * 5 = 1.5 high here, so the agent starts on the surface.
    zombie.transform().SetPosition({30, 1.5f, 50});
    zombie.AddComponent<NavAgent>().speed = 5;
}

// Clears the cache directory before and after the test, so the first load has nothing to reuse.
// Declare it before the worlds: it is then destroyed after them.
struct SceneWorld {
    fs::path cache =
        fs::temp_directory_path() /
        ("deadgaze-nav-scene-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    SceneWorld() { fs::remove_all(cache); }
    ~SceneWorld() { fs::remove_all(cache); }

    NavigationSystem::MeshSource Load(World& world) {
        auto& nav = world.Service<NavigationSystem>();
        // The directory has to be set before the scene loads, since loading is what looks in it
        // for a mesh.
        nav.SetCacheDir(cache.string());
        world.AddScene("ramp", BuildLevel);
        EXPECT_TRUE(world.LoadSceneNow("ramp"));
        return nav.meshSource();
    }
};

TEST(NavScene, AgentWalksRoundTheObstacleOnTheTerrainsSurface) {
    SceneWorld s;
    World world;
    EXPECT_EQ(s.Load(world), NavigationSystem::MeshSource::Built);
    NavAgent& agent = world.Find("Zombie")->RequireComponent<NavAgent>();
    const Terrain& terrain = *Terrain::Active(world);
    // The goal's y is 0 although the ramp is 3.5 high at x = 70; the agent must still arrive at
    // the surface above it.
    agent.SetDestination({70, 0, 50});
    bool crossedWall = false;
    // 900 steps of 0.02 s are 18 s, or 90 units at speed 5. The way round a corner of the wall is
    // about 57 units, which leaves time to arrive and stop.
    for (int f = 0; f < 900; ++f) {
        world.Tick(0.02f);
        glm::vec3 p = agent.transform().position();
        EXPECT_NEAR(p.y, terrain.SampleHeight(p), 1e-4f);
        if (std::fabs(p.z - 50) < 20 && std::fabs(p.x - 50) < 1) crossedWall = true;
    }
    EXPECT_FALSE(crossedWall);
    glm::vec3 p = agent.transform().position();
    EXPECT_NEAR(p.x, 70, 0.1f);
    EXPECT_NEAR(p.z, 50, 0.1f);

    // A second world with the same level and the same directory must find the mesh that the first
    // one stored.
    World again;
    EXPECT_EQ(s.Load(again), NavigationSystem::MeshSource::Cache);
}

}  // namespace
