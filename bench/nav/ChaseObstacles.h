// The chase workload's obstacles as static box colliders marked for the navigation mesh, for
// the benchmarks that run physics too.
#pragma once

#include "ChaseScene.h"
#include "engine/physics/BoxCollider.h"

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

}  // namespace chase
