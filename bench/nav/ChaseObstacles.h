// The chase workload's static world for the benchmarks that run physics too: the obstacles as
// static box colliders marked for the navigation mesh, and the ground as a terrain with its
// collider, so that rays and bodies meet it.
#pragma once

#include <algorithm>

#include "ChaseScene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/terrain/Terrain.h"

namespace chase {

inline void AddObstacleColliders(engine::World& world, const Workload& work) {
    for (const engine::NavBox& b : work.geometry.boxes) {
        engine::GameObject& o = world.CreateObject("Obstacle");
        o.transform().SetPosition(b.center);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = b.halfExtents * 2.f;
        box.navObstacle = true;
    }
}

// The ground grid of the workload as a terrain: the same vertices, each cell split along the
// same diagonal. Flat ground still gets a unit of height range, all of it at the middle.
inline void AddGround(engine::World& world, const Workload& work) {
    const int n = int(work.size / work.cell) + 1;
    const float range = std::max(2.f * std::abs(work.amplitude), 1.f);
    engine::GameObject& o = world.CreateObject("Ground");
    o.transform().SetPosition({-work.size / 2, -range / 2, -work.size / 2});
    auto& terrain = o.AddComponent<engine::Terrain>();
    terrain.SetSize({work.size, range, work.size});
    std::vector<float> heights(size_t(n) * size_t(n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const glm::vec3 v = work.geometry.vertices[size_t(j * n + i)];
            heights[size_t(j * n + i)] = (v.y + range / 2) / range;
        }
    terrain.SetHeights(n, std::move(heights));
    o.AddComponent<engine::TerrainCollider>();
}

}  // namespace chase
