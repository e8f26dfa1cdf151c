// Spawn points: the 300-unit reach, one clone per period, and draws that clone nothing.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <memory>
#include <tuple>

#include "engine/core/Assets.h"
#include "engine/core/World.h"
#include "game/level/StageManager.h"
#include "game/zombies/Spawner.h"

namespace {

engine::TemplateRef Walker(const std::string& name) {
    auto t = std::make_shared<engine::Template>();
    t->name = name;
    t->root = {{"name", name}};
    return engine::TemplateRef(t);
}

struct SpawnWorld {
    engine::World world{3};
    engine::GameObject* player;
    game::Spawner* spawner;

    explicit SpawnWorld(float playerAt) {
        player = &world.CreateObject("Player");
        player->transform().SetPosition({playerAt, 0, 0});
        auto& controller = world.CreateObject("StageManager").AddComponent<game::StageManager>();
        controller.ActivePlayer = player;
        controller.SetEnabled(false);  // holds the rig; its own start-up is not under test
        engine::GameObject& point = world.CreateObject("SpawnPoint");
        point.transform().SetPosition({0, 0, 0});
        spawner = &point.AddComponent<game::Spawner>();
        spawner->myPrefab1 = Walker("A");
        spawner->myPrefab2 = Walker("B");
        spawner->myPrefab3 = Walker("C");
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (engine::GameObject* o : world.objects()) n += o->name() == name;
        return n;
    }
};

TEST(Spawner, StartsOnlyCloserThan300Units) {
    // A turned spawn point still stands its clones upright, facing the world's forward.
    for (auto [at, spawns, turn] : {std::tuple{300.f, false, 0.f},
                                    {299.9f, true, 0.f},
                                    {-299.9f, true, 0.f},
                                    {10.f, true, 90.f}}) {
        SpawnWorld w(at);
        w.spawner->transform().SetEulerAngles({0, turn, 0});
        w.world.RunFrames(3);
        EXPECT_FLOAT_EQ(w.spawner->distance, std::abs(at));
        EXPECT_EQ(w.Count("A"), spawns ? 1 : 0) << at;
        for (engine::GameObject* o : w.world.objects())
            if (o->name() == "A") {
                const glm::quat r = o->transform().rotation();
                EXPECT_NEAR(std::abs(r.w), 1.f, 1e-6f) << "turn " << turn;
                EXPECT_NEAR(glm::length(o->transform().position()), 0.f, 1e-6f);
            }
        EXPECT_EQ(w.spawner->spawning(), spawns) << at;
        EXPECT_EQ(w.world.faultCount(), 0);
    }
}

TEST(Spawner, ClonesTheFirstTemplateEveryDelayWhileThePlayerIsNear) {
    SpawnWorld w(10);
    const float dt = 1.f / 64;
    std::vector<double> cloned;
    for (int f = 0; f < 64 * 16; ++f) {
        const int before = w.Count("A");
        w.world.Tick(dt);
        if (w.Count("A") > before) cloned.push_back(w.world.time().time);
        EXPECT_EQ(w.Count("B") + w.Count("C"), 0);
    }
    ASSERT_EQ(cloned.size(), 4u);  // at 0, 5, 10 and 15 s
    for (size_t i = 1; i < cloned.size(); ++i) EXPECT_NEAR(cloned[i] - cloned[i - 1], 5, 1e-6);

    // Leaving the reach ends the spawning after the running period.
    w.player->transform().SetPosition({400, 0, 0});
    w.world.Run(12, dt);
    EXPECT_EQ(w.Count("A"), 4);
    EXPECT_FALSE(w.spawner->spawning());
}

TEST(Spawner, DrawsPastTheThirdTemplateCloneNothingButStillWait) {
    SpawnWorld w(10);
    w.spawner->toSpawn = 5;
    w.spawner->delay = 0.125f;  // eight frames of 1/64 s
    const int periods = 400;
    int firstFrame = -1, clones = 0;
    for (int f = 0; f < periods * 8; ++f) {
        const int before = w.Count("A") + w.Count("B") + w.Count("C");
        w.world.Tick(1.f / 64);
        if (w.Count("A") + w.Count("B") + w.Count("C") == before) continue;
        ++clones;
        if (firstFrame < 0) firstFrame = f;
        // Every clone falls on the eight-frame grid: an empty draw waits its period too.
        EXPECT_EQ((f - firstFrame) % 8, 0) << "frame " << f;
    }
    EXPECT_GT(w.Count("A"), 0);
    EXPECT_GT(w.Count("B"), 0);
    EXPECT_GT(w.Count("C"), 0);
    // Three draws in five clone: about 240 of 400 periods.
    EXPECT_GT(clones, 200);
    EXPECT_LT(clones, 280);
}

}  // namespace
