// Physics and terrain from a scene file: type names, fields and the settings block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PhysicsWorld.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Writes a throwaway project of one heightmap and one scene, loads it by the scene's name, and
// checks that the JSON values reached the components and the physics service. It then runs the
// simulation, so the loaded terrain, gravity, collider and body have to work together as well. The
// asset root and the type names are set before the load, because the scene refers to both.
TEST(PhysicsScene, LoadsCollidersBodiesTerrainAndSettingsFromAScene) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path root =
        fs::temp_directory_path() / ("deadgaze-physics-scene-" + std::to_string(::getpid()));
    // A failed ASSERT leaves the test before the clean-up at its end, so an old folder may still
    // be here.
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "terrain");
    // A 2 x 2 heightmap rising along +x: 0 on the left column, 255 on the right.
    const unsigned char ramp[4] = {0, 255, 0, 255};
    // The last argument is the stride: 2 bytes a row, for two pixels of one channel.
    ASSERT_TRUE(stbi_write_png((root / "terrain/ramp.png").c_str(), 2, 2, 1, ramp, 2));
    std::ofstream(root / "scenes/yard.scene.json") << R"({
        "settings": {"queriesHitTriggers": false, "gravity": [0, -20, 0]},
        "objects": [
            {"name": "Ground", "position": [-10, 0, -10], "components": [
                {"type": "Terrain", "size": [20, 4, 20], "resolution": 5,
                 "heightmap": {"asset": "terrain/ramp.png"}},
                {"type": "TerrainCollider"}]},
            {"name": "Zone", "position": [0, 5, 0], "components": [
                {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
            {"name": "Shed", "position": [5, 0, 5], "components": [
                {"type": "BoxCollider", "size": [2, 3, 2], "center": [0, 1.5, 0],
                 "navObstacle": true}]},
            {"name": "Ball", "position": [0, 8, 0], "components": [
                {"type": "SphereCollider", "radius": 0.5},
                {"type": "Rigidbody", "mass": 3, "isKinematic": false}]}
        ]})";

    World world;
    world.assets().SetRoot(root.string());
    RegisterPhysicsTypes(world.types());
    world.types().Add<Terrain>("Terrain");
    ASSERT_TRUE(world.LoadSceneNow("yard")) << testing::PrintToString(world.log().lines());
    PhysicsScene& physics = world.Service<PhysicsScene>();
    EXPECT_FALSE(physics.queriesHitTriggers);
    EXPECT_EQ(physics.gravity(), glm::vec3(0, -20, 0));

    Terrain* ground = Terrain::Active(world);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->resolution(), 5);
    // The ground runs from x = -10 to 10 and is 4 high, so x = 0 lies at 0.5 * 4 = 2.
    EXPECT_NEAR(ground->SampleHeight({0, 0, 0}), 2, 1e-3);  // half way up the ramp

    auto* shed = world.Find("Shed")->GetComponent<BoxCollider>();
    EXPECT_TRUE(shed->navObstacle);
    EXPECT_FALSE(shed->isTrigger());
    // Position (5, 0, 5) plus centre (0, 1.5, 0), less half the size (1, 1.5, 1), gives (4, 0, 4).
    EXPECT_EQ(shed->bounds().min(), glm::vec3(4, 0, 4));
    EXPECT_TRUE(world.Find("Zone")->GetComponent<BoxCollider>()->isTrigger());

    // The ball falls through the zone (a trigger) onto the ramp; rays pass the zone.
    auto down = physics.Raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->gameObject->name(), "Ball");
    // Falling from 8 to about 2.5 at gravity 20 takes some 0.75 seconds, which leaves the rest of
    // the three to settle.
    world.Run(3);
    glm::vec3 ball = world.Find("Ball")->transform().position();
    // The ball may roll on the slope, so the ground is sampled where it ended up. Its centre rests
    // about one radius, 0.5, above that.
    EXPECT_NEAR(ball.y, ground->SampleHeight(ball) + 0.5f, 0.15f);
    fs::remove_all(root);
}

}  // namespace
