// Inside the physics scene only: the parts of one scene, together.
#pragma once

#include "engine/physics/PhysicsScene.h"
#include "engine/physics/internal/BodyBuild.h"
#include "engine/physics/internal/Contacts.h"
#include "engine/physics/internal/PairFilter.h"
#include "engine/physics/internal/Records.h"

namespace engine {

struct PhysicsScene::Impl {
    explicit Impl(World& world)
        : sim(world), filter(sim), build(sim, filter), contacts(sim, filter) {}

    // Takes the scene's changes in (listeners, bodies turned kinematic or dynamic, new,
    // moved and reshaped colliders), before each step and each query.
    void Sync();

    Simulation sim;
    PairFilter filter;
    BodyBuild build;
    Contacts contacts;
    uint32_t nextId = 1;  // the next collider's id
    // Inside FixedStep. Contact calls run then and may query, never step: the step's events
    // are read while they are delivered.
    bool stepping = false;
};

}  // namespace engine
