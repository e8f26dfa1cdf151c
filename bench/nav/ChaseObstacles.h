// The chase workload's physics for the benchmarks that run physics too: the obstacles as
// static box colliders marked for the navigation mesh, the ground as a terrain with its
// collider, so that rays and bodies meet it, and the chasers' bodies.
#pragma once

#include <algorithm>

#include "ChaseWorkload.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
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
inline engine::Terrain& AddGround(engine::World& world, const Workload& work) {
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
    return terrain;
}

// A chaser's body: a capsule standing on the object's origin and a trigger sphere of radius
// `sense` round its middle, on a kinematic body (or, with `kinematic` false, on none).
inline void AddChaserBody(engine::GameObject& o, float radius, float height, float sense,
                          bool kinematic = true) {
    if (kinematic) {
        engine::Rigidbody& body = o.AddComponent<engine::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
    }
    engine::CapsuleCollider& capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule.radius = radius;
    capsule.height = height;
    capsule.center = {0, height / 2, 0};
    engine::SphereCollider& sphere = o.AddComponent<engine::SphereCollider>();
    sphere.radius = sense;
    sphere.center = {0, height / 2, 0};
    sphere.SetTrigger(true);
}

}  // namespace chase
