// A small world for the physics tests: make boxes, spheres and bodies in one line, step it,
// and record what contacts the behaviours hear.
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace phystest {

// Writes every contact it hears as "enter Name", "stay Name", "exit Name", "collide Name".
struct Recorder : engine::Behaviour {
    // Kept in the order heard, so a test can compare the whole sequence until Take() empties it.
    std::vector<std::string> events;
    // Take() leaves this list alone, so it holds every collision since the Recorder was added,
    // with the full contact data that the strings drop.
    std::vector<engine::Collision> collisions;
    void OnTriggerEnter(engine::Collider& o) override {
        events.push_back("enter " + o.gameObject().name());
    }
    void OnTriggerStay(engine::Collider& o) override {
        events.push_back("stay " + o.gameObject().name());
    }
    void OnTriggerExit(engine::Collider& o) override {
        events.push_back("exit " + o.gameObject().name());
    }
    void OnCollisionEnter(const engine::Collision& c) override {
        events.push_back("collide " + c.gameObject->name());
        collisions.push_back(c);
    }
    // Hands over the events and leaves the list empty, so each call returns only what was heard
    // since the call before.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

// Each maker adds to the one world and returns the new component by reference, so calls chain:
// Listen(Box("Floor", {0, 0, 0})) gives the Recorder on that box's object.
struct PhysicsWorld {
    engine::World world;
    // Initialised from world, so it must stay declared below it: members are built in the order of
    // declaration.
    engine::PhysicsScene& physics = world.Service<engine::PhysicsScene>();

    engine::BoxCollider& Box(const char* name, glm::vec3 at, glm::vec3 size = glm::vec3(1),
                             bool trigger = false, int layer = 0) {
        engine::GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        o.SetLayer(layer);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.SetTrigger(trigger);
        return box;
    }
    engine::SphereCollider& Sphere(const char* name, glm::vec3 at, float radius = 0.5f,
                                   bool trigger = false) {
        engine::GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = radius;
        sphere.SetTrigger(trigger);
        return sphere;
    }
    // The body goes on the collider's own object, so the two move together.
    engine::Rigidbody& Body(engine::Collider& c, bool kinematic = false) {
        auto& body = c.gameObject().AddComponent<engine::Rigidbody>();
        body.isKinematic = kinematic;
        return body;
    }
    Recorder& Listen(engine::Collider& c) { return c.gameObject().AddComponent<Recorder>(); }
    // Steps(50) covers one second, as 50 * 0.02 = 1.
    void Steps(int n) { world.RunFrames(n, 0.02f); }  // one physics step a frame
};

}  // namespace phystest
