// The mission in the shipped level: the rig reaches the real pick-up, key items and base
// entrance through its own body and health behaviour, and the entrance blows open with the
// scene's own trigger objects, stones and helicopter. And the level's navigation mesh: the
// same bytes on any number of build threads, and the bytes the game ships.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/SceneGeometry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Types.h"
#include "game/level/KeyItems.h"
#include "game/level/StageManager.h"
#include "game/player/PlayerHealth.h"

namespace {

struct ShippedLevel {
    engine::World world{3};
    game::StageManager* stage = nullptr;

    ShippedLevel() {
        engine::SelectNullAudioDriver();
        world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
        game::RegisterTypes(world.types());
        engine::ConnectEngine(world);
        EXPECT_TRUE(world.LoadSceneNow("CountrySide"));
        stage = &world.Find("StageManager")->RequireComponent<game::StageManager>();
        world.Tick(1.f / 60);
    }
    engine::GameObject& rig() { return stage->ActivePlayer.Require(); }
    engine::GameObject& Named(const char* name) {
        engine::GameObject* o = world.Find(name);
        if (!o) throw std::runtime_error(std::string("no ") + name);
        return *o;
    }
    // A part of the base entrance, found also while it is switched off.
    engine::GameObject& Entrance(const char* path) {
        engine::Transform* t = Named("BaseEntrance").transform().Find(path);
        if (!t) throw std::runtime_error(std::string("no BaseEntrance/") + path);
        return t->gameObject();
    }
    // The rig's root stands 2.4 above the ground it walks on.
    void StandAt(glm::vec3 ground) {
        rig().transform().SetPosition(ground + glm::vec3(0, 2.4f, 0));
        world.Run(0.1, 1.f / 60);
    }
};

TEST(ShippedLevel, PickUpsExplosivesAndTheBaseEntranceWorkFromTheRig) {
    ShippedLevel level;
    level.stage->CloseObjective();
    level.world.Run(1.1, 1.f / 60);

    auto& health = level.rig().RequireComponent<game::PlayerHealth>();
    health.healthCount = 40;
    engine::ObjectRef pickUp(&level.Named("Health1"));
    level.StandAt(pickUp->transform().position());
    EXPECT_FALSE(pickUp);
    EXPECT_EQ(health.healthCount, 65);  // one pick-up, however many of the rig's colliders reach it

    engine::ObjectRef decoy(&level.Named("GasCan"));
    level.StandAt(decoy->transform().position());
    EXPECT_TRUE(decoy);
    EXPECT_FALSE(level.rig().RequireComponent<game::KeyItems>().Explosives);
    engine::ObjectRef barn(&level.Named("ExplosivesBarn"));
    level.StandAt(barn->transform().position());
    EXPECT_FALSE(barn);
    EXPECT_TRUE(level.rig().RequireComponent<game::KeyItems>().Explosives);

    engine::GameObject& stones = level.Entrance("Stones");
    std::vector<glm::vec3> before;
    for (engine::Transform* s : stones.transform().children()) before.push_back(s->position());
    engine::GameObject& copter = level.Entrance("Aftermath/CopterPath/Copter");
    EXPECT_FALSE(copter.activeInHierarchy());
    level.StandAt(level.Named("BaseEntranceZone").transform().position() - glm::vec3(0, 1.5f, 0));
    EXPECT_TRUE(level.Entrance("WarningLight").activeInHierarchy());
    EXPECT_FALSE(level.Entrance("GateLamps").activeInHierarchy());

    level.world.Run(14.3, 1.f / 60);
    EXPECT_TRUE(level.world.log().Contains("Explosion fired"));
    EXPECT_FALSE(level.Entrance("WarningLight").activeInHierarchy());
    EXPECT_TRUE(copter.activeInHierarchy());
    level.world.Run(2, 1.f / 60);
    size_t i = 0;
    for (engine::Transform* s : stones.transform().children()) {
        EXPECT_FALSE(s->gameObject().RequireComponent<engine::Rigidbody>().isKinematic);
        const float moved = glm::distance(s->position(), before[i++]);
        EXPECT_GT(moved, 2.f) << s->gameObject().name();
        EXPECT_LT(moved, 80.f) << s->gameObject().name();
        EXPECT_TRUE(s->gameObject().CompareTag("BigHurt"));
    }
    level.world.Run(3, 1.f / 60);
    for (engine::Transform* s : stones.transform().children())
        EXPECT_EQ(s->gameObject().tag(), "Untagged");
    // The helicopter, come with the blast, fires along its path; its shots burst on the
    // ground targets tagged "Explos" (seeded: this run's draws).
    int rocketFrames = 0, burstFrames = 0;
    for (int f = 0; f < 60 * 25; ++f) {
        level.world.Tick(1.f / 60);
        rocketFrames += level.world.Find("CopterRocket") != nullptr;
        burstFrames += level.world.Find("SmallExplosion") != nullptr;
    }
    EXPECT_GT(rocketFrames, 0);
    EXPECT_GT(burstFrames, 0);
    EXPECT_EQ(level.world.faultCount(), 0);
}

// The barrels by the gate go off together: the first one's blast (tagged "Axe") sets off its
// neighbours and topples the lamp post beside them, which puts its light out.
TEST(ShippedLevel, ABarrelSetOffTakesItsNeighboursAndTheLampPostWithIt) {
    ShippedLevel level;
    std::vector<engine::ObjectRef> barrels;
    for (const char* name : {"Barrel1", "Barrel2", "Barrel3"})
        barrels.emplace_back(&level.Named(name));
    engine::GameObject& lamp = level.Named("Lamp1");
    engine::GameObject& far = level.Named("Barrel4");  // across the gate: out of reach
    engine::GameObject& axe = level.world.CreateObject("ThrownAxe");
    axe.SetTag("Axe");
    axe.AddComponent<engine::BoxCollider>();
    axe.AddComponent<engine::Rigidbody>().isKinematic = true;
    axe.transform().SetPosition(barrels[0]->transform().position() + glm::vec3(0, 20, 0));
    level.world.Run(0.1, 1.f / 60);
    axe.transform().SetPosition(barrels[0]->transform().position() + glm::vec3(0, 0.7f, 0));
    level.world.Run(0.5, 1.f / 60);
    for (const engine::ObjectRef& b : barrels) EXPECT_FALSE(b);
    EXPECT_TRUE(far.activeInHierarchy());
    EXPECT_FALSE(lamp.RequireComponent<engine::Rigidbody>().isKinematic);
    EXPECT_FALSE(lamp.transform().Find("Lamp")->gameObject().activeSelf());
    EXPECT_NE(level.world.Find("Fire"), nullptr);
    EXPECT_EQ(level.world.faultCount(), 0);
}

std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tiles build side by side, each into its own slot, so the thread count never shows in
// the mesh; the file the game ships is what a build of the level gives (the build remakes it
// whenever the level changes, and a stale one would be rebuilt at every start).
TEST(ShippedLevel, ItsNavigationMeshIsTheSameOnOneThreadOrFourAndIsTheOneShipped) {
    engine::SelectNullAudioDriver();
    engine::World world;
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    game::RegisterTypes(world.types());
    auto& nav = world.Service<engine::NavigationSystem>();
    nav.SetCacheDir("");
    nav.ExpectMesh();  // the scene loads without a mesh: the builds are below
    ASSERT_TRUE(world.LoadSceneNow("CountrySide"));
    const engine::NavGeometry geometry = engine::GatherSceneGeometry(world);

    engine::NavBuildSettings one = nav.buildSettings, four = nav.buildSettings;
    one.buildThreads = 1;
    four.buildThreads = 4;
    engine::NavMesh a, b;
    std::string why;
    ASSERT_TRUE(a.Build(geometry, one, &why)) << why;
    ASSERT_TRUE(b.Build(geometry, four, &why)) << why;
    EXPECT_GT(a.tileCount(), 16) << "enough tiles for four threads to share";
    const std::vector<uint8_t> bytes = a.Save();
    EXPECT_GT(bytes.size(), 100000u);
    EXPECT_TRUE(bytes == b.Save()) << "the meshes of one and four threads differ";

    const auto written = std::filesystem::temp_directory_path() /
                         ("deadgaze-navmesh-" + std::to_string(::getpid()) + ".navmesh");
    ASSERT_TRUE(engine::WriteNavMeshFile(
        written.string(), engine::NavGeometryHash(geometry, nav.buildSettings), a, &why))
        << why;
    const std::vector<char> made = FileBytes(written);
    std::filesystem::remove(written);
    const std::vector<char> shipped =
        FileBytes(std::filesystem::path(DEADGAZE_ASSETS_DIR) / "nav/CountrySide.navmesh");
    ASSERT_FALSE(shipped.empty());
    EXPECT_TRUE(made == shipped) << "the shipped mesh is not what the level builds: " << made.size()
                                 << " bytes made, " << shipped.size() << " shipped";
}

}  // namespace
